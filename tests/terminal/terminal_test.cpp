// The built program on a real terminal: tmux runs it at 80x25, types keys and reads the pane.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "console/temp_folder.h"
#include "files/directory_lock.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

const std::string menuTitle = "M A I N     M E N U";
const std::string shellMessage = "Entering into the 'DOS' environment. Type EXIT to return to";
const std::string prompt = "sk-shell> ";
const std::string promptShown = "sk-shell>";  // the pane drops trailing blanks

// The pane's rows as CP437 bytes, 80 to a row, so that a column is an index. The clock on
// row 3 is blanked out: it may tick between two looks.
std::vector<std::string> screenRows(const TmuxSession& session) {
    std::vector<std::string> rows;
    for (const auto& line : session.rows()) {
        std::string row = utf8ToCp437(line);
        row.resize(80, ' ');
        rows.push_back(row);
    }
    rows.resize(25, std::string(80, ' '));
    rows[2].replace(64, 8, "hh:mm:ss");
    return rows;
}

std::string dump(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& row : rows) out += cp437ToUtf8(row) + "\n";
    return out;
}

// Words of `stty -a`: "icanon" is on, "-icanon" off.
std::set<std::string> sttyWords(const std::filesystem::path& file) {
    std::set<std::string> words;
    std::istringstream in(test::readBytes(file));
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

// The running processes whose parent is parent.
std::vector<int> childrenOf(int parent) {
    std::vector<int> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto fields = test::processStatFields(std::stoi(name));
        if (fields.size() > 1 && fields[0] != "Z" && fields[1] == std::to_string(parent))
            children.push_back(std::stoi(name));
    }
    return children;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
        std::filesystem::create_directories(folder_.path() / "c");
    }

    // The settings every run gets: a terminal of 256 colours in a UTF-8 locale, the bell on,
    // a plain command interpreter with a prompt of its own, and data only in the test folder.
    std::string environment(const std::string& locale = "C.UTF-8",
                            const std::string& term = "xterm-256color") const {
        const std::string home = folder_.path().string();
        return "env TERM=" + term + " LANG=" + locale + " LC_ALL=" + locale +
               " SCHOLARKEEP_BELL=1 SHELL=/bin/sh ENV= PS1=" + test::shellQuote(prompt) +
               " HOME=" + test::shellQuote(home) +
               " XDG_DATA_HOME=" + test::shellQuote(home + "/data");
    }
    std::string programCommand() const {
        return test::shellQuote(SCHOLARKEEP_BINARY) + " --drive " +
               test::shellQuote("C=" + (folder_.path() / "c").string()) + " " +
               test::shellQuote("/C:\\");
    }

    // The program alone in the pane, at its main menu.
    void startAtMenu(const std::string& locale = "C.UTF-8",
                     const std::string& term = "xterm-256color") {
        session_ = std::make_unique<TmuxSession>(
            "exec " + environment(locale, term) + " " + programCommand(), folder_.path());
        ASSERT_TRUE(session_->started());
        ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();
    }

    // A command interpreter in the pane, waiting at its prompt.
    void startShell() {
        session_ =
            std::make_unique<TmuxSession>("exec " + environment() + " /bin/sh", folder_.path());
        ASSERT_TRUE(session_->started());
        ASSERT_TRUE(session_->waitFor(promptShown)) << session_->capture();
    }

    void type(const std::string& line) {
        session_->sendText(line);
        session_->sendKeys({"Enter"});
    }

    bool rowIs(const std::string& text) const {
        for (const auto& row : session_->rows())
            if (row == text) return true;
        return false;
    }

    test::TempFolder folder_;
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalTest, MainMenuShowsItsFrameInPlace) {
    startAtMenu();
    auto rows = screenRows(*session_);
    SCOPED_TRACE(dump(rows));
    EXPECT_EQ(rows[1], std::string(4, ' ') + "\xC9" + std::string(69, '\xCD') + "\xBB" + "     ");
    EXPECT_EQ(rows[2].substr(4, 1), "\xBA");
    EXPECT_EQ(rows[2].substr(30, menuTitle.size()), menuTitle);
    EXPECT_EQ(rows[2].substr(74, 1), "\xBA");
    EXPECT_EQ(rows[3].substr(4, 1), "\xC7");
    EXPECT_EQ(rows[3].substr(39, 1), "\xC2");
    EXPECT_EQ(rows[3].substr(74, 1), "\xB6");
    EXPECT_EQ(rows[10].substr(39, 1), "\xB3");
    EXPECT_EQ(rows[21].substr(39, 1), "\xC1");
    EXPECT_EQ(rows[22].substr(31, 15), "Q. QUIT Program");
    EXPECT_EQ(rows[23], std::string(4, ' ') + "\xC8" + std::string(69, '\xCD') + "\xBC" + "     ");
    EXPECT_EQ(rows[24], std::string(80, ' '));

    // Bright white on black, and no cursor standing about.
    std::string coloured = session_->capture(true);
    std::string frameRow = coloured.substr(coloured.find('\n') + 1);
    frameRow = frameRow.substr(0, frameRow.find('\n'));
    EXPECT_NE(frameRow.find("\x1b[97m"), std::string::npos) << frameRow;
    EXPECT_NE(frameRow.find("\x1b[40m"), std::string::npos) << frameRow;
    EXPECT_EQ(session_->format("#{cursor_flag}"), "0");
}

