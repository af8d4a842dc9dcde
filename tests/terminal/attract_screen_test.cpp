// The attract screen on a real terminal: after two idle minutes at the main menu the box
// shows in bright white on a bright background colour, and a key brings the menu back. It
// waits 120 real seconds, so it runs only when SCHOLARKEEP_SLOW_TESTS=1.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

const std::string menuTitle = "M A I N     M E N U";
const std::string firstFeature = "║  The Scholarkeep PLUS  ║";
const std::string secondFeature = "║ Easy Testbank Creation ║";
const std::string topLeftCorner = "╔";

struct Colours {
    int fg = -1;  // -1: the terminal's default
    int bg = -1;
    bool bold = false;
};

// The colours in force where `marker` first stands in a line captured with escape sequences.
// Reads the SGR forms tmux writes: 30-37/90-97, 40-47/100-107, 38;5;n and 48;5;n, 0, 1, 39, 49.
bool coloursAt(const std::string& line, const std::string& marker, Colours& found) {
    Colours now;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line.compare(i, 2, "\x1b[") == 0) {
            const std::size_t end = line.find('m', i);
            if (end == std::string::npos) return false;
            std::vector<int> params;
            std::stringstream in(line.substr(i + 2, end - i - 2));
            for (std::string part; std::getline(in, part, ';');)
                params.push_back(part.empty() ? 0 : std::stoi(part));
            if (params.empty()) params.push_back(0);
            for (std::size_t p = 0; p < params.size(); ++p) {
                const int v = params[p];
                if (v == 0) {
                    now = Colours{};
                } else if (v == 1) {
                    now.bold = true;
                } else if (v == 22) {
                    now.bold = false;
                } else if (v >= 30 && v <= 37) {
                    now.fg = v - 30;
                } else if (v >= 90 && v <= 97) {
                    now.fg = v - 90 + 8;
                } else if (v == 39) {
                    now.fg = -1;
                } else if (v >= 40 && v <= 47) {
                    now.bg = v - 40;
                } else if (v >= 100 && v <= 107) {
                    now.bg = v - 100 + 8;
                } else if (v == 49) {
                    now.bg = -1;
                } else if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
                    (v == 38 ? now.fg : now.bg) = params[p + 2];
                    p += 2;
                }
            }
            i = end + 1;
            continue;
        }
        if (line.compare(i, marker.size(), marker) == 0) {
            found = now;
            return true;
        }
        ++i;
    }
    return false;
}

// The line of a capture that holds text.
std::string lineWith(const std::string& capture, const std::string& text) {
    std::istringstream in(capture);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) return line;
    return {};
}

TEST(InformationAttractTerminal, BoxInBrightWhiteOnAColouredBackground) {
    const char* slow = std::getenv("SCHOLARKEEP_SLOW_TESTS");
    if (slow == nullptr || std::string(slow) != "1")
        GTEST_SKIP() << "waits two real minutes for the attract screen; set "
                        "SCHOLARKEEP_SLOW_TESTS=1 to run it";
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;

    test::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "c");
    TmuxSession session(test::programOnDriveC(folder.path(), folder.path() / "c", true),
                        folder.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(menuTitle)) << session.capture();
    const auto menuShown = std::chrono::steady_clock::now();

    ASSERT_TRUE(session.waitFor(firstFeature, 125)) << session.capture();
    const double idle =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - menuShown).count();
    EXPECT_GE(idle, 119.0);
    EXPECT_EQ(session.capture().find(menuTitle), std::string::npos) << session.capture();

    // The box's corner: bright white (97, colour 15, or bold light grey) on one of the
    // background colours 9 to 14, whichever way the terminal was told.
    const std::string coloured = session.capture(true);
    const std::string boxTop = lineWith(coloured, topLeftCorner);
    Colours box;
    ASSERT_TRUE(coloursAt(boxTop, topLeftCorner, box)) << coloured;
    EXPECT_TRUE(box.fg == 15 || (box.fg == 7 && box.bold)) << "text colour " << box.fg << "\n"
                                                           << boxTop;
    EXPECT_GE(box.bg, 9) << boxTop;
    EXPECT_LE(box.bg, 14) << boxTop;

    // Three seconds on, the next feature replaces the first one.
    ASSERT_TRUE(session.waitFor(secondFeature, 6)) << session.capture();
    EXPECT_EQ(session.capture().find(firstFeature), std::string::npos) << session.capture();

    // A key is taken by the attract screen (no wrong-key bell) and the menu is back.
    session.sendKeys({"x"});
    ASSERT_TRUE(session.waitFor(menuTitle)) << session.capture();
    EXPECT_FALSE(test::waitUntil([&] { return session.bellCount() > 0; }, 0.5));
    session.sendKeys({"q"});
    EXPECT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();
}

}  // namespace
}  // namespace sk
