// Every way the built program ends gives the terminal back as it found it: the line
// discipline (`stty -a`, compared whole) and the modes the terminal keeps (alternate screen,
// keypad, cursor, mouse and the rest, as tmux reports them for the pane), and, read from a
// record of every byte the terminal was sent, each private mode, the cursor shape and the key
// modifiers back at the terminal's defaults (tmux does not report those last two). The program
// runs from a command interpreter in tmux that saves the settings before and after it.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

const std::string menuTitle = "M A I N     M E N U";
const std::string driveQuestion = "What Drive Will Hold Your TEST";
const std::string promptShown = "sk-shell>";

// The pane's terminal modes that a full-screen program changes and must put back.
const std::string paneModes =
    "alternate=#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_flag} "
    "keypad-cursor=#{keypad_cursor_flag} insert=#{insert_flag} wrap=#{wrap_flag} "
    "origin=#{origin_flag} mouse=#{mouse_any_flag}#{mouse_all_flag}#{mouse_button_flag}"
    "#{mouse_standard_flag}#{mouse_sgr_flag}#{mouse_utf8_flag} "
    "scroll=#{scroll_region_upper}-#{scroll_region_lower}";

struct ExitPath {
    const char* name;
    bool commandLinePath;           // started with '/C:\'; else it stops at the drive question
    std::string shell;              // SHELL for the program; empty for /bin/sh
    std::vector<std::string> keys;  // typed once the first screen is up
    int signal;                     // sent to the program after the keys, 0 for none
    int status;                     // how it must end
    int rows = 25;                  // the terminal's height
};

// What the terminal was left with, read from everything written to it: each private mode
// (alternate screen, cursor keys, cursor visibility, mouse reports, the meta key, ...) that was
// set or reset (or saved and restored), with the state it had last, the last cursor shape
// (DECSCUSR) and the last key-modifier setting (modifyOtherKeys), as text such as "?1049=l ?25=h
// shape=0".
std::string finalTerminalState(const std::string& record) {
    std::map<std::string, char> modes, saved;
    std::string shape = "-", modifyOtherKeys = "-";
    for (std::size_t at = record.find("\x1b["); at != std::string::npos;
         at = record.find("\x1b[", at + 1)) {
        // The control's parameter bytes and its final byte.
        std::size_t end = at + 2;
        while (end < record.size() && std::strchr("0123456789;?> ", record[end])) ++end;
        if (end >= record.size()) break;
        const std::string body = record.substr(at + 2, end - at - 2);
        const char final = record[end];
        if (!body.empty() && body[0] == '?' && std::strchr("hlsr", final)) {
            std::istringstream numbers(body.substr(1));
            for (std::string number; std::getline(numbers, number, ';');) {
                const std::string mode = "?" + number;
                if (final == 'h' || final == 'l') {
                    modes[mode] = final;
                } else if (final == 's') {
                    // Saved as it stands; a mode never set is saved as the terminal's default.
                    const auto known = modes.find(mode);
                    saved[mode] = known == modes.end() ? '-' : known->second;
                } else if (saved.count(mode) && saved[mode] != '-') {
                    modes[mode] = saved[mode];
                } else {
                    modes.erase(mode);
                }
            }
        } else if (final == 'q' && !body.empty() && body.back() == ' ') {
            shape = body.size() > 1 ? body.substr(0, body.size() - 1) : "0";
        } else if (final == 'm' && body.rfind(">4", 0) == 0) {
            modifyOtherKeys = body.size() > 3 ? body.substr(3) : "0";
        }
    }
    std::string out;
    for (const auto& [mode, state] : modes) out += mode + "=" + state + " ";
    return out + "shape=" + shape + " modifyOtherKeys=" + modifyOtherKeys;
}

// The same with every mode at the terminal's own default: only autowrap (?7) and a visible
// cursor (?25) on, the user's cursor shape (0) and no modified keys.
std::string defaultTerminalState(const std::string& record) {
    std::string state = finalTerminalState(record);
    std::string out;
    std::istringstream words(state);
    for (std::string word; words >> word;) {
        const auto equals = word.find('=');
        const std::string name = word.substr(0, equals);
        std::string value = word.substr(equals + 1);
        if (name[0] == '?') value = name == "?7" || name == "?25" ? "h" : "l";
        if ((name == "shape" || name == "modifyOtherKeys") && value != "-") value = "0";
        out += (out.empty() ? "" : " ") + name + "=" + value;
    }
    return out;
}

// Test output names the path, not its bytes.
void PrintTo(const ExitPath& path, std::ostream* out) {
    *out << path.name;
}

// An interpreter that fails after changing the terminal's settings and the modes the program
// itself sets (cursor, cursor keys), and exits 1. (Modes the program never touches, such as
// mouse reports, stay the interpreter's business.)
const char* failingShellScript =
    "#!/bin/sh\nstty -icanon -echo -isig\nprintf '\\033[?25l\\033[?1h'\nexit 1\n";