TEST_F(TerminalTest, EightColourTerminalShowsBrightWhiteAsBold) {
    startAtMenu("C.UTF-8", "xterm");
    std::string coloured = session_->capture(true);
    std::string frameRow = coloured.substr(coloured.find('\n') + 1);
    frameRow = frameRow.substr(0, frameRow.find('\n'));
    EXPECT_NE(frameRow.find("\x1b[1m"), std::string::npos) << frameRow;
    EXPECT_NE(frameRow.find("\x1b[37m"), std::string::npos) << frameRow;
    EXPECT_NE(frameRow.find("\x1b[40m"), std::string::npos) << frameRow;
    EXPECT_EQ(frameRow.find("\x1b[97m"), std::string::npos) << frameRow;
    EXPECT_EQ(screenRows(*session_)[1].substr(4, 1), "\xC9");
}

TEST_F(TerminalTest, WrongKeysRingTheBellAndLeaveTheScreenAlone) {
    startAtMenu();
    const auto before = screenRows(*session_);
    ASSERT_EQ(session_->bellCount(), 0);

    // Each of these is one key, and none is a choice: one bell each, nothing else. A sequence
    // read as text would ring more often ("[") or open a screen ("A" is a choice); Ctrl+C
    // and Ctrl+Z would stop the program and Ctrl+S the output, were they not keys.
    const std::vector<std::string> keys = {"Up",     "Home", "End", "C-Left", "F5",  "M-x",
                                           "Escape", "C-c",  "C-s", "C-z",    "C-y", "Enter"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        session_->sendKeys({keys[i]});
        int expected = static_cast<int>(i) + 1;
        EXPECT_TRUE(test::waitUntil([&] { return session_->bellCount() >= expected; }, 5))
            << "no bell for " << keys[i];
        EXPECT_EQ(session_->bellCount(), expected) << "after " << keys[i];
    }
    // Late bells would be keys that leaked.
    EXPECT_FALSE(test::waitUntil(
        [&] { return session_->bellCount() > static_cast<int>(keys.size()); }, 0.3));
    EXPECT_EQ(dump(screenRows(*session_)), dump(before));
}

TEST_F(TerminalTest, LongPasteAtTheMenuCannotLockTheProgram) {
    // Each of 2,000 wrong keys would ring its tone for minutes; only the fifteen the
    // type-ahead holds do, and Q typed after the paste still quits.
    startAtMenu();
    session_->pasteText(std::string(2000, '9'));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto sent = std::chrono::steady_clock::now();
    session_->sendKeys({"q"});
    ASSERT_TRUE(test::waitUntil([&] { return session_->exitStatus() >= 0; }, 8))
        << session_->capture();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(session_->exitStatus(), 0);
    EXPECT_LT(seconds, 5.0);
    EXPECT_LE(session_->bellCount(), 2 * static_cast<int>(15));
}

TEST_F(TerminalTest, EscThenEnterLeavesNoAltForTheNextLetter) {
    // ESC CR back to back, then D half a second later: the drive screen, not the shell.
    startAtMenu();
    session_->sendKeys({"Escape", "Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    session_->sendKeys({"d"});
    ASSERT_TRUE(session_->waitFor("C H A N G E   DRIVE/DIRECTORY")) << session_->capture();
    EXPECT_EQ(session_->capture().find(shellMessage), std::string::npos);
}

TEST_F(TerminalTest, AltDOpensTheCommandShellAndExitComesBack) {
    startAtMenu();
    const auto menu = screenRows(*session_);

    session_->sendKeys({"M-d"});
    ASSERT_TRUE(session_->waitFor(promptShown)) << session_->capture();
    auto rows = session_->rows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], shellMessage);
    EXPECT_EQ(rows[1], "The Scholarkeep.");
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3].rfind(promptShown, 0), 0u) << session_->capture();

    // The interpreter works as usual: it echoes and runs what is typed.
    type("echo in-the-shell");
    EXPECT_TRUE(test::waitUntil([&] { return rowIs("in-the-shell"); })) << session_->capture();
    // The program's bracketed pastes are off while the interpreter runs: a paste is plain text.
    session_->tmux({"set-buffer", "--", "echo pasted-plain"});
    session_->tmux({"paste-buffer", "-p"});
    session_->sendKeys({"Enter"});
    EXPECT_TRUE(test::waitUntil([&] { return rowIs("pasted-plain"); })) << session_->capture();
    EXPECT_EQ(session_->capture().find("200~"), std::string::npos) << session_->capture();

    type("exit");
    ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();
    EXPECT_TRUE(test::waitUntil([&] { return screenRows(*session_) == menu; }))
        << dump(screenRows(*session_));
    EXPECT_EQ(session_->format("#{cursor_flag}"), "0");
}

