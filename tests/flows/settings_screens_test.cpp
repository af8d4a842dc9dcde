// The colour, date and time, and drive and directory screens through the scripted console:
// the colour cycling rules, the colour file, refused dates and times, the path repairs and
// the messages of the path entry.

#include "shell/settings_screens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

// Row 4 of the settings frame: the title from column 24 between the sides at 10 and 70.
std::string titleRow(const std::string& title) {
    // The side at column 10 and 13 blanks put the title at column 24. The inside is 59 cells wide,
    // so a title may have at most 46 characters.
    return "║" + std::string(13, ' ') + title + std::string(59 - 13 - title.size(), ' ') + "║";
}

// Row 3 is enough to recognise the menu, whatever colours it is drawn in.
bool showsMenu(const Screen& s) {
    return s.rowText(3).find("M A I N     M E N U") != std::string::npos;
}

// ---- Colour screen ----

class SettingsColourTest : public FlowTest {};

// `after` needs one pair for each character of `keys`, because the whole list is compared with
// what was seen.
struct CyclingCase {
    int text;
    int background;
    std::string keys;
    std::vector<std::pair<int, int>> after;  // text and background after each key
};

TEST_F(SettingsColourTest, TAndBCycleSkippingTheOtherColour) {
    // A step adds one, goes back to 0 past 15 for the text or past 7 for the background, and steps
    // again if it meets the other colour. From 3 on 2, B skips 3 and gives 4, T skips 4 and gives
    // 5, and B skips 5 and gives 6.
    const std::vector<CyclingCase> cases = {
        {15, 1, "BBBBBBB", {{15, 2}, {15, 3}, {15, 4}, {15, 5}, {15, 6}, {15, 7}, {15, 0}}},
        {0, 7, "B", {{0, 1}}},
        {14, 0, "TT", {{15, 0}, {1, 0}}},
        {7, 6, "b", {{7, 0}}},   // 7 is the text colour, 8 out of range
        {15, 0, "t", {{1, 0}}},  // past 15, and 0 is the background
        {5, 6, "T", {{7, 6}}},   // 6 is the background
        {3, 2, "BTB", {{3, 4}, {5, 4}, {5, 6}}},
    };
    for (const CyclingCase& test : cases) {
        SCOPED_TRACE("from " + std::to_string(test.text) + " on " +
                     std::to_string(test.background) + ", keys " + test.keys);
        ScriptedBackend& script = backend_;
        script.clearTones();
        std::vector<std::pair<int, int>> seen;
        std::vector<std::pair<int, int>> drawn;
        for (char k : test.keys) {
            // Each check runs after its key has been handled. It records the colours held by the
            // shell and those of a title cell, so a change that wasn't drawn shows up as a
            // difference.
            script.key(std::string(1, k)).check([&](const Screen& s) {
                seen.emplace_back(app().shell.textColour, app().shell.backgroundColour);
                drawn.emplace_back(s.at(5, 7).fg, s.at(5, 7).bg);
            });
        }
        // The keys are only queued so far; the starting colours have to be in place before runFlow
        // plays them.
        app().shell.textColour = test.text;
        app().shell.backgroundColour = test.background;
        runFlow(runColourScreen);
        EXPECT_EQ(seen, test.after);
        // The title is drawn again in the new colours each time.
        EXPECT_EQ(drawn, test.after);
    }
    // F was not among the keys, so none of the cases may have saved the colours.
    EXPECT_FALSE(std::filesystem::exists(cwd() / "ZEB.CRT"));
}

