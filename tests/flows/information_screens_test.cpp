// The title, splash and about screens, the attract screen and the command-shell hand-over
// through the scripted console.

#include "shell/information_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

// Pads with blanks, or cuts, to a width counted in bytes. A frame character takes three bytes in
// UTF-8, so only plain ASCII may be passed in; the frame pieces are joined on outside the call.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// ---- Title ----

class InformationTitleTest : public FlowTest {};

// The 40-column screen is checked against literal rows first and then serves as the reference for
// the 80-column one.
TEST_F(InformationTitleTest, TitleIn40ColumnsAndAtTheSamePlaceOn80) {
    app().shell.textColour = 14;
    app().shell.backgroundColour = 1;
    showTitleScreen(app());
    // A copy, because screen() returns a reference to the live screen, which the second
    // showTitleScreen call below draws over.
    const Screen narrow = screen();
    ASSERT_EQ(narrow.width(), 40);

    const std::string side = "   ║" + std::string(32, ' ') + "║   ";
    // One blank plus 31 padded characters fill the 32 cells between the frame sides, so a row
    // comes to 3 + 1 + 32 + 1 + 3 = 40 cells.
    auto inside = [](const std::string& text) { return "   ║ " + padded(text, 31) + "║   "; };
    std::vector<std::string> expected(25, std::string(40, ' '));
    expected[2] = "   ╔" + repeat("═", 32) + "╗   ";
    // Rows count from 1 and the vector from 0: rows 4 to 21 get plain sides here, and index 21
    // below is row 22, the bottom edge. The text rows are assigned afterwards because this loop
    // would overwrite them.
    for (int r = 4; r <= 21; ++r) expected[r - 1] = side;
    expected[21] = "   ╚" + repeat("═", 32) + "╝   ";
    expected[4] = inside(" S c h o l a r k e e p   PLUS");
    expected[7] = inside("  Computer Aided Instruction");
    expected[9] = inside("         Version 3.60");
    expected[12] = inside(" Personal Computer Based Home");
    expected[13] = inside("    Study System and Editor");
    expected[15] = inside("   For: IBM PC & Compatible");
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(narrow.rowText(r), expected[r - 1]) << "row " << r << "\n" << narrow.dump();
    // Column 7 is the S: three blanks, the frame side, the blank from inside() and the text's own
    // leading blank come before it.
    EXPECT_EQ(narrow.at(5, 7), (Cell{'S', 14, 1}));
    EXPECT_EQ(narrow.at(25, 40), (Cell{' ', 14, 1}));

    // Without 40-column support the same call must give an 80-column screen: the left half equal
    // to the narrow one in character and colours, the right half blank.
    backend_.setSupportsWidth40(false);
    showTitleScreen(app());
    ASSERT_EQ(screen().width(), 80);
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(row(r), expected[r - 1] + std::string(40, ' ')) << "row " << r;
        for (int c = 1; c <= 40; ++c)
            ASSERT_EQ(screen().at(r, c), narrow.at(r, c)) << r << "," << c;
    }
}

// ---- Splash and about ----

class InformationAboutTest : public FlowTest {};

TEST_F(InformationAboutTest, AboutLinesHaveTheirWidths) {
    const auto& lines = aboutLines();
    EXPECT_EQ(lines[0], "This program is designed using the theory of Computer-Aided Instruction,");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Index 14, the fifteenth and last line shown, is one character wider than the others; the
        // about screen's right margin has to allow for it.
        EXPECT_EQ(lines[i].size(), i == 14 ? 73u : 72u) << "line " << i + 1;
        // Text runs up to the right margin except where a paragraph or a line ends short;
        // no line starts with a blank and nothing but plain text is in them.
        if (i != 8) {
            EXPECT_NE(lines[i][0], ' ') << "line " << i + 1;
        }
        // The lower bound also rejects bytes above 127 where char is signed, so one byte is one
        // cell and size() is the true width on screen.
        for (char c : lines[i]) EXPECT_TRUE(c >= 32 && c < 127) << "line " << i + 1;
    }
    // The empty line between the two paragraphs is stored as 72 blanks, not as an empty string, so
    // the width check above holds for it too.
    EXPECT_EQ(lines[8], std::string(72, ' '));
    // Each paragraph ends with a full stop, and no paragraph's last line ends in a hyphen.
    EXPECT_EQ(lines[7].back(), '.');
    EXPECT_EQ(lines[14].back(), '.');
}

