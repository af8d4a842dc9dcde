// The print menu through the program: its screen and running clock, its keys, and the
// printer error report with its three messages, which ends in the main menu.

#include "printing/print_menu.h"

#include <gtest/gtest.h>

#include "printing/print_fixture.h"

namespace sk::test {
namespace {

// This suite covers the menu itself, and PrinterFaultTest below covers the error report; both get
// their setup from PrintFlowTest. A test first queues keys, waits and checks on backend_, and
// nothing is played until runProgramToEnd(). Screen checks are therefore lambdas, which run at
// their place in the script, while tones and files are looked at after the run.
class PrintMenuTest : public PrintFlowTest {};

TEST_F(PrintMenuTest, MenuIsDrawnCellForCellWithItsClockRunning) {
    backend_.key("J").check([](const Screen&) {}).wait(3).check([this](const Screen& s) {
        // Each row must come to 80 cells: 16 blanks, a side, 44 cells inside, a side and 18
        // blanks.
        const std::string side = "                ║" + std::string(44, ' ') + "║                  ";
        const auto choice = [](const std::string& text) {
            std::string inside = "   " + text;
            // Padding by bytes equals padding by cells here because the texts are plain ASCII.
            // Choice A has 29 characters, 32 with its indent, so 12 blanks follow.
            inside.resize(44, ' ');
            return "                ║" + inside + "║                  ";
        };
        const std::vector<std::string> expected = {
            std::string(80, ' '),
            "                ╔" + repeat("═", 44) + "╗                  ",
            "                ║ 12-22-2026      Print  MENU       09:00:03 ║                  ",
            "                ╠" + repeat("═", 44) + "╣                  ",
            side,
            choice("A. Print Entire TEST DATABASE"),
            side,
            choice("B. Print a SEQUENTIAL TEST"),
            side,
            choice("C. Print a RANDOM TEST"),
            side,
            choice("D. Print SCORES in Current Directory"),
            side,
            choice("PATH=> C:\\"),
            side,
            "                ╚" + repeat("═", 44) + "╝                  ",
        };
        // Screen rows count from 1 and the vector from 0, so row 16, the bottom edge, is
        // expected[15].
        for (int r = 1; r <= 16; ++r)
            EXPECT_EQ(s.rowText(r), expected[static_cast<std::size_t>(r - 1)]) << "row " << r;
        for (int r = 17; r <= 25; ++r) EXPECT_EQ(s.rowText(r), std::string(80, ' ')) << r;
    });
    runProgramToEnd();
    // A check that was never reached cannot fail, so the test must also prove that the script was
    // played to its end.
    EXPECT_TRUE(backend_.scriptDone());
}

TEST_F(PrintMenuTest, EnterAndEscLeaveForTheMainMenuAndOtherKeysAreRefused) {
    // The second round can open with J again because the first has left the program at the main
    // menu.
    for (const std::string& leave : {keys::enter, keys::esc}) {
        backend_.key("J")
            .key("x")
            .key("5")
            .key(keys::extended(59))
            .key(leave)
            .check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    }
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    // Three refused keys in each of two rounds give six tones; J, Enter and Esc must add none.
    EXPECT_EQ(backend_.tones(), std::vector<ToneRecord>(6, ToneRecord{1000, 2}));
}

TEST_F(PrintMenuTest, LettersAreTakenInEitherCase) {
    writeNumberedBank("BIOLOGY", 2);
    // The prompt begins in column 5, which is offset 4 in the row's text.
    backend_.key("J").key("a").check([this](const Screen& s) {
        EXPECT_EQ(s.rowText(25).substr(4, 15), "Please Select a") << s.dump();
    });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_TRUE(backend_.tones().empty());
}

struct FaultCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::string destination;  // the printer setting that fails
    // Screen column, counted from 1, where the message begins; the frame's left side is in column
    // 5, so 6 is the lowest value that fits.
    int row22Column;
    std::string message;
};

class PrinterFaultTest : public PrintFlowTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PrinterFaultTest, ReportShowsItsLineAndAKeyLeadsToTheMainMenu) {
    const FaultCase& c = GetParam();
    settings_.printer.destination = c.destination;
    writeNumberedBank("BIOLOGY", 3);
    startListing();
    letJobRun();
    backend_.check([this, &c](const Screen& s) {
        EXPECT_EQ(s.rowText(20), "    ╔" + repeat("═", 14) +
                                     " The Scholarkeep - Printer Error Report " + repeat("═", 14) +
                                     "╗      ")
            << s.dump();
        EXPECT_EQ(s.rowText(21), "    ║" + std::string(68, ' ') + "║      ");
        // The 70 cells are two sides and 68 between them. For TimedOut, column 13 gives 7 blanks,
        // the message takes 54 cells, and 68 - 7 - 54 leaves 7 blanks on the right.
        EXPECT_EQ(cells(22, 5, 70),
                  "║" + std::string(c.row22Column - 6, ' ') + c.message +
                      std::string(68 - (c.row22Column - 6) - c.message.size(), ' ') + "║");
        EXPECT_EQ(s.rowText(24), "    ╚" + repeat("═", 68) + "╝      ");
        EXPECT_EQ(s.rowText(25), std::string(17, ' ') +
                                     "Press any Key to Return to the Main Menu...." +
                                     std::string(19, ' '));
        // The status screen stays above the report.
        EXPECT_TRUE(s.rowText(16).find("Press <Esc> to EXIT") != std::string::npos);
    });
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    // The whole list is compared, so a report sounded twice or a refused key would show up as
    // extra records.
    EXPECT_EQ(backend_.tones(),
              (std::vector<ToneRecord>{{1000, 2}, {0, 3}, {1000, 2}, {0, 3}, {1000, 2}}));
    // The failed job must not leave the printer or a file open behind the main menu.
    EXPECT_FALSE(app().printer.jobOpen());
    EXPECT_EQ(app().files.openCount(), 0);
}