TEST_F(SettingsColourTest, PromptOverTheTitleAndTheLongerToneForOtherKeys) {
    // A copy of the whole screen before the refused keys. Comparing it with the final screen shows
    // that they changed no character, colour or cursor.
    Screen before;
    backend_.check([&](const Screen& s) { before = s; })
        .key("X")
        .key(keys::enter)
        .key(keys::up)
        .key("5");
    app().shell.textColour = 15;
    app().shell.backgroundColour = 1;
    runFlow(runColourScreen);
    // This screen is 40 columns wide, so the row texts below are 40 characters each.
    EXPECT_EQ(before.width(), 40);
    EXPECT_EQ(before.rowText(24), "   <T>ext   <B>ackground   <F>inished " + std::string(2, ' '));
    std::string inside = "  S c h o l a r k e e p   PLUS";
    // 32 cells between the sides, with 3 blanks outside each side: 3 + 1 + 32 + 1 + 3 = 40.
    inside.resize(32, ' ');
    EXPECT_EQ(before.rowText(5), "   ║" + inside + "║   ");
    EXPECT_FALSE(before.cursor().visible);
    EXPECT_EQ(screen(), before);
    // One tone for each of the four keys, Enter included, since it is no answer here. The length
    // is 3, against 2 on the subject and drive screens.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>(4, ToneRecord{1000, 3})));
    EXPECT_EQ(app().shell.textColour, 15);
    EXPECT_EQ(app().shell.backgroundColour, 1);
}

TEST_F(SettingsColourTest, FinishedWritesTheColourFileByteForByte) {
    // An older file is there first, so the exact match below shows that saving replaces it and
    // doesn't append.
    writeFile(cwd() / "ZEB.CRT", " 4             2 \r\n");
    backend_.key("f");
    app().shell.textColour = 15;
    app().shell.backgroundColour = 0;
    EXPECT_EQ(runColourScreen(app()), ColourExit::finished);
    // Each number has a blank on both sides, and the second field begins at column 15, after 4 +
    // 10 characters. The text colour comes first.
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15 " + std::string(10, ' ') + " 0 \r\n");

    app().shell.backgroundColour = 1;
    saveColourFile(app());
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15 " + std::string(10, ' ') + " 1 \r\n");
    // Both saves must have closed the file.
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(SettingsColourTest, FinishedFromTheMenuSavesAndShowsTheMenuInTheNewColours) {
    // C opens the screen, B takes the background from 0 to 1, and F saves and returns. The width
    // of 80 shows that the menu has left the 40 columns of the colour screen.
    backend_.key("C").key("B").key("F").check([](const Screen& s) {
        EXPECT_TRUE(showsMenu(s)) << s.dump();
        EXPECT_EQ(s.at(6, 10), (Cell{'A', 15, 1}));
        EXPECT_EQ(s.width(), 80);
    });
    runProgramToEnd();
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15 " + std::string(10, ' ') + " 1 \r\n");
}

TEST_F(SettingsColourTest, EscKeepsTheColoursForThisRunWithoutSaving) {
    // The file already holds the starting colours. It must keep these bytes although the shell
    // goes on with 1 on 2.
    writeFile(cwd() / "ZEB.CRT", " 15           0 \r\n");
    backend_.key("c").key("T").key("B").key(keys::esc).check([](const Screen& s) {
        EXPECT_TRUE(showsMenu(s)) << s.dump();
        // From 15 on 0: T gives 1 (0 is the background), B then 2 (1 is the text).
        EXPECT_EQ(s.at(6, 10), (Cell{'A', 1, 2}));
    });
    runProgramToEnd();
    EXPECT_EQ(fileBytes(cwd() / "ZEB.CRT"), " 15           0 \r\n");
    EXPECT_EQ(app().shell.textColour, 1);
    EXPECT_EQ(app().shell.backgroundColour, 2);
}

TEST_F(SettingsColourTest, EscReturnsEscaped) {
    backend_.key(keys::esc);
    EXPECT_EQ(runColourScreen(app()), ColourExit::escaped);
    EXPECT_FALSE(std::filesystem::exists(cwd() / "ZEB.CRT"));
}

TEST_F(SettingsColourTest, AColourFileThatCannotBeWrittenReachesTheCaller) {
    backend_.key("F");
    // The arranged failure carries code 70, which must reach the caller unchanged in the
    // DeviceError. The count of open files is checked afterwards because an error during the save
    // must not leave the file open.
    app().files.failOperation(1, 70);
    try {
        runColourScreen(app());
        FAIL() << "no error";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.code, 70);
    }
    EXPECT_EQ(app().files.openCount(), 0);
}

// ---- Date and time screen ----

