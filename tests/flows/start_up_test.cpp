// Start-up through the scripted console: the command-line directory and its probe, the colour
// file, the title with the colour and drive questions, a drive that is not ready, the catalogue
// and score counter of a new drive, and the attract screen of an idle menu.

#include "shell/start_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "console/console.h"
#include "console/program_exit.h"
#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

const ToneRecord wrongKey{1000, 2};

bool showsMenu(const Screen& s) {
    return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
}

// Text of a row from a column, n cells long (UTF-8).
std::string cellsOf(const Screen& s, int r, int column, int n) {
    return cp437ToUtf8(
        s.rowBytes(r).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(n)));
}

void expectDriveQuestion(const Screen& s) {
    EXPECT_EQ(cellsOf(s, 23, 4, 35), " What Drive Will Hold Your TEST    ") << s.dump();
    EXPECT_EQ(cellsOf(s, 24, 4, 35), " Data Base? (Please Enter A - Z)   ") << s.dump();
    EXPECT_FALSE(s.cursor().visible);
}

const std::string freshCatalogue = [] {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "\"NO DATA\",0\r\n";
    return text;
}();

TEST(StartUpCommandLine, DirectoryIsTakenAfterTheFirstSlash) {
    struct Case {
        const char* commandLine;
        const char* dataPath;
    };
    const Case cases[] = {
        {"/C:\\TESTS", "C:\\TESTS\\"},
        {"/c:\\tests\\", "C:\\TESTS\\"},
        {"/A:", "A:\\"},
        {"/  c:\\x  ", "C:\\X  \\"},  // the "\" goes on before the blanks are trimmed
        {"  /c:\\  ", "C:\\  \\"},
        {"-x /C:\\A/B", "C:\\A/B\\"},
        {"/", ""},
        {"", ""},
        {"C:\\TESTS", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataPathFromCommandLine(c.commandLine), c.dataPath) << c.commandLine;
}

class StartUpTest : public FlowTest {
protected:
    void writeColourFile(const std::string& bytes = " 15            0 \r\n") {
        writeFile(cwd() / "ZEB.CRT", bytes);
    }
    // The first start without a command-line directory, the colour file in place.
    void startWithoutDirectory() {
        settings_.commandLine = "";
        writeColourFile();
    }
};

TEST_F(StartUpTest, WritableCommandLineFolderGoesStraightToTheMenu) {
    fs::create_directories(driveC() / "Tests");
    settings_.commandLine = "/c:\\tests";
    backend_.check([](const Screen& s) {
        EXPECT_TRUE(showsMenu(s)) << s.dump();
        EXPECT_EQ(s.at(6, 10), (Cell{'A', 15, 0}));
    });
    runProgramToEnd();
    EXPECT_EQ(app().shell.dataPath, "C:\\TESTS\\");
    EXPECT_TRUE(app().shell.colourFileMissing);
    EXPECT_TRUE(app().shell.startedFlag);
    EXPECT_EQ(app().shell.versionText, "3.60");
    // The probe is gone and the missing score counter is made holding 0; beside the day's
    // backup of it nothing else was written anywhere.
    EXPECT_EQ(fileBytes(driveC() / "Tests" / "SCORE.CNT"), "0\r\n");
    EXPECT_EQ(app().shell.scoreCount, 0.0f);
    for (const auto& entry : fs::directory_iterator(driveC() / "Tests")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "SCORE.CNT" || name == "BACKUP") << name;
    }
    EXPECT_FALSE(fs::exists(cwd() / "ZEB.CRT"));
    EXPECT_TRUE(backend_.tones().empty());
}

// A folder without a catalogue yet is a data folder once the program takes it: a printer
// whose file is one of its own ends the run there, before the catalogue is made.
TEST_F(StartUpTest, APrinterFileAmongTheFoldersOwnEndsTheRunBeforeAnythingIsWritten) {
    const fs::path history = driveC() / "Reviews.db-wal";
    settings_.printer.destination = history.string();
    std::optional<ProgramExit> ended;
    try {
        runProgram(app());
    } catch (const ProgramExit& exit) {
        ended = exit;
    } catch (const ScriptEnded&) {
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 2);
    EXPECT_EQ(ended->message, "the printer file " + history.string() +
                                  " is one of a data folder's own files; print jobs never go "
                                  "there. Choose another with --printer or SCHOLARKEEP_PRINTER. "
                                  "Nothing in C:\\ was changed.");
    EXPECT_TRUE(fs::is_empty(driveC()));
}

