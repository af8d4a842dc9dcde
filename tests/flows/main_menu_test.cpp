// The main menu through the scripted console: its screen cell for cell, the running clock,
// the keys it refuses, the command shell and quitting.

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/key_decoder.h"
#include "flows/flow_fixture.h"

namespace sk::test {
namespace {

// A row of the menu's inside: the two halves with their texts at columns 10 and 45.
std::string insideRow(const std::string& left, const std::string& right) {
    // Text starts after four blanks, which puts it at column 10 on the left and 45 on the right.
    // The padding counts bytes, so a text must be plain ASCII of at most 30 characters; a longer
    // one is cut at 34 with its indent.
    std::string l = "    " + left;
    l.resize(34, ' ');
    std::string r = "    " + right;
    r.resize(34, ' ');
    // The line-drawing characters are joined on after the padding because each takes several
    // bytes. In columns the row is 4 + 1 + 34 + 1 + 34 + 1 + 5 = 80.
    return "    ║" + l + "│" + r + "║     ";
}

class MainMenuTest : public FlowTest {};

TEST_F(MainMenuTest, MenuIsDrawnCellForCell) {
    backend_.check([](const Screen&) {});
    runProgramToEnd();
    // Must hold exactly 25 rows, as the loop below indexes it without a bounds check; screen row r
    // is entry r - 1.
    const std::vector<std::string> expected = {
        std::string(80, ' '),
        "    ╔" + repeat("═", 69) + "╗     ",
        "    ║  12-22-2026             M A I N     M E N U               09:00:00  ║     ",
        "    ╟" + repeat("─", 34) + "┬" + repeat("─", 34) + "╢     ",
        insideRow("", ""),
        insideRow("A. About Scholarkeep PLUS", "I. MERGE TWO Test Databases"),
        insideRow("", ""),
        insideRow("B. Change DATE/TIME", "J. Use PRINT Functions"),
        insideRow("", ""),
        insideRow("C. Change On-Screen COLORS", "K. Flash OVERVIEW"),
        insideRow("", ""),
        insideRow("D. Change DRIVE/DIRECTORY", "L. LEARN a Subject Area"),
        insideRow("", ""),
        insideRow("E. CREATE a New Subject Area", "M. Perfect MATCH"),
        insideRow("", ""),
        insideRow("F. ADD NEW Questions", "N. FLASH CARD Review"),
        insideRow("", ""),
        insideRow("G. MODIFY a Test Database", "O. Practice TESTING (Random)"),
        insideRow("", ""),
        insideRow("H. DELETE a Test Database", "P. Review Previous SCORES"),
        insideRow("", ""),
        "    ╟" + repeat("─", 34) + "┴" + repeat("─", 34) + "╢     ",
        "    ║" + std::string(26, ' ') + "Q. QUIT Program" + std::string(28, ' ') + "║     ",
        "    ╚" + repeat("═", 69) + "╝     ",
        std::string(80, ' '),
    };
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(row(r), expected[r - 1]) << "row " << r << "\n" << screen().dump();
    // The row comparison covers characters only, so the colours are checked on one cell, the "A"
    // of "A. About".
    EXPECT_EQ(screen().at(6, 10), (Cell{'A', 15, 0}));
    EXPECT_FALSE(screen().cursor().visible);
}

TEST_F(MainMenuTest, ClockIsRewrittenOnEveryPass) {
    std::string before;
    // The offset 66 counts bytes, not columns: the border ║ takes three bytes in UTF-8, so the
    // clock that starts at column 65 is found there. Waiting 65 seconds also makes the seconds
    // carry into the minute, from 09:00:00 to 09:01:05.
    backend_.check([&](const Screen& s) { before = s.rowText(3).substr(66, 8); })
        .wait(65)
        .check([](const Screen& s) { EXPECT_EQ(s.rowText(3).substr(66, 8), "09:01:05"); });
    runProgramToEnd();
    EXPECT_EQ(before, "09:00:00");
}

TEST_F(MainMenuTest, ClockChangesEverySecondWhileTheMenuSleepsBetweenThem) {
    // Each poll sleeps as long as the menu lets it: the clock still shows every second, and
    // the menu wakes about once a second to draw it, not more.
    backend_.setWholeSleeps(true);
    std::vector<std::string> clocks;
    int presentsBefore = 0;
    // Counted from inside the script, once the menu is up, so that whatever the start presented is
    // left out of the limit.
    backend_.check([&](const Screen&) { presentsBefore = backend_.presentCount(); });
    // This loop only queues the steps; the clocks are collected while the program runs, which is
    // why the vector is filled after runProgramToEnd.
    for (int second = 1; second <= 10; ++second)
        backend_.wait(1).check(
            [&](const Screen& s) { clocks.push_back(s.rowText(3).substr(66, 8)); });
    runProgramToEnd();
    std::vector<std::string> expected;
    for (int second = 1; second <= 10; ++second)
        expected.push_back("09:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second));
    EXPECT_EQ(clocks, expected);
    // Leaves room for two presents a second and one over, 21 in ten seconds; a menu that polled
    // and redrew more often would go past it.
    EXPECT_LE(backend_.presentCount() - presentsBefore, 2 * 10 + 1);
}

TEST_F(MainMenuTest, WrongKeysSoundTheWrongKeyToneAndChangeNothing) {
    Screen drawn;
    backend_.check([&](const Screen& s) { drawn = s; })
        .key("1")
        .key(keys::enter)
        .key(keys::up)
        .key(keys::altG)
        .key("R")
        .check([&](const Screen& s) { EXPECT_EQ(s, drawn); });
    runProgramToEnd();
    // Round brackets make five equal records, one for each refused key.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>(5, ToneRecord{1000, 2})));
}

TEST_F(MainMenuTest, APasteIsOneWrongKeyNeverTheKeysItHolds) {
    Screen drawn;
    // Taken key by key, this text would quit at its first Q or open the creation of a subject at
    // E.
    backend_.check([&](const Screen& s) { drawn = s; })
        .key(pasteKey("Q\nE biology\nQ"))
        .check([&](const Screen& s) { EXPECT_EQ(s, drawn); });
    runProgramToEnd();
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}}));
}