class SettingsDateTimeTest : public FlowTest {};

TEST_F(SettingsDateTimeTest, FrameAndEmptyEntriesThatChangeNothing) {
    Screen asked;
    Screen done;
    // Two screens are kept: one at the date prompt and one after two empty entries, while the
    // screen waits for its last key.
    backend_.check([&](const Screen& s) { asked = s; })
        .key(keys::enter)
        .key(keys::enter)
        .check([&](const Screen& s) { done = s; })
        .key("x");
    EXPECT_NO_THROW(runDateTimeScreen(app()));
    EXPECT_TRUE(backend_.scriptDone());

    const std::string inside = "║" + std::string(59, ' ') + "║";
    EXPECT_EQ(asked.rowText(3).substr(0, 9), std::string(9, ' '));
    // rowBytes has one byte per cell, so substr(9, 61) is exactly columns 10 to 70. In UTF-8 the
    // frame characters take three bytes and the offsets would shift, so the text is converted only
    // after the cut.
    EXPECT_EQ(cp437ToUtf8(asked.rowBytes(3).substr(9, 61)), "╔" + repeat("═", 59) + "╗");
    EXPECT_EQ(cp437ToUtf8(asked.rowBytes(4).substr(9, 61)),
              titleRow("D A T E / T I M E    U P D A T E"));
    EXPECT_EQ(cp437ToUtf8(asked.rowBytes(5).substr(9, 61)), "╟" + repeat("─", 59) + "╢");
    EXPECT_EQ(cp437ToUtf8(asked.rowBytes(6).substr(9, 61)), inside);
    EXPECT_EQ(cp437ToUtf8(asked.rowBytes(21).substr(9, 61)), "╚" + repeat("═", 59) + "╝");
    EXPECT_EQ(asked.rowBytes(8).substr(19, 27), "Current Date is: 12-22-2026");
    EXPECT_EQ(asked.rowBytes(9).substr(19, 35), "Please Enter New Date (mm-dd-yy):  ");
    // The prompt is 34 characters from column 20, so the entry, and with it the cursor, begins at
    // column 54.
    EXPECT_EQ(asked.cursor().row, 9);
    EXPECT_EQ(asked.cursor().column, 54);

    EXPECT_EQ(done.rowBytes(11).substr(24, 28), "Your New Date is: 12-22-2026");
    EXPECT_EQ(done.rowBytes(14).substr(19, 25), "Current Time is: 09:00:00");
    EXPECT_EQ(done.rowBytes(15).substr(19, 34), "Please Enter New Time (hh:mm:ss): ");
    EXPECT_EQ(done.rowBytes(17).substr(24, 26), "Your New Time is: 09:00:00");
    EXPECT_EQ(done.rowBytes(19).substr(24, 30), "Press Any Key to Continue.....");
    EXPECT_EQ(app().console.dateText(), "12-22-2026");
    // Only hours and minutes are compared, because the clock keeps running and the seconds may
    // have moved on.
    EXPECT_EQ(app().console.timeText().substr(0, 5), "09:00");
}