TEST_F(StartUpTest, ColourFileIsReadAsTwoNumbers) {
    struct Case {
        const char* bytes;
        int text, background;
        bool missing;
    };
    const Case cases[] = {
        {" 14            3 \r\n", 14, 3, false},
        {"2,7\r\n", 2, 7, false},
        {"  0\r\n\r\n 4 \r\n", 0, 4, false},
        {" 14 \r\n", 14, 0, true},  // the text colour read before the failure stays
        {"", 15, 0, true},
        {"99 3\r\n", 15, 0, true},
        {" 2 , 20\r\n", 2, 0, true},
        // Damage: text or binary junk, or text in the colour of its background.
        {"junk\r\n", 15, 0, true},
        {"\x01\x9C\xFF\x00\x7F", 15, 0, true},
        {" 14 junk\r\n", 14, 0, true},
        {"7x 1\r\n", 15, 0, true},
        {" 7 7\r\n", 15, 0, true},
        {" 0 0\r\n", 15, 0, true},
        {" 9 1\r\n", 9, 1, false},
    };
    for (const Case& c : cases) {
        writeColourFile(c.bytes);
        App& a = app();
        a.shell.textColour = -1;
        a.shell.backgroundColour = -1;
        a.shell.colourFileMissing = !c.missing;
        runFlow([](App& app) { startUp(app, StartUpFrom::commandLine); });
        EXPECT_EQ(a.shell.textColour, c.text) << c.bytes;
        EXPECT_EQ(a.shell.backgroundColour, c.background) << c.bytes;
        EXPECT_EQ(a.shell.colourFileMissing, c.missing) << c.bytes;
        EXPECT_EQ(a.files.openCount(), 0);
    }
}

TEST_F(StartUpTest, MenuShowsTheColoursOfTheColourFile) {
    writeColourFile(" 14            3 \r\n");
    backend_.check([](const Screen& s) { EXPECT_EQ(s.at(6, 10), (Cell{'A', 14, 3})); });
    runProgramToEnd();
    EXPECT_FALSE(app().shell.colourFileMissing);
}

// Command lines that give no usable directory, and probes that fail at their open, close or
// delete: all lead to the title and the drive question, without a word about the path.
struct NoDirectoryCase {
    const char* commandLine;
    int failingOperation;  // 0: none
};

void PrintTo(const NoDirectoryCase& c, std::ostream* os) {
    // Backslashes would upset the test runner's listing of the cases.
    std::string line = c.commandLine;
    std::replace(line.begin(), line.end(), '\\', '/');
    *os << "command line '" << line << "', failing operation " << c.failingOperation;
}

class StartUpNoDirectoryTest : public StartUpTest,
                               public ::testing::WithParamInterface<NoDirectoryCase> {};

TEST_P(StartUpNoDirectoryTest, LeadsToTheTitleAndTheDriveQuestion) {
    writeColourFile();
    settings_.commandLine = GetParam().commandLine;
    if (GetParam().failingOperation > 0) app().files.failOperation(GetParam().failingOperation, 70);
    backend_.check([](const Screen& s) {
        EXPECT_EQ(s.width(), 40);
        EXPECT_EQ(cellsOf(s, 5, 6, 29), " S c h o l a r k e e p   PLUS") << s.dump();
        expectDriveQuestion(s);
    });
    runProgramToEnd();
    EXPECT_EQ(app().shell.dataPath, "");
    EXPECT_TRUE(backend_.tones().empty());
}

INSTANTIATE_TEST_SUITE_P(StartUp, StartUpNoDirectoryTest,
                         ::testing::Values(NoDirectoryCase{"/C:\\NOSUCH", 0},
                                           NoDirectoryCase{"/", 0},
                                           NoDirectoryCase{"scholarkeep /", 0},
                                           NoDirectoryCase{"", 0}, NoDirectoryCase{"/C:\\", 1},
                                           NoDirectoryCase{"/C:\\", 2},
                                           NoDirectoryCase{"/C:\\", 3}));