// A spooler command that fails half-way through a long job: the report says so at once, before
// the rest of the bank is sent, and the bank and the catalogue are as they were.
TEST_F(PrintMenuTest, CommandFailingHalfWayThroughAJobIsReportedAndChangesNoFile) {
    // head stops after 3000 bytes and the shell then exits with status 1, so the command is gone
    // while questions are still to be sent.
    settings_.printer.destination = "|head -c 3000 > /dev/null; exit 1";
    writeNumberedBank("BIOLOGY", 300);
    const std::string bank = fileBytes(driveC() / "TEST.001");
    const std::string catalogue = fileBytes(driveC() / "SUBJECT.DAT");
    startListing();
    letJobRun();
    backend_.wait(300).check([this](const Screen& s) {
        EXPECT_NE(s.rowText(22).find("Your Printer has a fault, You'll have to START OVER!"),
                  std::string::npos)
            << s.dump();
        // The last question must not have reached the status screen, which shows that the job
        // stopped early and did not fail at its end.
        EXPECT_EQ(s.rowText(15).find("Question # 300"), std::string::npos);
    });
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_FALSE(app().printer.jobOpen());
    EXPECT_EQ(fileBytes(driveC() / "TEST.001"), bank);
    EXPECT_EQ(fileBytes(driveC() / "SUBJECT.DAT"), catalogue);
}

// In the second case cat reads the whole job before the exit status of 3, so no write fails
// earlier. In the third, /dev/full can be opened but refuses each write for lack of space, which
// separates it from the first case, where opening fails.
INSTANTIATE_TEST_SUITE_P(
    Faults, PrinterFaultTest,
    ::testing::Values(
        // The destination cannot be opened: the printer does not answer at the first line.
        FaultCase{"TimedOut", "/nonexistent-folder/printer.txt", 13,
                  "A fault has been detected: Your Printer has timed out!"},
        // The spooler command fails when the job is handed over at its end.
        FaultCase{"Fault", "|cat > /dev/null; exit 3", 15,
                  "Your Printer has a fault, You'll have to START OVER!"},
        // The spool file's disk is full.
        FaultCase{"OutOfPaper", "/dev/full", 12,
                  "Your Printer is OUT of PAPER, You'll have to START OVER!"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk::test