// The script gives a bad date, a good date, a bad time and a good time. The year 27 is taken as
// 2027, and "10:30" is accepted without seconds.
TEST_F(SettingsDateTimeTest, RefusedEntriesAskAgainAndGoodOnesSetTheClock) {
    std::string firstRunning;
    backend_.type("13-45-90")
        .key(keys::enter)
        .check([](const Screen& s) {
            // The whole screen again: no trace of the refused entry or of the later lines.
            EXPECT_EQ(s.rowBytes(9).substr(19, 50),
                      "Please Enter New Date (mm-dd-yy): " + std::string(16, ' '));
            // The inside of the frame, 59 cells, on the row where the new date would have been
            // confirmed.
            EXPECT_EQ(s.rowBytes(11).substr(10, 59), std::string(59, ' '));
        })
        .type("01-15-27")
        .key(keys::enter)
        .type("25:61:00")
        .key(keys::enter)
        .check([](const Screen& s) {
            // The time is asked again; the date lines stay.
            EXPECT_EQ(s.rowBytes(11).substr(24, 28), "Your New Date is: 01-15-2027");
            // 34 characters of prompt and 16 blank cells of entry reach column 69, the last one
            // inside the frame.
            EXPECT_EQ(s.rowBytes(15).substr(19, 50),
                      "Please Enter New Time (hh:mm:ss): " + std::string(16, ' '));
            EXPECT_EQ(s.cursor().row, 15);
            EXPECT_EQ(s.rowBytes(17).substr(24, 20), std::string(20, ' '));
        })
        .type("10:30")
        .key(keys::enter)
        .check([&](const Screen& s) { firstRunning = s.rowBytes(17).substr(24, 26); })
        .wait(5)
        .check([](const Screen& s) {
            // The new time runs on screen while the screen waits.
            EXPECT_EQ(s.rowBytes(17).substr(24, 25), "Your New Time is: 10:30:0");
            // Index 49 is the last digit of the seconds. Five seconds after 10:30:00 it must be at
            // least 5, which a clock frozen on screen would fail.
            EXPECT_GE(s.rowBytes(17)[49], '5');
        })
        .key(keys::esc);
    EXPECT_NO_THROW(runDateTimeScreen(app()));
    EXPECT_EQ(firstRunning.substr(0, 25), "Your New Time is: 10:30:0");
    // The same digit, read just after Enter: the new time starts from :00, with one second of
    // leeway.
    EXPECT_LE(firstRunning[25], '1');
    EXPECT_EQ(app().console.dateText(), "01-15-2027");
    EXPECT_EQ(app().console.timeText().substr(0, 7), "10:30:0");
    // On this screen a refused date or time only asks again; it sounds no tone.
    EXPECT_TRUE(backend_.tones().empty());
}

TEST_F(SettingsDateTimeTest, LongEntriesStopAtTheFrameAndARefusalBlanksThemWhole) {
    // The byte of "║" in code page 437, as rowBytes gives it.
    const std::string side = "\xBA";
    backend_.type(std::string(30, '1'))
        .check([&](const Screen& s) {
            // Of the 30 digits typed, 16 are shown, in columns 54 to 69. The side at column 70 and
            // the blanks beyond it must survive.
            EXPECT_EQ(s.rowBytes(9).substr(53, 16), std::string(16, '1'));
            EXPECT_EQ(s.rowBytes(9).substr(69, 1), side) << s.dump();
            EXPECT_EQ(s.rowBytes(9).substr(70), std::string(10, ' '));
        })
        .key(keys::enter)
        .key(keys::enter)  // the refused date asks again; no new date
        .type(std::string(30, '9'))
        .check([&](const Screen& s) {
            EXPECT_EQ(s.rowBytes(15).substr(53, 16), std::string(16, '9'));
            EXPECT_EQ(s.rowBytes(15).substr(69, 1), side) << s.dump();
        })
        .key(keys::enter)
        .check([&](const Screen& s) {
            // After the refusal all 16 cells are blank, so no digit of the long entry is left in
            // front of the side.
            EXPECT_EQ(s.rowBytes(15).substr(19, 50),
                      "Please Enter New Time (hh:mm:ss): " + std::string(16, ' '));
            EXPECT_EQ(s.rowBytes(15).substr(69, 1), side) << s.dump();
        })
        .key(keys::enter)
        .key("x");
    EXPECT_NO_THROW(runDateTimeScreen(app()));
    EXPECT_TRUE(backend_.scriptDone());
}

TEST_F(SettingsDateTimeTest, FromTheMenuAKeyBringsAFreshMenu) {
    // Single digits and a full year are accepted, and the menu shows the date padded as
    // 03-01-2027.
    backend_.key("b")
        .type("3-1-2027")
        .key(keys::enter)
        .key(keys::enter)
        .key(" ")
        .check([](const Screen& s) {
            EXPECT_TRUE(showsMenu(s)) << s.dump();
            EXPECT_EQ(s.rowBytes(3).substr(7, 10), "03-01-2027");
        });
    runProgramToEnd();
}

// ---- Drive and directory screen ----