TEST_F(StartUpTest, TitleUsesEightyColumnsWhereFortyAreRefused) {
    startWithoutDirectory();
    backend_.setSupportsWidth40(false);
    backend_.check([](const Screen& s) {
        EXPECT_EQ(s.width(), 80);
        EXPECT_EQ(cellsOf(s, 5, 6, 29), " S c h o l a r k e e p   PLUS") << s.dump();
        expectDriveQuestion(s);
    });
    runProgramToEnd();
}

TEST_F(StartUpTest, NoToTheColourQuestionSavesWhiteOnBlackBeforeTheDriveQuestion) {
    settings_.commandLine = "";
    backend_
        .check([](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 24, 4, 35), "Do You have a Color Monitor? [Y/N] ") << s.dump();
            EXPECT_EQ(cellsOf(s, 5, 6, 29), " S c h o l a r k e e p   PLUS");
            EXPECT_FALSE(s.cursor().visible);
        })
        .key("x")
        .key("n")
        .check(expectDriveQuestion);
    runProgramToEnd();
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15 " + std::string(10, ' ') + " 0 \r\n");
    EXPECT_EQ(backend_.tones(), std::vector<ToneRecord>{wrongKey});
}

TEST_F(StartUpTest, YesThenFinishedSavesTheColoursAndAsksForTheDrive) {
    settings_.commandLine = "";
    backend_.key("Y")
        .check([](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 24, 4, 35), "<T>ext   <B>ackground   <F>inished ") << s.dump();
            EXPECT_EQ(s.at(5, 7).fg, 15);
            EXPECT_EQ(s.at(5, 7).bg, 1);
        })
        .key("f")
        .check(expectDriveQuestion);
    runProgramToEnd();
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15 " + std::string(10, ' ') + " 1 \r\n");
}

TEST_F(StartUpTest, YesThenEscGoesToTheMenuWithoutADrive) {
    settings_.commandLine = "";
    bool colourFileWritten = true;
    backend_.key("y")
        .key(keys::esc)
        .check([&](const Screen& s) {
            EXPECT_TRUE(showsMenu(s)) << s.dump();
            EXPECT_EQ(s.at(6, 10), (Cell{'A', 15, 1}));
            colourFileWritten = fs::exists(cwd() / "ZEB.CRT");
            EXPECT_EQ(app().shell.dataPath, "");
        })
        // Still no drive: F on the colour screen from the menu leads to the drive question.
        .key("c")
        .key("F")
        .check(expectDriveQuestion)
        .key("a")
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_FALSE(colourFileWritten);
    EXPECT_EQ(app().shell.dataPath, "A:\\");
}

TEST_F(StartUpTest, NamedPipesInPlaceOfTheDataFilesNeverBlock) {
    // A pipe as ZEB.CRT is an unreadable colour file; saving the colours puts a file in its
    // place. A pipe as SUBJECT.DAT is a drive that cannot be read, asked for again.
    settings_.commandLine = "";
    ASSERT_EQ(mkfifo((cwd() / "ZEB.CRT").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo((driveC() / "SUBJECT.DAT").c_str(), 0666), 0);
    backend_
        .check([](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 24, 4, 35), "Do You have a Color Monitor? [Y/N] ") << s.dump();
        })
        .key("n")
        .check(expectDriveQuestion)
        .key("c")
        .check([](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 23, 4, 33), " Sorry... Drive 'C' isn't ready..") << s.dump();
        })
        .key(" ")
        .check(expectDriveQuestion);
    EXPECT_FALSE(runProgramToEnd());
    EXPECT_TRUE(fs::is_regular_file(cwd() / "ZEB.CRT"));
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15 " + std::string(10, ' ') + " 0 \r\n");
    EXPECT_TRUE(fs::is_fifo(driveC() / "SUBJECT.DAT"));
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(StartUpTest, EscAtTheFirstDriveQuestionEndsTheProgram) {
    startWithoutDirectory();
    backend_.key(keys::esc);
    EXPECT_TRUE(runProgramToEnd());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), std::string(screen().width(), ' '));
    EXPECT_EQ(screen().at(12, 20), (Cell{' ', 15, 0}));
    EXPECT_TRUE(backend_.tones().empty());
    EXPECT_TRUE(fs::is_empty(driveC()));
}