TEST_F(MainMenuTest, LowerCaseQQuitsWithTheScreenBlankInWhiteOnBlack) {
    settings_.commandLine = "/C:\\";
    backend_.key("q");
    EXPECT_TRUE(runProgramToEnd());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), std::string(80, ' '));
    EXPECT_EQ(screen().at(12, 40), (Cell{' ', 15, 0}));
    // The blank screen must have reached the backend, not just the program's own buffer.
    EXPECT_EQ(backend_.presented(), screen());
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(MainMenuTest, AltDHandsOverToTheShellAndReturnsToAFreshMenu) {
    std::vector<std::string> shellScreen;
    // The rows are copied while the shell runs, since the menu is drawn over them on return.
    backend_.onCommandShell([&] {
        for (int r = 1; r <= 4; ++r) shellScreen.push_back(backend_.presented().rowText(r));
    });
    backend_.key(keys::altD).check([](const Screen& s) {
        EXPECT_NE(s.rowText(3).find("M A I N     M E N U"), std::string::npos);
    });
    runProgramToEnd();
    EXPECT_EQ(backend_.shellRuns(), 1);
    ASSERT_EQ(shellScreen.size(), 4u);
    EXPECT_EQ(shellScreen[0].substr(0, 59),
              "Entering into the 'DOS' environment. Type EXIT to return to");
    EXPECT_EQ(shellScreen[1].substr(0, 16), "The Scholarkeep.");
    EXPECT_EQ(shellScreen[2], std::string(80, ' '));
    EXPECT_TRUE(backend_.tones().empty());
}

TEST_F(MainMenuTest, FreshEntryResetsWhatFlowsLeaveBehind) {
    backend_
        .then([this] {
            // The state is spoilt from within the script, while the menu is already waiting; only
            // the next entry, after the print menu, can then have reset it.
            App& a = app();
            // Each value differs from the one expected below, so a field that is not reset shows
            // up.
            a.flags = FlowFlags{PrintMenuChoice::randomTest, true, true,
                                DrillMode::perfectMatch,     true, true};
            a.catalogue.listOnly = true;
            a.catalogue.bankCount = 40;
            a.shell.editingFlow = true;
            for (int slot = 1; slot <= 20; ++slot) a.catalogue.subjectNames[slot] = "HISTORY";
            a.question.testDatabase.emplace(a.files, "C:\\HISTORY.TST", 10);
        })
        .key("J")
        .key(keys::esc)  // straight back from the print menu
        .check([this](const Screen& s) {
            EXPECT_EQ(s.rowText(23).substr(33, 15), "Q. QUIT Program") << s.dump();
            const App& a = app();
            EXPECT_EQ(a.flags.printMenuChoice, PrintMenuChoice::mainMenu);
            EXPECT_FALSE(a.flags.showOnly);
            EXPECT_FALSE(a.flags.insertionPending);
            EXPECT_EQ(a.flags.modeNumber, DrillMode::flashReview);
            EXPECT_FALSE(a.flags.flashFlow);
            EXPECT_FALSE(a.flags.timedTest);
            EXPECT_FALSE(a.catalogue.listOnly);
            EXPECT_EQ(a.catalogue.bankCount, 0);
            EXPECT_FALSE(a.shell.editingFlow);
            for (int slot = 1; slot <= 20; ++slot)
                EXPECT_EQ(a.catalogue.subjectNames[slot], "") << "slot " << slot;
            EXPECT_FALSE(a.question.testDatabase.has_value());
            EXPECT_EQ(a.files.openCount(), 0);
        });
    runProgramToEnd();
    // The expectations above sit in a script step, so a run that ended before it would pass
    // without checking anything.
    EXPECT_TRUE(backend_.scriptDone());
}

}  // namespace
}  // namespace sk::test