class SettingsDriveDirectoryTest : public FlowTest {
protected:
    std::string freshCatalogue() {
        std::string text;
        // A new catalogue is twenty free lines, each ended by a carriage return and a line feed.
        for (int i = 0; i < 20; ++i) text += "\"NO DATA\",0\r\n";
        return text;
    }
};

TEST(SettingsPathRepair, EntriesBecomeDataDirectories) {
    // The first character must be a letter from A to Z in either case, otherwise there is no
    // result. The rest is put into capitals and given a colon, a backslash after it and one at the
    // end where they are missing. "CTESTS" thus gains all three, while in "C1TESTS" the digit
    // gives way to the colon. The 1 in "C:1" stays, as it follows the colon.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"C", "C:\\"},
        {"C:", "C:\\"},
        {"C:TESTS", "C:\\TESTS\\"},
        {"C;TESTS", "C:\\TESTS\\"},
        {"CTESTS", "C:\\TESTS\\"},
        {"5:\\X", std::nullopt},
        {"c:\\tests", "C:\\TESTS\\"},
        {"c", "C:\\"},
        {"d;", "D:\\"},  // two characters: the backslash first, then the colon
        {"A:\\", "A:\\"},
        {"C:\\TESTS\\", "C:\\TESTS\\"},
        {"C1TESTS", "C:\\TESTS\\"},  // a digit typed for the colon
        {"C TESTS", "C:\\TESTS\\"},
        {"CT", "C:\\T\\"},
        {"C:.\\X", "C:\\.\\X\\"},
        {"C:1", "C:\\1\\"},
        {"C\\TESTS", "C\\\\TESTS\\"},  // a backslash for the colon stays; one more follows it
        {"C_X", "C_\\X\\"},
        {":\\X", std::nullopt},
        {"\\TESTS", std::nullopt},
        {"1", std::nullopt},
        {"\x84:\\X", std::nullopt},  // a letter outside A to Z
    };
    for (const auto& [entry, expected] : cases)
        EXPECT_EQ(repairDrivePath(entry), expected) << entry;
}

TEST_F(SettingsDriveDirectoryTest, ScreenAndItsKeys) {
    Screen shown;
    // x and Esc are refused on this screen, so it stays up until N. The second visit shows that
    // Enter leaves in the same way.
    backend_.key("D")
        .check([&](const Screen& s) { shown = s; })
        .key("x")
        .key(keys::esc)
        .key("n")
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); })
        .key("d")
        .key(keys::enter)
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_EQ(cp437ToUtf8(shown.rowBytes(3).substr(9, 61)), "╔" + repeat("═", 59) + "╗");
    EXPECT_EQ(cp437ToUtf8(shown.rowBytes(4).substr(9, 61)),
              titleRow("C H A N G E   DRIVE/DIRECTORY"));
    EXPECT_EQ(cp437ToUtf8(shown.rowBytes(21).substr(9, 61)), "╚" + repeat("═", 59) + "╝");
    EXPECT_EQ(shown.rowBytes(8).substr(19, 31), "Your Current Drive and Path is:");
    // The blank after the backslash shows that the path ends there.
    EXPECT_EQ(shown.rowBytes(10).substr(19, 4), "C:\\ ");
    EXPECT_EQ(shown.rowBytes(12).substr(19, 33), "Do You Want to Select a New Drive");
    EXPECT_EQ(shown.rowBytes(13).substr(19, 32), "or Path Name?   <Y>es  or  <N>o ");
    EXPECT_FALSE(shown.cursor().visible);
    // One tone for x and one for Esc.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>(2, ToneRecord{1000, 2})));
    EXPECT_EQ(app().shell.dataPath, "C:\\");
}

TEST_F(SettingsDriveDirectoryTest, ANewFolderWithoutACatalogueGetsAFreshOne) {
    // The folder's name is in mixed case while the repaired path is in capitals. The fresh
    // catalogue must land in this folder, so the two are matched without regard to case.
    std::filesystem::create_directories(driveC() / "Tests");
    Screen entry;
    backend_.key("D")
        .key("y")
        .check([&](const Screen& s) { entry = s; })
        .type("c;tests")
        .key(keys::enter)
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_EQ(entry.rowBytes(15).substr(19, 34), "Enter Entire 'New Drive and Path'.");
    EXPECT_EQ(entry.rowBytes(17).substr(18, 3), " > ");
    EXPECT_TRUE(entry.cursor().visible);
    EXPECT_EQ(app().shell.dataPath, "C:\\TESTS\\");
    EXPECT_EQ(fileBytes(driveC() / "Tests" / "SUBJECT.DAT"), freshCatalogue());
    // A folder that merely lacks a catalogue is accepted without a tone.
    EXPECT_TRUE(backend_.tones().empty());
}

TEST_F(SettingsDriveDirectoryTest, AFolderWithACatalogueIsTakenWithItsScoreCounter) {
    std::filesystem::create_directories(driveC() / "BANKS");
    writeFile(driveC() / "BANKS" / "SUBJECT.DAT", "\"HISTORY\",12\r\n\"NO DATA\",0\r\n");
    writeFile(driveC() / "BANKS" / "SCORE.CNT", "7\r\n");
    backend_.key("D").key("Y").type("C:\\BANKS").key(keys::enter).check([](const Screen& s) {
        EXPECT_TRUE(showsMenu(s)) << s.dump();
    });
    runProgramToEnd();
    EXPECT_EQ(app().shell.dataPath, "C:\\BANKS\\");
    // The 7 comes from the counter file in the chosen folder, so the count belongs to the data
    // directory and changes with it.
    EXPECT_EQ(app().shell.scoreCount, 7.0f);
    EXPECT_EQ(fileBytes(driveC() / "BANKS" / "SUBJECT.DAT"), "\"HISTORY\",12\r\n\"NO DATA\",0\r\n");
}

TEST_F(SettingsDriveDirectoryTest, AMissingScoreCounterIsRecreated) {
    std::filesystem::create_directories(driveC() / "BANKS");
    writeFile(driveC() / "BANKS" / "SUBJECT.DAT", "\"HISTORY\",12\r\n\"NO DATA\",0\r\n");
    // Set to 5 so that the 0 afterwards is seen to come from the recreated counter and not from an
    // untouched field.
    app().shell.scoreCount = 5;
    backend_.key("Y").type("C:BANKS").key(keys::enter);
    EXPECT_NO_THROW(runDriveDirectoryScreen(app()));
    EXPECT_EQ(app().shell.scoreCount, 0.0f);
    EXPECT_TRUE(std::filesystem::exists(driveC() / "BANKS" / "SCORE.CNT"));
}

TEST_F(SettingsDriveDirectoryTest, ADriveThatIsNotReadyAsksAgainAndEnterKeepsThePath) {
    // D is mapped to a folder that doesn't exist, which makes the drive not ready. The setting has
    // to be made before the program runs.
    settings_.drives['D'] = root() / "missing";
    backend_.key("D")
        .key("Y")
        .type("d:\\x")
        .key(keys::enter)
        .check([](const Screen& s) {
            EXPECT_EQ(s.rowBytes(19).substr(19, 41), "Either the Drive/Path is invalid or there");
            EXPECT_EQ(s.rowBytes(20).substr(19, 41), "is no Test Data Base in the selected DIR.");
            // The entry row is blanked and the prompt is back.
            EXPECT_EQ(s.rowBytes(17).substr(18, 42), " >" + std::string(40, ' '));
            EXPECT_EQ(s.rowBytes(15).substr(19, 34), "Enter Entire 'New Drive and Path'.");
        })
        .key(keys::enter)
        .check([](const Screen& s) { EXPECT_TRUE(showsMenu(s)) << s.dump(); });
    runProgramToEnd();
    // The refused path was already stored when the message appeared, and the empty entry leaves it
    // there; the path isn't put back to C:\.
    EXPECT_EQ(app().shell.dataPath, "D:\\X\\");
    EXPECT_TRUE(backend_.tones().empty());
}