TEST_F(TerminalTest, QuitGivesTheTerminalBackAsItWas) {
    startShell();
    const auto before = folder_.path() / "stty-before.txt";
    const auto after = folder_.path() / "stty-after.txt";
    type("stty -a > " + test::shellQuote(before.string()) + "; " + programCommand() +
         "; echo \"status=$?\"; stty -a > " + test::shellQuote(after.string()));
    ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();

    session_->sendKeys({"q"});
    ASSERT_TRUE(test::waitUntil([&] { return rowIs("status=0"); })) << session_->capture();
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::filesystem::exists(after) && !test::readBytes(after).empty(); }));
    auto words = sttyWords(after);
    for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
        EXPECT_TRUE(words.count(flag)) << flag << " is off:\n" << test::readBytes(after);
    }
    EXPECT_EQ(test::readBytes(after), test::readBytes(before));

    // Back at the prompt, typing is echoed and runs.
    type("echo back-again");
    EXPECT_TRUE(test::waitUntil([&] { return rowIs("back-again"); })) << session_->capture();
}

// tmux's word on the pane's modes: which of them the program leaves changed.
std::string paneModes(const TmuxSession& session) {
    return session.format(
        "cursor=#{cursor_flag} insert=#{insert_flag} keypad=#{keypad_flag} "
        "cursorkeys=#{keypad_cursor_flag} wrap=#{wrap_flag} origin=#{origin_flag} "
        "alternate=#{alternate_on} mouse=#{mouse_any_flag}");
}

TEST_F(TerminalTest, AltKeyModeAndCursorShapeAreSetWhileRunningAndPutBackAfter) {
    startShell();
    const auto log = folder_.path() / "pane-output.bin";
    const auto before = folder_.path() / "stty-before.txt";
    const auto after = folder_.path() / "stty-after.txt";
    const std::string modesBefore = paneModes(*session_);
    session_->tmux({"pipe-pane", "-O", "cat > " + test::shellQuote(log.string())});
    type("stty -a > " + test::shellQuote(before.string()) + "; " + programCommand() +
         "; echo \"status=$?\"; stty -a > " + test::shellQuote(after.string()));
    ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();

    // The date entry shows the usual underline cursor; then back to the menu and quit.
    session_->sendKeys({"b"});
    ASSERT_TRUE(session_->waitFor("Please Enter New Date")) << session_->capture();
    EXPECT_EQ(session_->format("#{cursor_flag}"), "1");
    session_->sendKeys({"Enter"});
    ASSERT_TRUE(session_->waitFor("Please Enter New Time")) << session_->capture();
    session_->sendKeys({"Enter"});
    ASSERT_TRUE(session_->waitFor("Press Any Key")) << session_->capture();
    session_->sendKeys({"x"});
    ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();
    session_->sendKeys({"q"});
    ASSERT_TRUE(test::waitUntil([&] { return rowIs("status=0"); })) << session_->capture();
    ASSERT_TRUE(test::waitUntil([&] { return !test::readBytes(after).empty(); }));
    // What the shell wrote after the program has reached the log: so has everything before.
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::readBytes(log).find("status=0") != std::string::npos; }));
    session_->tmux({"pipe-pane"});

    const std::string out = test::readBytes(log);
    const auto at = [&](std::string_view text, std::size_t from = 0) {
        return out.find(text, from);
    };
    const auto last = [&](std::string_view text) { return out.rfind(text); };
    const auto npos = std::string::npos;
    // Alt keys as ESC and the key: the terminal's setting saved, then set, then restored.
    ASSERT_NE(at("\x1b[?1036s"), npos);
    EXPECT_LT(at("\x1b[?1036s"), at("\x1b[?1036h"));
    EXPECT_NE(at("\x1b[?1039h"), npos);
    EXPECT_LT(at("\x1b[?1036h"), at(menuTitle));
    ASSERT_NE(last("\x1b[?1036r"), npos);
    EXPECT_GT(last("\x1b[?1036r"), last(menuTitle));
    EXPECT_NE(last("\x1b[?1039r"), npos);
    // The underline cursor asked for by its shape, and the user's shape back at the end.
    ASSERT_NE(at("\x1b[3 q"), npos);
    EXPECT_GT(at("\x1b[3 q"), at("Please Enter New Date"));
    ASSERT_NE(last("\x1b[0 q"), npos);
    EXPECT_GT(last("\x1b[0 q"), last("\x1b[3 q"));

    EXPECT_EQ(test::readBytes(after), test::readBytes(before));
    EXPECT_EQ(paneModes(*session_), modesBefore);
}

TEST_F(TerminalTest, StopAndCrashSignalsGiveTheTerminalBack) {
    // Told to stop, the program ends with 128 + the signal; on a crash it dies of the
    // signal, but only after it has put the terminal's settings back.
    for (int signal : {SIGTERM, SIGINT, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        startShell();
        const auto after = folder_.path() / ("stty-after-" + std::to_string(signal) + ".txt");
        type("ulimit -c 0; " + programCommand() + "; echo \"status=$?\"; stty -a > " +
             test::shellQuote(after.string()));
        ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();

        std::vector<int> program;
        ASSERT_TRUE(test::waitUntil([&] {
            program = childrenOf(std::stoi(session_->format("#{pane_pid}")));
            return program.size() == 1;
        }));
        kill(program[0], signal);
        const std::string status = "status=" + std::to_string(128 + signal);
        ASSERT_TRUE(test::waitUntil([&] { return rowIs(status); })) << session_->capture();
        ASSERT_TRUE(test::waitUntil([&] { return !test::readBytes(after).empty(); }));
        auto words = sttyWords(after);
        EXPECT_TRUE(words.count("icanon") && words.count("echo") && words.count("isig"))
            << test::readBytes(after);
        // The normal screen is back, with the command line typed before.
        EXPECT_EQ(session_->capture().find(menuTitle), std::string::npos) << session_->capture();
    }
}

TEST_F(TerminalTest, StopSignalEndsLongWorkWithinASecond) {
    // Long work that reaches no key poll or screen update, however fast the build: waiting
    // for a data directory that another program (here the test, as an import would) holds
    // locked. Told to stop meanwhile, the program ends within about a second, the terminal
    // given back.
    std::filesystem::create_directories(folder_.path() / "c" / "BIG");
    {
        std::ofstream catalogue(folder_.path() / "c" / "BIG" / "SUBJECT.DAT", std::ios::binary);
        catalogue << "\"Biology\",12\r\n";
    }
    DirectoryLock importing;
    ASSERT_TRUE(importing.tryHold(folder_.path() / "c" / "BIG", true));
    startShell();
    const auto after = folder_.path() / "stty-after.txt";
    type(programCommand() + "; echo \"status=$?\"; stty -a > " + test::shellQuote(after.string()));
    ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();
    std::vector<int> program;
    ASSERT_TRUE(test::waitUntil([&] {
        program = childrenOf(std::stoi(session_->format("#{pane_pid}")));
        return program.size() == 1;
    }));
    session_->sendKeys({"d"});
    ASSERT_TRUE(session_->waitFor("<Y>es  or  <N>o")) << session_->capture();
    session_->sendKeys({"y"});
    ASSERT_TRUE(session_->waitFor("Enter Entire")) << session_->capture();
    type("C:\\BIG");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Still waiting: neither back at the menu nor ended.
    ASSERT_FALSE(test::processEnded(program[0]));
    ASSERT_EQ(session_->capture().find(menuTitle), std::string::npos) << session_->capture();

    const auto sent = std::chrono::steady_clock::now();
    kill(program[0], SIGTERM);
    ASSERT_TRUE(session_->waitFor("status=143")) << session_->capture();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_LT(seconds, 2.0);
    ASSERT_TRUE(test::waitUntil([&] { return !test::readBytes(after).empty(); }));
    auto words = sttyWords(after);
    EXPECT_TRUE(words.count("icanon") && words.count("echo") && words.count("isig"))
        << test::readBytes(after);
    EXPECT_EQ(session_->capture().find("DRIVE/DIRECTORY"), std::string::npos)
        << "the program's screen is still up: " << session_->capture();
}

TEST_F(TerminalTest, StopSignalEndsTheProgramWhileTheCommandShellRuns) {
    // Waiting for the command interpreter is a call that blocks; the signal ends the program
    // (and the interpreter) within about a second all the same, the terminal given back.
    startShell();
    const auto after = folder_.path() / "stty-after.txt";
    type(programCommand() + "; echo \"status=$?\"; stty -a > " + test::shellQuote(after.string()));
    ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();
    std::vector<int> program;
    ASSERT_TRUE(test::waitUntil([&] {
        program = childrenOf(std::stoi(session_->format("#{pane_pid}")));
        return program.size() == 1;
    }));
    session_->sendKeys({"M-d"});
    ASSERT_TRUE(session_->waitFor(promptShown)) << session_->capture();
    ASSERT_EQ(childrenOf(program[0]).size(), 1u);

    const auto sent = std::chrono::steady_clock::now();
    kill(program[0], SIGTERM);
    // The interpreter's last prompt stays on the row before the status.
    ASSERT_TRUE(session_->waitFor("status=143")) << session_->capture();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_LT(seconds, 2.0);
    ASSERT_TRUE(test::waitUntil([&] { return !test::readBytes(after).empty(); }));
    auto words = sttyWords(after);
    EXPECT_TRUE(words.count("icanon") && words.count("echo") && words.count("isig"))
        << test::readBytes(after);
    type("echo back-again");
    EXPECT_TRUE(test::waitUntil([&] { return rowIs("back-again"); })) << session_->capture();
}

TEST_F(TerminalTest, HangUpEndsTheProgram) {
    startAtMenu();
    int pid = session_->panePid();
    ASSERT_FALSE(test::processEnded(pid));

    // The signal on its own ...
    kill(pid, SIGHUP);
    ASSERT_TRUE(test::waitUntil([&] { return session_->exitStatus() >= 0; }))
        << session_->capture();
    EXPECT_EQ(session_->exitStatus(), 129);

    // ... and a terminal that really goes away, at the menu and while the command
    // interpreter has it.
    for (bool inShell : {false, true}) {
        startAtMenu();
        pid = session_->panePid();
        if (inShell) {
            session_->sendKeys({"M-d"});
            ASSERT_TRUE(session_->waitFor(promptShown)) << session_->capture();
        }
        session_->tmux({"kill-pane"});
        EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(pid); }, 3))
            << "still running: " << pid << (inShell ? " (in the shell)" : "");
    }
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeUntilItFits) {
    startAtMenu();
    const auto menu = screenRows(*session_);

    session_->tmux({"resize-window", "-x", "60", "-y", "20"});
    ASSERT_TRUE(session_->waitFor("Please enlarge the terminal to 80x25")) << session_->capture();
    EXPECT_EQ(session_->capture().find("M A I N"), std::string::npos);
    // A key typed unseen is dropped, not acted on: Q would have ended the program.
    session_->sendKeys({"q"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    session_->tmux({"resize-window", "-x", "80", "-y", "25"});
    ASSERT_TRUE(session_->waitFor(menuTitle)) << session_->capture();
    EXPECT_FALSE(session_->paneDead());
    EXPECT_TRUE(test::waitUntil([&] { return screenRows(*session_) == menu; }))
        << dump(screenRows(*session_));
}

TEST_F(TerminalTest, LocaleWithoutUtf8DrawsTheFrameWithLineDrawing) {
    startAtMenu("C");
    // The pane keeps line-drawing cells as the letters of the terminal's alternate set,
    // shifted in with SO and out with SI; the colours are left out here.
    std::string pane;
    std::string coloured = session_->capture(true);
    for (std::size_t i = 0; i < coloured.size(); ++i) {
        if (coloured[i] == '\x1b') {
            i = coloured.find('m', i);
            if (i == std::string::npos) break;
            continue;
        }
        pane += coloured[i];
    }
    SCOPED_TRACE(pane);
    EXPECT_NE(pane.find("    \x0El" + std::string(69, 'q') + "k"), std::string::npos);
    EXPECT_NE(pane.find("\x0Ex\x0F  "), std::string::npos);
    EXPECT_NE(pane.find(menuTitle), std::string::npos);
    EXPECT_NE(pane.find("Q. QUIT Program"), std::string::npos);
    // Nothing else outside plain ASCII reaches the terminal.
    for (unsigned char c : pane) EXPECT_LT(c, 0x80);
}

TEST(TerminalRequiredTest, RefusesToRunWithoutATerminal) {
    test::TempFolder folder;
    auto result = test::runCommand(
        {SCHOLARKEEP_BINARY, "--drive", "C=" + folder.path().string(), "/C:\\"},
        {"TERM=xterm-256color", "XDG_DATA_HOME=" + folder.path().string()}, "/dev/null", 20);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("terminal"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace sk
