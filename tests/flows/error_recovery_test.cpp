// The central error recovery: the error status screen with its beeps, the four messages in the
// order they are tested, the files it closes and removes, and where the program goes on,
// driven by failing file operations in real flows and in a small editing flow of the test's own.

#include "shell/error_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/flow_exits.h"
#include "console/console.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "files/text_file.h"
#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// These texts are compared byte for byte with the screen, so wording, case and punctuation have to
// match what the program displays.
const std::string pressAnyKey = "Press any Key to Return to the Main Menu...";
const std::string wrongDiskLine = "You have inserted a disk different disk without logging on";
const std::string diskFullLine1 = "The Disk is almost FULL, you'll have to start another TEST";
const std::string diskFullLine2 = "DATA DISK to enter another question.";
const std::string unexpectedLine = "An unexpected error has occured, If you report this error, ";
const std::string writeProtectLine = "is WRITE PROTECTED! Remove write protect tab and start over.";

std::string line(int count) {
    return repeatChar(count, glyph::doubleHorizontal);
}
std::string g(std::uint8_t code) {
    return glyphText(code);
}

// The whole error status screen, as CP437 rows, with the two message lines.
std::vector<std::string> statusScreen(const std::string& first, const std::string& second) {
    // Index 0 is unused: with 26 rows, the screen's rows 1 to 25 can be used as indexes directly.
    std::vector<std::string> rows(26, std::string(80, ' '));
    auto put = [&](int r, int column, const std::string& text) {
        // Columns count from 1, string offsets from 0. The size of the text serves as its width on
        // screen, which holds only while each frame character is a single CP437 byte.
        rows[r].replace(static_cast<std::size_t>(column - 1), text.size(), text);
    };
    put(2, 19, g(glyph::doubleTopLeft) + line(40) + g(glyph::doubleTopRight));
    // The parts add up to columns 5 to 74: a corner, 13 lines, a tee at 19, the 40-character
    // title, a tee at 60, 13 lines and a corner. The tees thus join the title box drawn in rows 2
    // and 4.
    put(3, 5,
        g(glyph::doubleTopLeft) + line(13) + g(glyph::doubleTeeLeft) +
            "     The Scholarkeep - Error Status     " + g(glyph::doubleTeeRight) + line(13) +
            g(glyph::doubleTopRight));
    put(4, 5, g(glyph::doubleVertical));
    put(4, 19, g(glyph::doubleBottomLeft) + line(40) + g(glyph::doubleBottomRight));
    put(4, 74, g(glyph::doubleVertical));
    for (int r = 5; r <= 12; ++r) {
        put(r, 5, g(glyph::doubleVertical));
        put(r, 74, g(glyph::doubleVertical));
    }
    put(13, 5, g(glyph::doubleBottomLeft) + line(68) + g(glyph::doubleBottomRight));
    // A message starts at column 11 and has 63 columns before it would overwrite the right edge at
    // 74.
    put(7, 11, first);
    put(8, 11, second);
    put(11, 20, pressAnyKey);
    return rows;
}

void expectStatusScreen(const Screen& s, const std::string& first, const std::string& second) {
    // A wrong width ends this helper before 25 rows of mismatches are printed. It leaves only the
    // helper, so the calling test carries on.
    ASSERT_EQ(s.width(), 80) << s.dump();
    const std::vector<std::string> expected = statusScreen(first, second);
    // Compares complete rows, blank ones included, so remains of the interrupted screen fail the
    // test as well.
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(s.rowBytes(r), expected[r]) << "row " << r << "\n" << s.dump();
}

bool showsMenu(const Screen& s) {
    return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
}

// The full sequence expected from one recovery, compared in order, including the middle entry with
// 0.
const std::vector<ToneRecord> threeBeeps{{1000, 2}, {0, 2}, {1000, 2}};