TEST_F(SettingsDriveDirectoryTest, AnInvalidDriveSoundsTheToneAndTheMessagesReplaceEachOther) {
    backend_.key("Y")
        .type("5:\\X")
        .key(keys::enter)
        .check([](const Screen& s) {
            EXPECT_EQ(s.rowBytes(19).substr(19, 42), "Drive indicated was invalid. Please select");
            // The second line is 36 characters and is padded to the 41 of the other message, so
            // that no end of that message can remain behind it.
            EXPECT_EQ(s.rowBytes(20).substr(19, 41), "A, B, or C for your Drive indicator.     ");
            EXPECT_EQ(s.rowBytes(17).substr(18, 42), " >" + std::string(40, ' '));
        })
        .type("C:\\NOWHERE")
        .key(keys::enter)
        .check([](const Screen& s) {
            // This line is one character shorter than the one it replaces. The blank in the last
            // cell shows that the "t" of "select" was overwritten.
            EXPECT_EQ(s.rowBytes(19).substr(19, 42), "Either the Drive/Path is invalid or there ");
            EXPECT_EQ(s.rowBytes(20).substr(19, 41), "is no Test Data Base in the selected DIR.");
        })
        .type("1")
        .key(keys::enter)
        .check([](const Screen& s) {
            EXPECT_EQ(s.rowBytes(19).substr(19, 42), "Drive indicated was invalid. Please select");
        })
        .key(keys::enter);
    app().shell.dataPath = "C:\\";
    EXPECT_NO_THROW(runDriveDirectoryScreen(app()));
    // Only the two entries without a valid drive letter, "5:\X" and "1", sound the tone; the
    // missing folder gives its message in silence.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>(2, ToneRecord{1000, 2})));
    // The invalid drive never reached dataPath; the missing folder did.
    EXPECT_EQ(app().shell.dataPath, "C:\\NOWHERE\\");
    // A folder that doesn't exist is refused and not created.
    EXPECT_FALSE(std::filesystem::exists(driveC() / "NOWHERE"));
}

TEST_F(SettingsDriveDirectoryTest, ALongPathStopsAtTheFrameAndARefusalBlanksItWhole) {
    const std::string side = "\xBA";
    backend_.key("Y")
        .type("C:\\" + std::string(60, 'X'))
        .check([&](const Screen& s) {
            // The entry has 49 cells, columns 21 to 69. Of the 63 characters typed, the drive and
            // 46 X fit.
            EXPECT_EQ(s.rowBytes(17).substr(20, 49), "C:\\" + std::string(46, 'X'));
            EXPECT_EQ(s.rowBytes(17).substr(69, 1), side) << s.dump();
        })
        .key(keys::enter)
        .check([&](const Screen& s) {
            EXPECT_EQ(s.rowBytes(19).substr(19, 42), "Either the Drive/Path is invalid or there ");
            // All 49 cells are blanked, up to the side, which stays in place.
            EXPECT_EQ(s.rowBytes(17).substr(18, 51), " >" + std::string(49, ' ')) << s.dump();
            EXPECT_EQ(s.rowBytes(17).substr(69, 1), side);
        })
        .key(keys::enter);
    app().shell.dataPath = "C:\\";
    EXPECT_NO_THROW(runDriveDirectoryScreen(app()));
    // The stored path holds just what fitted on the row, with the closing backslash added.
    EXPECT_EQ(app().shell.dataPath, "C:\\" + std::string(46, 'X') + "\\");
}

TEST_F(SettingsDriveDirectoryTest, TheCatalogueInMemoryIsEmptiedOnEntry) {
    // The arrays are indexed by slot, from 1. Setting the first and the twentieth name shows that
    // the whole range is emptied.
    app().catalogue.subjectNames[1] = "HISTORY";
    app().catalogue.questionCounts[1] = 12;
    app().catalogue.subjectNames[20] = "LAST";
    // N changes no path, so the emptying happens on entry, whatever the answer is.
    backend_.key("N");
    runDriveDirectoryScreen(app());
    EXPECT_EQ(app().catalogue.subjectNames[1], "");
    EXPECT_EQ(app().catalogue.questionCounts[1], 0);
    EXPECT_EQ(app().catalogue.subjectNames[20], "");
}

}  // namespace
}  // namespace sk::test