const std::vector<ExitPath> exitPaths = {
    {"QuitAtTheMenu", true, "", {"q"}, 0, 0},
    {"EscAtTheDriveQuestion", false, "", {"Escape"}, 0, 0},
    {"Sigterm", true, "", {}, SIGTERM, 128 + SIGTERM},
    {"Sighup", true, "", {}, SIGHUP, 128 + SIGHUP},
    {"Sigint", true, "", {}, SIGINT, 128 + SIGINT},
    {"Sigsegv", true, "", {}, SIGSEGV, 128 + SIGSEGV},
    {"Sigabrt", true, "", {}, SIGABRT, 128 + SIGABRT},
    // The hand-over fails, the menu comes back, and Q ends the run.
    {"MissingShellThenQuit", true, "/nonexistent/shell", {"M-d", "WAIT-MENU", "q"}, 0, 0},
    {"FailingShellThenQuit", true, "SCRIPT", {"M-d", "WAIT-MENU", "q"}, 0, 0},
    // ... or the program is stopped right after it.
    {"FailingShellThenSigterm", true, "SCRIPT", {"M-d", "WAIT-MENU"}, SIGTERM, 128 + SIGTERM},
    // A terminal of 24 rows, which does not grow when asked: the size notice's Q ends the run.
    {"QuitAtTheSizeNoticeOf80x24", true, "", {"q"}, 0, 1, 24},
};

class ExitPathTest : public ::testing::TestWithParam<ExitPath> {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
        std::filesystem::create_directories(folder_.path() / "c");
        // A colour file, so that a start without a directory goes straight to the drive
        // question.
        test::writeBytes(folder_.path() / "ZEB.CRT", " 15           0 \r\n");
        test::writeBytes(folder_.path() / "failing-shell", failingShellScript);
        std::filesystem::permissions(folder_.path() / "failing-shell",
                                     std::filesystem::perms::owner_all);
    }

    std::string file(const std::string& name) const { return (folder_.path() / name).string(); }

    test::TempFolder folder_;
};

TEST_P(ExitPathTest, TerminalIsGivenBackAsItWas) {
    const ExitPath& path = GetParam();
    const std::string home = folder_.path().string();
    TmuxSession session(
        "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "
        "SCHOLARKEEP_BELL=0 SHELL=/bin/sh ENV= PS1='sk-shell> ' HOME=" +
            test::shellQuote(home) + " XDG_DATA_HOME=" + test::shellQuote(home + "/data") +
            " /bin/sh",
        folder_.path(), 80, path.rows);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(promptShown)) << session.capture();
    const std::string modesBefore = session.format(paneModes);
    // Everything written to the terminal from here on.
    session.tmux({"pipe-pane", "-o", "cat >> " + test::shellQuote(file("terminal.record"))});

    std::string shell = path.shell == "SCRIPT" ? file("failing-shell") : path.shell;
    std::string program = "exec env " + (shell.empty() ? "" : "SHELL=" + shell + " ") +
                          test::shellQuote(SCHOLARKEEP_BINARY) + " --drive " +
                          test::shellQuote("C=" + file("c"));
    if (path.commandLinePath) program += " " + test::shellQuote("/C:\\");
    // The inner interpreter writes its process number and becomes the program.
    session.sendText("ulimit -c 0; stty -a > stty-before; sh -c " +
                     test::shellQuote("echo $$ > program.pid; " + program) +
                     "; echo \"status=$?\"; stty -a > stty-after");
    session.sendKeys({"Enter"});
    const std::string firstScreen = path.rows < 25         ? "or press Q to quit"
                                    : path.commandLinePath ? menuTitle
                                                           : driveQuestion;
    ASSERT_TRUE(session.waitFor(firstScreen)) << session.capture();
    const int pid = std::atoi(test::readBytes(file("program.pid")).c_str());
    ASSERT_GT(pid, 0);

    for (const auto& key : path.keys) {
        if (key == "WAIT-MENU") {
            // Back from the hand-over: the menu is drawn again.
            ASSERT_TRUE(test::waitUntil([&] {
                return session.capture().find(menuTitle) != std::string::npos &&
                       session.format("#{alternate_on}") == "1";
            })) << session.capture();
        } else {
            session.sendKeys({key});
        }
    }
    if (path.signal != 0) kill(pid, path.signal);

    const std::string status = "status=" + std::to_string(path.status);
    ASSERT_TRUE(test::waitUntil([&] {
        return session.capture().find(status) != std::string::npos &&
               !test::readBytes(file("stty-after")).empty();
    })) << session.capture();
    EXPECT_EQ(test::readBytes(file("stty-after")), test::readBytes(file("stty-before")));
    EXPECT_EQ(session.format(paneModes), modesBefore);
    const std::string record = test::readBytes(file("terminal.record"));
    ASSERT_NE(record.find("\x1b[?1049h"), std::string::npos) << "no alternate screen recorded";
    EXPECT_EQ(finalTerminalState(record), defaultTerminalState(record));

    // The interpreter reads and echoes lines as before.
    session.sendText("echo back-at-the-prompt");
    session.sendKeys({"Enter"});
    EXPECT_TRUE(session.waitFor("\nback-at-the-prompt\n", 5)) << session.capture();
}

INSTANTIATE_TEST_SUITE_P(EveryExit, ExitPathTest, ::testing::ValuesIn(exitPaths),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk
