// The terminal backend on a pseudo-terminal: what it sends for a screen that did not change,
// the cursor's shape, tones cut short by signals, the notice of a small terminal, and the
// way out when the program is told to stop in the middle of long work.

#include "console/terminal_backend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "console/console.h"
#include "console/printer.h"
#include "console/program_exit.h"
#include "console/temp_folder.h"
#include "files/data_directory.h"
#include "files/file_registry.h"
#include "store/question_record.h"
#include "store/test_database.h"
#include "terminal/pty_child.h"

namespace sk {
namespace {

using test::PtyChild;

// The colours in force where text first appears in what was sent, read from the SGR
// sequences before it: -1 is the terminal's default.
struct Colours {
    int fg = -1, bg = -1;
    bool reverse = false;
};

Colours coloursAt(const std::string& out, std::size_t end) {
    Colours c;
    for (std::size_t i = out.find("\x1b["); i < end; i = out.find("\x1b[", i + 1)) {
        std::size_t stop = out.find_first_not_of("0123456789;", i + 2);
        if (stop == std::string::npos || stop >= end) break;
        if (out[stop] != 'm') continue;
        std::vector<int> params;
        std::string number;
        for (std::size_t k = i + 2; k <= stop; ++k) {
            if (k == stop || out[k] == ';') {
                params.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else {
                number += out[k];
            }
        }
        for (std::size_t k = 0; k < params.size(); ++k) {
            const int p = params[k];
            if (p == 0) c = Colours{};
            if (p == 7) c.reverse = true;
            if (p == 27) c.reverse = false;
            if (p >= 30 && p <= 37) c.fg = p - 30;
            if (p >= 90 && p <= 97) c.fg = p - 90 + 8;
            if (p == 39) c.fg = -1;
            if (p >= 40 && p <= 47) c.bg = p - 40;
            if (p >= 100 && p <= 107) c.bg = p - 100 + 8;
            if (p == 49) c.bg = -1;
            if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                (p == 38 ? c.fg : c.bg) = params[k + 2];
                k += 2;
            }
        }
    }
    return c;
}

class TerminalBackendTest : public ::testing::Test {
protected:
    std::string out;
};

TEST_F(TerminalBackendTest, PresentSendsOnlyWhatChanged) {
    PtyChild child([](PtyChild& self) {
        TerminalBackend terminal(false);
        Screen screen;
        screen.locate(2, 3);
        screen.print("Hello there");
        terminal.present(screen);
        self.mark('1');
        self.waitGo();
        terminal.present(screen);
        terminal.present(screen);
        self.mark('2');
        self.waitGo();
        screen.locate(5, 5);
        screen.print("Z");
        terminal.present(screen);
        self.mark('3');
        self.waitGo();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitMark('1', out)) << out;
    EXPECT_NE(out.find("Hello there"), std::string::npos) << out;

    out.clear();
    child.go();
    ASSERT_TRUE(child.waitMark('2', out));
    EXPECT_EQ(out, "") << "an unchanged screen went out again";

    out.clear();
    child.go();
    ASSERT_TRUE(child.waitMark('3', out));
    EXPECT_NE(out.find('Z'), std::string::npos) << out;
    EXPECT_EQ(out.find("Hello"), std::string::npos) << out;
    EXPECT_LT(out.size(), 100u) << out;
    child.go();
    EXPECT_EQ(child.wait(out, 10), 0);
}

TEST_F(TerminalBackendTest, KeysTypedBeforeTheFirstScreenAreNeitherEchoedNorHeldForALine) {
    // Between the terminal's set-up and the first screen the program opens its files; the
    // keys typed meanwhile come raw, as at any other time.
    PtyChild child([](PtyChild& self) {
        TerminalBackend terminal(false);
        struct termios modes {};
        if (tcgetattr(STDIN_FILENO, &modes) != 0) return 10;
        if (modes.c_lflag & (ECHO | ICANON | ISIG)) return 11;
        if (modes.c_iflag & ICRNL) return 12;
        self.mark('1');
        self.waitGo();
        Screen screen;
        terminal.present(screen);
        if (terminal.pollKeys(5000) != std::vector<std::string>{"k"}) return 13;
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitMark('1', out)) << out;
    child.type("k");
    child.go();
    EXPECT_EQ(child.wait(out, 10), 0);
    EXPECT_EQ(out.find('k'), std::string::npos) << "the key was echoed: " << out;
}

TEST_F(TerminalBackendTest, ALoneEscThatHasArrivedEndsThePollThatReadsIt) {
    // A job reads the keys without waiting; an Esc typed ahead must be the key Esc at that
    // read, not nothing until a later read has let its short wait pass.
    PtyChild child([](PtyChild& self) {
        TerminalBackend terminal(false);
        Screen screen;
        terminal.present(screen);
        self.mark('1');
        self.waitGo();
        struct pollfd input {
            STDIN_FILENO, POLLIN, 0
        };
        if (poll(&input, 1, 5000) != 1) return 10;  // the byte has come
        const std::vector<std::string> keys = terminal.pollKeys(0);
        if (keys != std::vector<std::string>{"\x1b"}) return 11;
        if (!terminal.pollKeys(0).empty()) return 12;
        // A poll that may wait long (a screen whose next change is far) ends with the Esc,
        // not with its own time.
        self.mark('2');
        self.waitGo();
        const double start = PtyChild::now();
        if (terminal.pollKeys(20000) != std::vector<std::string>{"\x1b"}) return 13;
        if (PtyChild::now() - start > 10) return 14;
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitMark('1', out)) << out;
    child.type("\x1b");
    child.go();
    ASSERT_TRUE(child.waitMark('2', out)) << out;
    child.type("\x1b");
    child.go();
    EXPECT_EQ(child.wait(out, 30), 0);
}

TEST_F(TerminalBackendTest, CursorShapeFollowsTheScanLinesAndTheUsersComesBack) {
    PtyChild child([](PtyChild& self) {
        TerminalBackend terminal(false);
        Screen screen;
        screen.locate(3, 3, true, 0, 7);
        terminal.present(screen);
        self.mark('1');
        self.waitGo();
        screen.locate(3, 4, true, 7, 7);
        terminal.present(screen);
        self.mark('2');
        self.waitGo();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitMark('1', out));
    EXPECT_NE(out.find("\x1b[1 q"), std::string::npos) << "no block cursor";
    out.clear();
    child.go();
    ASSERT_TRUE(child.waitMark('2', out));
    EXPECT_NE(out.find("\x1b[3 q"), std::string::npos) << "no underline cursor";
    out.clear();
    child.go();
    EXPECT_EQ(child.wait(out, 10), 0);
    EXPECT_NE(out.find("\x1b[0 q"), std::string::npos) << "the user's cursor is not back";
    EXPECT_NE(out.find("\x1b[?1036r"), std::string::npos) << "the Alt key mode is not back";
}

TEST_F(TerminalBackendTest, ToneCutShortBySignalsStillLastsItsLength) {
    // One second of tone while the terminal is resized again and again, then a short one
    // after the resizes: both end after their own length, neither hangs.
    PtyChild child([](PtyChild& self) {
        TerminalBackend terminal(true);
        Screen screen;
        terminal.present(screen);
        self.mark('1');
        const double start = PtyChild::now();
        terminal.tone(1000, ticksPerSecond);
        const double first = PtyChild::now() - start;
        terminal.pollKeys(0);  // the resizes are taken in
        terminal.present(screen);
        const double second = PtyChild::now();
        terminal.tone(1000, 2);
        const double after = PtyChild::now() - second;
        if (first < 0.95 || first > 1.5) return 10;
        if (after < 0.1 || after > 0.5) return 11;
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitMark('1', out));
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        child.resize(i % 2 ? 80 : 90, 25);
    }
    EXPECT_EQ(child.wait(out, 10), 0) << "10: the long tone, 11: the short one";
}

TEST_F(TerminalBackendTest, SilencedBellSkipsSoundingTonesButKeepsPauses) {
    PtyChild child([](PtyChild&) {
        TerminalBackend terminal(false);
        double start = PtyChild::now();
        for (int i = 0; i < 20; ++i) terminal.tone(1000, 2);
        if (PtyChild::now() - start > 0.1) return 10;
        start = PtyChild::now();
        terminal.tone(0, ticksPerSecond / 2);
        const double pause = PtyChild::now() - start;
        if (pause < 0.45 || pause > 1.0) return 11;
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait(out, 10), 0) << "10: the tones took time, 11: the pause did not";
    EXPECT_EQ(out.find('\a'), std::string::npos) << "a silenced bell rang";
}

TEST_F(TerminalBackendTest, SmallTerminalNoticeIsReadable) {
    PtyChild child(
        [](PtyChild& self) {
            TerminalBackend terminal(false);
            Screen screen;
            screen.setColours(0, 0);  // whatever the program drew, the notice stands out
            screen.clearScreen();
            terminal.present(screen);
            self.mark('1');
            self.waitGo();
            return 0;
        },
        60, 20);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitMark('1', out));
    const std::size_t at = out.find("Please enlarge the terminal to 80x25");
    ASSERT_NE(at, std::string::npos) << out;
    const Colours c = coloursAt(out, at);
    EXPECT_TRUE(c.fg != c.bg || (c.fg == -1 && c.bg == -1))
        << "notice in " << c.fg << " on " << c.bg;
    child.go();
    EXPECT_EQ(child.wait(out, 10), 0);
}

TEST_F(TerminalBackendTest, WaitForAKeyUnderTheSmallTerminalNoticeSleepsAndDropsTheKey) {
    // A screen that waits for a key without a deadline (a line entry) while the terminal is
    // too small: the poll sleeps until something comes, and the key typed unseen is dropped.
    PtyChild child(
        [](PtyChild& self) {
            TerminalBackend terminal(false);
            Screen screen;
            terminal.present(screen);
            const double start = PtyChild::now();
            self.mark('1');
            if (!terminal.pollKeys(-1).empty()) return 10;
            if (PtyChild::now() - start < 0.1) return 11;  // it returned before the key came
            return 0;
        },
        60, 20);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitMark('1', out)) << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.type("k");
    EXPECT_EQ(child.wait(out, 10), 0);
}

TEST_F(TerminalBackendTest, TerminalsThatCannotShowTheScreenAreRefused) {
    // A terminal without cursor addressing is refused like an unknown one: a message on
    // standard error, status 2, and the terminal left alone.
    test::TempFolder folder;
    for (const char* term : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        out.clear();
        PtyChild child([&](PtyChild&) {
            setenv("TERM", term, 1);
            setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
            dup2(STDOUT_FILENO, STDERR_FILENO);
            const std::string drive = "C=" + folder.path().string();
            execl(SCHOLARKEEP_BINARY, SCHOLARKEEP_BINARY, "--drive", drive.c_str(), "/C:\\",
                  static_cast<char*>(nullptr));
            return 97;
        });
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.wait(out, 20), 2) << out;
        EXPECT_NE(out.find(std::string("scholarkeep: the terminal type '") + term + "'"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("\x1b"), std::string::npos) << "something was drawn: " << out;
    }
}

// Every signal in the process's mask, as a text to compare.
std::string blockedSignals() {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    std::string out;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&mask, s) == 1) out += std::to_string(s) + " ";
    return out;
}

TEST_F(TerminalBackendTest, SignalMaskIsTheSameAfterPrintJobsAndWrites) {
    test::TempFolder folder;
    PtyChild child([&folder](PtyChild&) {
        TerminalBackend terminal(false);
        const std::string before = blockedSignals();
        PrinterSettings settings;
        settings.destination = "|cat > " + (folder.path() / "printed.txt").string();
        Printer printer(settings);
        printer.printerPrint({std::string("a line")}, true);
        printer.endJob();
        if (blockedSignals() != before) return 10;
        DataDirectory directory({{'C', folder.path()}}, folder.path() / "home");
        FileRegistry files(directory);
        RecordFile bank(files, "C:\\TEST.001", questionRecord::length);
        bank.write(3, "record");
        bank.close();
        if (blockedSignals() != before) return 11;
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait(out, 20), 0) << "10: after the print job, 11: after a record write";
    EXPECT_EQ(test::readBytes(folder.path() / "printed.txt"), "a line\r\n");
}

TEST_F(TerminalBackendTest, WriteThatMustStayWholeFinishesBeforeTheForcedEnd) {
    // The signal's deadline passes while a write is held whole: the write is finished, and
    // the end comes right after it.
    test::TempFolder folder;
    const auto done = folder.path() / "done";
    PtyChild child([&done](PtyChild&) {
        TerminalBackend terminal(false);
        {
            const ExitDeferral whole;
            kill(getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            test::writeBytes(done, "written");
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
        return 0;
    });
    ASSERT_TRUE(child.started());
    const double start = PtyChild::now();
    EXPECT_EQ(child.wait(out, 10), 128 + SIGTERM);
    const double seconds = PtyChild::now() - start;
    EXPECT_GE(seconds, 1.4);
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(test::readBytes(done), "written");
}

// A bank of numbered records, each its label padded with blanks.
std::string recordFor(long number) {
    std::string record = "Question " + std::to_string(number);
    record.resize(questionRecord::length, ' ');
    return record;
}

// Told to stop while it shifts a large bank, the program ends within about a second, with
// the terminal's settings back and every record whole: whether the work reaches a screen
// update (where the program ends itself) or not (where the signal's deadline ends it).
TEST_F(TerminalBackendTest, StopSignalEndsLongWorkWithinASecond) {
    constexpr long records = 12000;  // about nine chunks of the record mover
    for (bool presents : {true, false}) {
        SCOPED_TRACE(presents ? "work that updates the screen" : "work that never does");
        test::TempFolder folder;
        {
            std::string bank;
            for (long r = 1; r <= records; ++r) bank += recordFor(r);
            test::writeBytes(folder.path() / "TEST.001", bank);
        }
        out.clear();
        PtyChild child([&folder, presents](PtyChild& self) {
            Settings settings;
            settings.drives['C'] = folder.path();
            settings.dataHome = folder.path() / "home";
            settings.printer.destination = (folder.path() / "printer.txt").string();
            DataDirectory directory(settings.drives, settings.dataHome);
            FileRegistry files(directory);
            Printer printer(settings.printer);
            TerminalBackend terminal(false);
            Console console(terminal);
            App app(console, files, printer, settings);
            app.shell.dataPath = "C:\\";
            app.catalogue.testFileName = "TEST.001";
            app.catalogue.bankCount = static_cast<int>(records);
            openTestDatabase(app.store());
            console.printAt(1, 1, "shifting");
            console.present();
            self.mark('1');
            // The test-only delay: each chunk of records takes a fifth of a second.
            makeRoom(app.question, app.catalogue.bankCount, 1, [&](long, long) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (presents) console.present();
            });
            return 0;
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitMark('1', out));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double sent = PtyChild::now();
        kill(child.pid(), SIGTERM);
        EXPECT_EQ(child.wait(out, 10), 128 + SIGTERM);
        EXPECT_LT(PtyChild::now() - sent, 1.6);

        const struct termios now = child.settings();
        const struct termios& before = child.initialSettings();
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_EQ(now.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
        EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos) << "the normal screen is not back";

        // Each record is one of the bank's records, whole: moved or not yet moved.
        const std::string bank = test::readBytes(folder.path() / "TEST.001");
        ASSERT_EQ(bank.size() % questionRecord::length, 0u);
        const long count = static_cast<long>(bank.size() / questionRecord::length);
        EXPECT_GE(count, records);
        for (long r = 1; r <= count; ++r) {
            const std::string record =
                bank.substr((r - 1) * questionRecord::length, questionRecord::length);
            if (record != recordFor(r) && record != recordFor(r - 1)) {
                ADD_FAILURE() << "record " << r << " is torn: " << record.substr(0, 20);
                break;
            }
        }
    }
}

}  // namespace
}  // namespace sk