// The script is queued before the flow starts. Each check runs when the flow gets that far, just
// before the key that follows it, so it captures the screen that is waiting for that key.
TEST_F(InformationAboutTest, SplashBeepsThenAnyKeyShowsTheAboutText) {
    Screen splash;
    Screen about;
    backend_.check([&](const Screen& s) { splash = s; })
        .key(keys::enter)
        .check([&](const Screen& s) { about = s; })
        .key(keys::extended(59));
    app().shell.textColour = 11;
    app().shell.backgroundColour = 4;
    app().console.setColours(11, 4);
    EXPECT_NO_THROW(showSplashAndAbout(app()));
    // No exception and a used-up script together show that the flow took both keys and then
    // returned without asking for a third.
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(backend_.tones(),
              (std::vector<ToneRecord>{{1000, 2}, {0, 2}, {1000, 2}, {0, 2}, {1000, 2}}));

    const std::string blank(80, ' ');
    std::vector<std::string> expected(25, blank);
    expected[4] = std::string(14, ' ') + "╔" + repeat("═", 51) + "╗" + std::string(13, ' ');
    for (int r = 6; r <= 15; ++r)
        expected[r - 1] =
            std::string(14, ' ') + "║" + std::string(51, ' ') + "║" + std::string(13, ' ');
    // 4 blanks and 47 padded characters fill the 51 cells of the box, and 14 + 1 + 51 + 1 + 13
    // makes 80. The S lands in column 26, where its colours are checked below.
    expected[6] = std::string(14, ' ') + "║    " +
                  padded("      Scholarkeep PLUS - Version 3.60", 47) + "║" + std::string(13, ' ');
    expected[15] = std::string(14, ' ') + "╚" + repeat("═", 51) + "╝" + std::string(13, ' ');
    expected[17] = padded(std::string(24, ' ') + "  Press <SPACE> Bar to Continue...", 80);
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(splash.rowText(r), expected[r - 1]) << "row " << r << "\n" << splash.dump();
    EXPECT_EQ(splash.at(7, 26), (Cell{'S', 11, 4}));

    // Starts the expected rows afresh for the second screen, all as plain sides; the edges,
    // heading, text and prompt then replace their own rows.
    expected.assign(25, "║" + std::string(78, ' ') + "║");
    expected[0] = "╔" + repeat("═", 78) + "╗";
    expected[23] = "╚" + repeat("═", 78) + "╝";
    expected[24] = padded(std::string(25, ' ') + "Press any Key to Continue...", 80);
    expected[3] =
        "║" +
        padded(std::string(10, ' ') + "About Scholarkeep PLUS/Computer Aided Home Study System",
               78) +
        "║";
    // Row 7 shows line index 0 and row 21 index 14. Three blanks and 75 cells fill the 78 inside
    // the frame, which leaves the 73-character last line two blanks on the right.
    for (int r = 7; r <= 21; ++r)
        expected[r - 1] = "║   " + padded(std::string(aboutLines()[r - 7]), 75) + "║";
    expected[20] = "║   " + std::string(aboutLines()[14]) + "  ║";
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(about.rowText(r), expected[r - 1]) << "row " << r << "\n" << about.dump();
}

// The a opens the splash, the blank goes on to the about text and the x leaves it. The five tones
// are those of the splash alone: had the x reached the menu as well, its wrong-key tone would make
// six.
TEST_F(InformationAboutTest, FromTheMenuAKeyAfterTheAboutTextBringsAFreshMenu) {
    backend_.key("a").key(" ").key("x").check([](const Screen& s) {
        EXPECT_NE(s.rowText(3).find("M A I N     M E N U"), std::string::npos) << s.dump();
    });
    runProgramToEnd();
    EXPECT_EQ(backend_.tones().size(), 5u);
}

// ---- Attract screen ----

struct Box {
    int row = 0;
    int column = 0;
    int background = -1;
    std::string text;
    // Compares all four fields; look() relies on this to tell a new box from another sample of the
    // one already collected.
    bool operator==(const Box&) const = default;
};

// The checks run inside the attract flow and leave their findings in the vectors, which the tests
// read once the flow has returned. An ASSERT that fails in look() leaves only that sample, so
// nothing is collected for it while the flow runs on.
class InformationAttractTest : public FlowTest {
protected:
    // Samples the screen once a second for the given time, collecting each new box and
    // checking what must hold on every screen.
    void sample(double seconds) {
        // This only queues steps; nothing is looked at until the flow runs. A fraction of a second
        // is dropped.
        for (int i = 0; i < static_cast<int>(seconds); ++i) {
            backend_.wait(1).check([this](const Screen& s) { look(s); });
        }
    }