TEST_F(StartUpTest, DriveQuestionRefusesOtherKeysAndFoldsLetters) {
    startWithoutDirectory();
    writeFile(driveC() / "SCORE.CNT", "7\r\n");
    backend_.key("1")
        .key(keys::enter)
        .key(keys::up)
        .key(keys::altD)
        .key("c")
        .check([](const Screen& s) {
            EXPECT_EQ(s.width(), 80);
            EXPECT_EQ(cellsOf(s, 4, 24, 30), "C H A N G E   DRIVE/DIRECTORY ") << s.dump();
        });
    runProgramToEnd();
    EXPECT_EQ(backend_.tones(), std::vector<ToneRecord>(4, wrongKey));
    EXPECT_EQ(app().shell.dataPath, "C:\\");
    EXPECT_EQ(fileBytes(driveC() / "SUBJECT.DAT"), freshCatalogue);
    EXPECT_EQ(app().shell.scoreCount, 7);
}

TEST_F(StartUpTest, DriveAGoesStraightToTheMenu) {
    startWithoutDirectory();
    backend_.key("a").check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_EQ(app().shell.dataPath, "A:\\");
    EXPECT_EQ(fileBytes(settings_.dataHome / "A" / "SUBJECT.DAT"), freshCatalogue);
    EXPECT_EQ(fileBytes(settings_.dataHome / "A" / "SCORE.CNT"), "0\r\n");
}

TEST_F(StartUpTest, ExistingCatalogueIsKeptAndAMissingScoreCounterSkipsTheDirectoryScreen) {
    startWithoutDirectory();
    writeCatalogue({{"Biology", 12}, {"NO DATA", 0}});
    backend_.key("C").check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_EQ(fileBytes(driveC() / "SUBJECT.DAT"), "\"Biology\",12\r\n\"NO DATA\",0\r\n");
    EXPECT_EQ(fileBytes(driveC() / "SCORE.CNT"), "0\r\n");
    EXPECT_EQ(app().shell.scoreCount, 0);
}