// The table of messages, one row each, raised inside a small flow of the test's own that holds
// a file open, with the scratch file TEMPA in the data directory.
struct RecoveryCase {
    int code;
    // Becomes shell.editingFlow. It decides the outcome for code 53: the wrong disk message
    // outside an editing flow, the full disk message inside one. Code 61 gives the full disk
    // message either way.
    bool editing;
    // Its drive appears in the write protection message, and the scratch file is looked for there.
    const char* dataPath;
    std::string first, second;
    RecoveryExit exit;
    // Tested one way only: true demands that no file is open while the screen waits for its key,
    // false asserts nothing.
    bool closesFiles;
    // Tested both ways: false demands that TEMPA is still there afterwards.
    bool removesScratchFile;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to describe a failing
// case. It reads the first character of the path, so dataPath must not be empty.
void PrintTo(const RecoveryCase& c, std::ostream* os) {
    *os << "error " << c.code << (c.editing ? " while editing" : "") << " on drive "
        << c.dataPath[0];
}

class ErrorRecoveryTableTest : public FlowTest,
                               public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(ErrorRecoveryTableTest, ShowsItsMessageAndTellsWhereToGoOn) {
    const RecoveryCase& c = GetParam();
    // Points drive D at a directory that does not exist, which makes it the drive that is not
    // ready. TEMPA is written to C in every case, so the D case expects it to survive.
    settings_.drives['D'] = root() / "no-disk";
    writeFile(driveC() / "TEMPA", "scratch");
    // Set inside the check, so that a recovery which never waits for a key cannot pass unseen.
    bool keyAwaited = false;
    backend_
        .check([&](const Screen& s) {
            keyAwaited = true;
            expectStatusScreen(s, c.first, c.second);
            EXPECT_TRUE(app().shell.startedFlag);  // cleared only once the key is in
            if (c.closesFiles) {
                EXPECT_EQ(app().files.openCount(), 0);
            }
        })
        .key(keys::enter);
    // Stays empty if no DeviceError arrives; the ASSERT on it then stops the test before it is
    // dereferenced.
    std::optional<RecoveryExit> exit;
    runFlow([&](App& a) {
        a.shell.dataPath = c.dataPath;
        a.shell.startedFlag = true;
        a.shell.editingFlow = c.editing;
        // Declared outside the try block so that the file is still open when the handler calls
        // centralRecovery. Inside the block, unwinding would destroy it first and the open count
        // would prove nothing.
        TextFile work(a.files, "C:\\WORK.TXT", TextMode::write);
        try {
            // Armed after the file has been opened, so the fault hits the write and not the
            // opening.
            a.files.failOperation(1, c.code);
            work.writeRecord({std::string("line")});
        } catch (const DeviceError& error) {
            exit = centralRecovery(a, error.code);
        }
    });
    EXPECT_TRUE(keyAwaited);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(*exit, c.exit);
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(fs::exists(driveC() / "TEMPA"), !c.removesScratchFile);
    // Only the write protection error clears the flag, because it alone sends the program through
    // its start-up again.
    EXPECT_EQ(app().shell.startedFlag, c.code != errc::permissionDenied);
    EXPECT_EQ(backend_.tones(), threeBeeps);
}

INSTANTIATE_TEST_SUITE_P(
    ErrorRecovery, ErrorRecoveryTableTest,
    ::testing::Values(
        RecoveryCase{53, false, "C:\\", wrongDiskLine,
                     "the disk.                           Error 53 ", RecoveryExit::driveDirectory,
                     true, false},
        RecoveryCase{53, true, "C:\\", diskFullLine1, diskFullLine2, RecoveryExit::mainMenu, true,
                     true},
        RecoveryCase{61, false, "C:\\", diskFullLine1, diskFullLine2, RecoveryExit::mainMenu, true,
                     true},
        RecoveryCase{61, true, "C:\\", diskFullLine1, diskFullLine2, RecoveryExit::mainMenu, true,
                     true},
        // The scratch file cannot even be looked for on a drive that is not ready: no matter.
        RecoveryCase{61, true, "D:\\", diskFullLine1, diskFullLine2, RecoveryExit::mainMenu, true,
                     false},
        RecoveryCase{71, true, "C:\\", unexpectedLine, "report Error # 71  to 555-0100.",
                     RecoveryExit::mainMenu, false, false},
        RecoveryCase{57, false, "C:\\", unexpectedLine, "report Error # 57  to 555-0100.",
                     RecoveryExit::mainMenu, false, false},
        RecoveryCase{70, true, "A:\\TESTS\\", "The Disk located in Disk Drive >A:\\",
                     writeProtectLine, RecoveryExit::mainMenu, true, false},
        RecoveryCase{70, false, "C:\\", "The Disk located in Disk Drive >C:\\", writeProtectLine,
                     RecoveryExit::mainMenu, true, false}));

class ErrorRecoveryTest : public FlowTest {
protected:
    // A first start without a directory: the title, the colour question; the fault strikes at
    // the first file operation after N, the writing of the colour file.
    void answerNoWithFault(int code) {
        settings_.commandLine = "";
        // The fault is armed while the title waits for its key; armed earlier, it would hit
        // whichever file operation start-up performs first. The code is captured by value because
        // the step runs after this function has returned.
        backend_.check([](const Screen& s) { EXPECT_EQ(s.width(), 40); }).then([this, code] {
            app().files.failOperation(1, code);
        });
        backend_.key("n");
    }
    // From the menu to the colour screen, with the fault at its F.
    void finishColoursWithFault(int code) {
        // Armed after C has opened the colour screen, so the operation that fails is the one F
        // sets off.
        backend_.key("C").then([this, code] { app().files.failOperation(1, code); }).key("F");
    }
};

TEST_F(ErrorRecoveryTest, UnexpectedErrorOnTheFortyColumnTitleShowsInEightyAndGoesToTheMenu) {
    answerNoWithFault(errc::deviceIoError);
    backend_
        .check([](const Screen& s) {
            // The title was 40 columns wide and the helper insists on 80, so the recovery must
            // have changed the width before drawing.
            expectStatusScreen(s, unexpectedLine, "report Error # 57  to 555-0100.");
        })
        .key("x")
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_EQ(backend_.tones(), threeBeeps);
    EXPECT_FALSE(fs::exists(cwd() / "ZEB.CRT"));
    // The fault struck before a drive was chosen, and going on at the menu does not choose one.
    EXPECT_EQ(app().shell.dataPath, "");
}

TEST_F(ErrorRecoveryTest, MissingFileOutsideAnEditingFlowGoesOnAtTheDriveAndDirectoryScreen) {
    answerNoWithFault(errc::fileNotFound);
    backend_
        .check([](const Screen& s) {
            expectStatusScreen(s, wrongDiskLine, "the disk.                           Error 53 ");
        })
        .key(keys::esc)
        .check([](const Screen& s) {
            // Any key leaves the status screen, here Esc. The n that follows answers this screen
            // and brings up the menu.
            EXPECT_EQ(s.rowBytes(4).substr(23, 29), "C H A N G E   DRIVE/DIRECTORY") << s.dump();
        })
        .key("n")
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(ErrorRecoveryTest, FullDiskRemovesTheScratchFileAndGoesToTheMenu) {
    writeFile(driveC() / "TEMPA", "scratch");
    // A neighbour in the same directory, to show that recovery deletes the scratch file and leaves
    // the test databases alone.
    writeFile(driveC() / "TEST.001", "kept");
    finishColoursWithFault(errc::diskFull);
    backend_.check([](const Screen& s) { expectStatusScreen(s, diskFullLine1, diskFullLine2); })
        .key(" ")
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_FALSE(fs::exists(driveC() / "TEMPA"));
    EXPECT_EQ(fileBytes(driveC() / "TEST.001"), "kept");
    EXPECT_FALSE(fs::exists(cwd() / "ZEB.CRT"));
}

TEST_F(ErrorRecoveryTest, WriteProtectedDiskStartsUpAgainWithTheDriveChosenAfresh) {
    finishColoursWithFault(errc::permissionDenied);
    backend_
        .check([](const Screen& s) {
            expectStatusScreen(s, "The Disk located in Disk Drive >C:\\", writeProtectLine);
        })
        .key("x")
        // The colour file is still missing, so the title comes with the colour question.
        .check([](const Screen& s) {
            EXPECT_EQ(s.rowBytes(5).substr(5, 29), " S c h o l a r k e e p   PLUS") << s.dump();
            EXPECT_EQ(s.rowText(24).substr(3, 35), "Do You have a Color Monitor? [Y/N] ");
        })
        .key("n")
        .key("a")
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    // Recovery had cleared the flag, so finding it true shows that the second start-up ran to its
    // end.
    EXPECT_TRUE(app().shell.startedFlag);
    // The status screen still named drive C; the answer given in the second start-up has replaced
    // it.
    EXPECT_EQ(app().shell.dataPath, "A:\\");
    // The fault applied to one operation only, so the colour file that could not be written the
    // first time is written now.
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15 " + std::string(10, ' ') + " 0 \r\n");
}

}  // namespace
}  // namespace sk::test