    void look(const Screen& s) {
        // The edges start beyond the screen on the far side, so the first coloured cell sets all
        // four of them.
        int top = 99, left = 99, bottom = 0, right = 0, coloured = 0;
        int background = -1;
        // Row 25 is left out because it holds the date and clock, which are checked separately
        // below.
        for (int r = 1; r <= 24; ++r) {
            for (int c = 1; c <= 80; ++c) {
                const Cell& cell = s.at(r, c);
                if (cell.bg == 0) {
                    ASSERT_EQ(cell.ch, ' ') << r << "," << c << "\n" << s.dump();
                    continue;
                }
                ++coloured;
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
                ASSERT_EQ(cell.fg, 15);
                // The first coloured cell sets the background that the remaining ones must share.
                if (background < 0) background = cell.bg;
                ASSERT_EQ(cell.bg, background);
            }
        }
        // One box of 3 by 28 at a time; the last one is erased.
        ASSERT_EQ(coloured, 84) << s.dump();
        // With 84 coloured cells inside bounds of 3 by 28, which is also 84, the area is
        // completely filled: there is no gap, no second box and no remnant of the former one.
        ASSERT_EQ(bottom - top, 2);
        ASSERT_EQ(right - left, 27);
        EXPECT_GE(top, 3);
        EXPECT_LE(bottom, 21);
        EXPECT_GE(left, 5);
        EXPECT_LE(right, 77);
        EXPECT_GE(background, 9);
        EXPECT_LE(background, 14);
        // Cut from the raw bytes, where one byte is one cell, and converted afterwards; in UTF-8
        // text the column would not match the byte offset.
        const std::string topLine = cp437ToUtf8(s.rowBytes(top).substr(left - 1, 28));
        const std::string middle = cp437ToUtf8(s.rowBytes(top + 1).substr(left - 1, 28));
        const std::string bottomLine = cp437ToUtf8(s.rowBytes(top + 2).substr(left - 1, 28));
        EXPECT_EQ(topLine, " ╔" + repeat("═", 24) + "╗ ");
        EXPECT_EQ(bottomLine, " ╚" + repeat("═", 24) + "╝ ");
        // Four bytes: the blank and the three of the frame character.
        EXPECT_EQ(middle.substr(0, 4), " ║");
        // Row 25: the date from column 10, blanks, the clock at 60, all light grey on black.
        for (int c = 10; c <= 67; ++c)
            EXPECT_EQ((std::pair{s.at(25, c).fg, s.at(25, c).bg}),
                      (std::pair{std::uint8_t(7), std::uint8_t(0)}))
                << c;
        // Offsets are one less than columns: the date fills columns 10 to 19, the clock 60 to 67,
        // and columns 20 to 59 between them are blank.
        dates.push_back(s.rowBytes(25).substr(9, 10));
        times.push_back(s.rowBytes(25).substr(59, 8));
        EXPECT_EQ(s.rowBytes(25).substr(19, 40), std::string(40, ' '));

        // Offset left + 1 is column left + 2, past the blank margin and the frame side, where the
        // 24 characters of text begin.
        Box box{top, left, background, s.rowBytes(top + 1).substr(left + 1, 24)};
        // Only the latest box is compared, so one that stays up for several samples counts once,
        // while a later return to the same place and text would count again.
        if (boxes.empty() || !(boxes.back() == box)) boxes.push_back(box);
    }

    std::vector<Box> boxes;
    std::vector<std::string> dates, times;
};

TEST_F(InformationAttractTest, OneBoxWandersShowingTheFeaturesInTurn) {
    sample(300);
    backend_.key("x");
    app().shell.textColour = 14;
    EXPECT_NO_THROW(runAttractScreen(app()));
    EXPECT_TRUE(backend_.scriptDone());
    // A box every 3 seconds: 100 in 300 seconds, give or take the sampling.
    ASSERT_GE(boxes.size(), 99u);
    EXPECT_LE(boxes.size(), 101u);
    const auto& features = attractFeatures();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, features[i % 10]) << "box " << i;
        // The first box has no predecessor to differ from.
        if (i > 0) {
            EXPECT_NE(boxes[i].background, boxes[i - 1].background) << "box " << i;
        }
    }
    // The boxes really wander and change colour.
    std::set<int> rows, backgrounds;
    for (const Box& b : boxes) {
        rows.insert(b.row);
        backgrounds.insert(b.background);
    }
    EXPECT_GT(rows.size(), 5u);
    // look() allows backgrounds 9 to 14, which are six values, so a count of six means each of
    // them was used.
    EXPECT_EQ(backgrounds.size(), 6u);
    // The clock runs between boxes.
    EXPECT_EQ(dates.front(), "12-22-2026");
    // The first sample comes after one second of waiting, and the 300th at 09:00:00 plus five
    // minutes.
    EXPECT_EQ(times.front(), "09:00:01");
    EXPECT_EQ(times[1], "09:00:02");
    EXPECT_EQ(times.back(), "09:05:00");
}