TEST_F(StartUpTest, DriveNotReadyIsAskedAgainAndAGoodLetterAlwaysWorks) {
    startWithoutDirectory();
    settings_.drives['D'] = root() / "no-disk";
    // More failures than there are file numbers: nothing may be left open by a failed read.
    for (int attempt = 0; attempt < 5; ++attempt) {
        backend_.key(attempt % 2 ? "D" : "d")
            .check([](const Screen& s) {
                EXPECT_EQ(cellsOf(s, 23, 4, 33), " Sorry... Drive 'D' isn't ready..") << s.dump();
                EXPECT_EQ(cellsOf(s, 24, 4, 35), "   Press any Key to Continue...    ");
            })
            .key(keys::extended(59))  // F1: any key goes on
            .check(expectDriveQuestion);
    }
    // The failed drive is now the data path, so Esc no longer ends the run.
    backend_.key(keys::esc).key("a").check(
        [](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    EXPECT_FALSE(runProgramToEnd());
    EXPECT_EQ(backend_.tones(), std::vector<ToneRecord>{wrongKey});
    EXPECT_EQ(app().shell.dataPath, "A:\\");
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(StartUpTest, DriveThatBecomesReadyIsTakenOnTheNextTry) {
    startWithoutDirectory();
    const fs::path disk = root() / "disk-d";
    settings_.drives['D'] = disk;
    backend_.key("d")
        .key(" ")
        .then([&] { fs::create_directories(disk); })  // the disk goes in, the door is shut
        .key("d")
        .check([](const Screen& s) {
            EXPECT_EQ(s.width(), 80);
            EXPECT_TRUE(showsMenu(s)) << s.dump();  // the counter was made anew
        });
    runProgramToEnd();
    EXPECT_EQ(app().shell.dataPath, "D:\\");
    EXPECT_EQ(fileBytes(disk / "SUBJECT.DAT"), freshCatalogue);
    EXPECT_EQ(fileBytes(disk / "SCORE.CNT"), "0\r\n");
}

TEST_F(StartUpTest, AttractScreenFollowsOneHundredTwentySecondsAfterTheMenuDespiteWrongKeys) {
    backend_.wait(60)
        .key("1")
        .key(keys::altG)
        .wait(59)
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); })
        .wait(2)
        .check([](const Screen& s) {
            EXPECT_FALSE(showsMenu(s)) << s.dump();
            EXPECT_EQ(cellsOf(s, 25, 10, 10), "12-22-2026") << s.dump();
            EXPECT_EQ(s.at(25, 10), (Cell{'1', 7, 0}));
        })
        .key("x")
        // A fresh menu with a new period of its own.
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); })
        .wait(119)
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); })
        .wait(2)
        .check([](const Screen& s) { EXPECT_FALSE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_EQ(backend_.tones(), std::vector<ToneRecord>(2, wrongKey));
}

// A change journal that cannot be carried through (here cut short inside a quote) is set
// aside at start-up and the error screen says so; a key later the folder is at work as usual,
// the leftovers of the killed program gone.
TEST_F(StartUpTest, AJournalSetAsideIsToldOnTheErrorScreenAndTheFolderStaysUsable) {
    writeFile(driveC() / "SUBJECT.DAT", "\"Biology\",2\r\n\"NO DATA\",0\r\n");
    writeFile(driveC() / "SCORE.CNT", "0\r\n");
    writeFile(driveC() / "CHANGE.JNL", "\"MARKS\",\"--\"\r\n\"RENAME\",\"TEST.003\",\"TES");
    writeFile(driveC() / "TEMPA", "left by a kill");
    writeFile(driveC() / ".SUBJECT.DAT.new-99-0", "left by a kill");
    backend_
        .check([](const Screen& s) {
            EXPECT_NE(s.rowText(3).find("Error Status"), std::string::npos) << s.dump();
            EXPECT_NE(s.rowText(8).find("CHANGE.BAD"), std::string::npos) << s.dump();
        })
        .key(" ")
        .check([](const Screen& s) {
            EXPECT_NE(s.rowText(3).find("M A I N     M E N U"), std::string::npos) << s.dump();
        });
    runProgramToEnd();
    EXPECT_FALSE(fs::exists(driveC() / "CHANGE.JNL"));
    EXPECT_TRUE(fs::exists(driveC() / "CHANGE.BAD"));
    EXPECT_FALSE(fs::exists(driveC() / "TEMPA"));
    EXPECT_FALSE(fs::exists(driveC() / ".SUBJECT.DAT.new-99-0"));
    EXPECT_EQ(fileBytes(driveC() / "SUBJECT.DAT"), "\"Biology\",2\r\n\"NO DATA\",0\r\n");
}

// Beside a journal set aside before, the next gets a name of its own, and the error screen
// gives that name.
TEST_F(StartUpTest, AJournalSetAsideBesideAnEarlierOneIsToldByItsOwnName) {
    writeFile(driveC() / "SUBJECT.DAT", "\"Biology\",2\r\n\"NO DATA\",0\r\n");
    writeFile(driveC() / "SCORE.CNT", "0\r\n");
    writeFile(driveC() / "CHANGE.BAD", "set aside before");
    writeFile(driveC() / "CHANGE.JNL", "\"MARKS\",\"--\"\r\n\"RENAME\",\"TES");
    backend_
        .check([](const Screen& s) {
            EXPECT_NE(s.rowText(8).find("its journal was kept as CHANGE.BAD-2, the disk"),
                      std::string::npos)
                << s.dump();
        })
        .key(" ")
        .check([](const Screen& s) {
            EXPECT_NE(s.rowText(3).find("M A I N     M E N U"), std::string::npos) << s.dump();
        });
    runProgramToEnd();
    EXPECT_FALSE(fs::exists(driveC() / "CHANGE.JNL"));
    EXPECT_EQ(fileBytes(driveC() / "CHANGE.BAD"), "set aside before");
    EXPECT_EQ(fileBytes(driveC() / "CHANGE.BAD-2"), "\"MARKS\",\"--\"\r\n\"RENAME\",\"TES");
}

}  // namespace
}  // namespace sk::test