TEST_F(InformationAttractTest, FeatureTextsAre24CharactersWide) {
    const auto& features = attractFeatures();
    EXPECT_EQ(features[0], "  The Scholarkeep PLUS  ");
    EXPECT_EQ(features[9], "  and MUCH, MUCH, More! ");
    for (const auto& text : features) EXPECT_EQ(text.size(), 24u) << text;
}

TEST_F(InformationAttractTest, BoxesKeepComingAcrossMidnight) {
    // Replaces the whole backend, so it has to come before sample() queues its steps. Thirty
    // seconds from 23:59:50 end at 00:00:20 on the next day, with room for ten boxes of three
    // seconds.
    backend_ = ScriptedBackend(ScriptedBackend::localTimeOf(2026, 12, 31, 23, 59, 50));
    sample(30);
    backend_.key(keys::enter);
    EXPECT_NO_THROW(runAttractScreen(app()));
    EXPECT_GE(boxes.size(), 10u);
    EXPECT_EQ(dates.front(), "12-31-2026");
    EXPECT_EQ(dates.back(), "01-01-2027");
    EXPECT_EQ(times.back(), "00:00:20");
}

TEST_F(InformationAttractTest, AfterTheMenuDeadlineAndAKeyAFreshMenuInTheUserColours) {
    writeFile(cwd() / "ZEB.CRT", " 14           1 \r\n");
    app().shell.textColour = 14;
    app().shell.backgroundColour = 1;
    // The 1 is a key the menu refuses. The menu is still up 119 seconds after it and the attract
    // screen has taken over by 121.
    backend_.key("1")
        .wait(119)
        .check([](const Screen& s) { EXPECT_NE(s.rowText(3).find("M A I N"), std::string::npos); })
        .wait(2)
        .check([](const Screen& s) {
            EXPECT_EQ(s.at(3, 8).bg, 0);
            EXPECT_EQ(s.rowBytes(25).substr(9, 10), "12-22-2026");
        })
        .key("q")
        .check([](const Screen& s) {
            // The menu is back in 14 on 1, and row 25, which carried the date and clock, is blank
            // again.
            EXPECT_NE(s.rowText(3).find("M A I N"), std::string::npos) << s.dump();
            EXPECT_EQ(s.at(6, 10), (Cell{'A', 14, 1}));
            EXPECT_EQ(s.rowText(25), std::string(80, ' '));
        });
    // The q is consumed by the attract screen, so the program does not quit.
    EXPECT_FALSE(runProgramToEnd());
}

// ---- Command shell ----

class InformationShellTest : public FlowTest {};

TEST_F(InformationShellTest, HandsOverInWhiteOnBlackWithThreeLines) {
    Screen handedOver;
    // Copies the presented screen at the moment the shell starts; anything drawn after it returns
    // would hide what the user saw.
    backend_.onCommandShell([&] { handedOver = backend_.presented(); });
    // Sets other colours first, so the white on black found below must come from the flow itself.
    app().console.setColours(14, 1);
    runCommandShellScreen(app());
    EXPECT_EQ(backend_.shellRuns(), 1);
    EXPECT_EQ(handedOver.rowText(1),
              padded("Entering into the 'DOS' environment. Type EXIT to return to", 80));
    EXPECT_EQ(handedOver.rowText(2), padded("The Scholarkeep.", 80));
    EXPECT_EQ(handedOver.rowText(3), std::string(80, ' '));
    EXPECT_EQ(handedOver.at(1, 1), (Cell{'E', 15, 0}));
    EXPECT_EQ(handedOver.at(25, 80), (Cell{' ', 15, 0}));
    // The cursor waits below the two text lines and the blank one, where the shell's own output
    // begins.
    EXPECT_EQ(handedOver.cursor().row, 4);
    EXPECT_EQ(handedOver.cursor().column, 1);
}

}  // namespace
}  // namespace sk::test
