// The whole-bank listing through the program: the printout line for line and column for
// column, the rule that prints only the first empty line of a question's body, the page
// model, Esc between questions, an empty bank, and the printer error report.

#include "printing/bank_listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "printing/print_fixture.h"
#include "store/test_database.h"

namespace sk::test {
namespace {

class BankListingTest : public PrintFlowTest {};

TEST_F(BankListingTest, ThreeQuestionBankIsListedLineForLine) {
    writeThreeQuestionBank();
    startListing();
    letJobRun();
    backend_.check([this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());

    EXPECT_EQ(printedLines(), threeQuestionListing());
    // One job, ended when the listing was done.
    EXPECT_FALSE(app().printer.jobOpen());
}

TEST_F(BankListingTest, PrinterReadyPromptAndStatusScreen) {
    writeNumberedBank("BIOLOGY", 4);
    backend_.key("J").key("A").key("A");
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(s.rowText(2),
                  std::string(18, ' ') + "╔" + repeat("═", 40) + "╗" + std::string(20, ' '));
        EXPECT_EQ(s.rowText(3), "    ╔" + repeat("═", 13) +
                                    "╣     The Scholarkeep - Print Status     ╠" + repeat("═", 13) +
                                    "╗      ");
        EXPECT_EQ(s.rowText(4), "    ║" + std::string(13, ' ') + "╚" + repeat("═", 40) + "╝" +
                                    std::string(13, ' ') + "║      ");
        EXPECT_EQ(cells(8, 5, 70), "║" + std::string(10, ' ') +
                                       "Please make sure your printer is turned ON and" +
                                       std::string(12, ' ') + "║");
        EXPECT_EQ(cells(10, 16, 46), "the paper is adjusted according to the manual.");
        EXPECT_EQ(cells(16, 25, 33), "Press any Key when ready ........");
        EXPECT_EQ(s.rowText(18), "    ╚" + repeat("═", 68) + "╝      ");
    });
    // Esc is no way out of the printer-ready prompt: it starts the job like any key.
    backend_.key(keys::esc).nothing().check([this](const Screen& s) {
        // After the first question: the numbers read and sent, and one question's share of
        // the bar (44 / 4 cells).
        EXPECT_EQ(cells(6, 10, 16), "DATE: 12-22-2026");
        EXPECT_EQ(cells(7, 5, 70),
                  "║    TEST: BIOLOGY" + std::string(26, ' ') + "TOTAL QUESTIONS:   4     ║");
        EXPECT_EQ(cells(8, 16, 46), std::string(46, ' '));
        EXPECT_EQ(cells(10, 10, 59),
                  "START ►" + repeat("█", 11) + std::string(33, ' ') + "◄ FINISH");
        EXPECT_EQ(cells(13, 10, 59), "Reading Question #   1       Sending Printer Question #   0");
        EXPECT_EQ(cells(16, 25, 46), "    Press <Esc> to EXIT" + std::string(23, ' '));
        EXPECT_TRUE(s.rowText(16).find("Press any Key") == std::string::npos);
    });
    // Questions 2, 3 and 4, and the key read before the job sees it is done.
    backend_.nothing().nothing().nothing().check([this](const Screen&) {
        EXPECT_EQ(cells(10, 17, 44), repeat("█", 44));
        EXPECT_EQ(cells(13, 10, 59), "Reading Question #   4       Sending Printer Question #   3");
    });
    letJobRun();
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(printedLines().size(), 6u + 4 * 8 + (66 - 40));
}

struct BodyCase {
    const char* name;
    std::vector<std::string> lines;  // lines 1 to 11 of the question
    std::vector<int> printed;        // which of them are printed, in order
};

class QuestionBodyTest : public PrintFlowTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(QuestionBodyTest, OnlyTheFirstEmptyLineOfLines2To11IsPrinted) {
    const BodyCase& c = GetParam();
    App& a = app();
    a.question.workingQuestion = makeQuestion(c.lines, "A", "");
    a.printing.printLineCount = 10;
    printQuestionBody(a);
    a.printer.endJob();
    std::string expected;
    for (const int i : c.printed) {
        expected += (i == 1 ? "" : std::string(9, ' ')) +
                    padded(c.lines[static_cast<std::size_t>(i - 1)], 65) + "\r\n";
    }
    EXPECT_EQ(printed(), expected);
    EXPECT_EQ(a.printing.printLineCount, 10.0f + static_cast<float>(c.printed.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, QuestionBodyTest,
    ::testing::Values(BodyCase{"SecondStemLineOneEmptyFourAlternativesFourEmpty",
                               {"Stem one", "stem two", "", "A. a", "B. b", "C. c", "D. d", "", "",
                                "", ""},
                               {1, 2, 3, 4, 5, 6, 7}},
                      BodyCase{"EmptyLine2ThenText", {"Stem", "", "A. text"}, {1, 2, 3}},
                      BodyCase{"EmptyLinesBetweenStemAndAlternativesCollapse",
                               {"Stem", "", "", "", "A. a", "", "B. b"},
                               {1, 2, 5, 7}},
                      BodyCase{"TextAfterColumn10CountsAsEmpty",
                               {"Stem", "", "           indented", "A. a"},
                               {1, 2, 4}},
                      BodyCase{"NoEmptyLineAtAll",
                               {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Questions whose bodies print n lines each add n + 4 to the page counter.
std::vector<WorkingQuestion> questionsOfBodies(const std::vector<int>& bodyLines) {
    std::vector<WorkingQuestion> questions;
    for (const int n : bodyLines) {
        std::vector<std::string> lines;
        for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
        questions.push_back(makeQuestion(lines, "A", "R"));
    }
    return questions;
}

TEST_F(BankListingTest, PageFillAfterTheQuestionThatReaches56) {
    // A body of n lines below 11 prints n + 1 (its first empty line too), so the counter
    // goes 8, 23, 38, 53 and then 59: a fill of (66 - 59) + 4 = 11 lines.
    writeBank("PAGES", questionsOfBodies({11, 11, 11, 1, 1}));
    startListing();
    letJobRun();
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::vector<std::string> lines = printedLines();
    // 2 + 4 header lines, four questions of 15, 15, 15, 6 lines, the fill, the last question
    // and the job-end fill from a counter of 4 + 6.
    const std::size_t fillStart = 6 + 51;
    ASSERT_EQ(lines.size(), fillStart + 11 + 6 + (66 - 10));
    for (std::size_t i = fillStart; i < fillStart + 11; ++i) EXPECT_EQ(lines[i], "") << i;
    EXPECT_EQ(lines[fillStart + 11].substr(0, 11), "      5. li");
}

TEST_F(BankListingTest, NoPageFillWhenTheCounterReaches70) {
    // 8 + 15 + 15 + 11 + 6 = 55 (no fill yet), then 55 + 15 = 70: a fill of no lines, and the
    // counter starts again at 4.
    writeBank("PAGES", questionsOfBodies({11, 11, 6, 1, 11, 1}));
    startListing();
    letJobRun();
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::vector<std::string> lines = printedLines();
    const std::size_t sixth = 6 + 15 + 15 + 11 + 6 + 15;
    ASSERT_GT(lines.size(), sixth);
    EXPECT_EQ(lines[sixth].substr(0, 11), "      6. li");
    EXPECT_EQ(lines.size(), sixth + 6 + (66 - 10));
}

TEST_F(BankListingTest, EscIsSeenWhenTheNextQuestionStarts) {
    writeNumberedBank("BIOLOGY", 5);
    // X is read at question 1 and thrown away; Esc is read at question 2, which is still
    // printed before the job ends.
    startListing();
    backend_.key("X").key(keys::esc).wait(1).check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::vector<std::string> lines = printedLines();
    // Header, two questions of 4 + 4 lines, the job-end fill from 8 + 16.
    ASSERT_EQ(lines.size(), 6u + 16u + (66u - 24u));
    EXPECT_EQ(lines[6].substr(0, 19), "      1. Question 1");
    EXPECT_EQ(lines[14].substr(0, 19), "      2. Question 2");
    EXPECT_TRUE(backend_.tones().empty());
}

TEST_F(BankListingTest, EscTypedBeforeTheJobStartsEndsItAfterQuestionOne) {
    writeNumberedBank("BIOLOGY", 5);
    startListing();
    backend_.key(keys::esc).wait(1).check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    const std::vector<std::string> lines = printedLines();
    ASSERT_EQ(lines.size(), 6u + 8u + (66u - 16u));
    EXPECT_EQ(lines[6].substr(0, 19), "      1. Question 1");
}

TEST_F(BankListingTest, TheJobReadsTheKeysWithoutWaitingForThem) {
    // Reading the keys between questions takes no time on the clock: an Esc half a second
    // after the start finds all 40 questions printed and the print menu back. (A read that
    // waited a little for each key would have let the Esc stop the job part of the way.)
    writeNumberedBank("BIOLOGY", 40);
    startListing();
    backend_.wait(0.5)
        .check([this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); })
        .key(keys::esc);
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::vector<std::string> lines = printedLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.rfind("     40. Question 40", 0) == 0;
                           }),
              lines.end());
}

TEST_F(BankListingTest, ABankWithoutQuestionsPrintsItsHeaderOnly) {
    writeBank("EMPTY", {});
    App& a = app();
    a.shell.dataPath = "C:\\";
    a.catalogue.subjectName = "EMPTY";
    a.catalogue.testFileName = "TEST.001";
    a.catalogue.bankCount = 0;
    openTestDatabase(a.store());
    backend_.key(" ").wait(1);
    runFlow([](App& app) { printBankListing(app); });
    std::vector<std::string> expected = {
        "", "", "      TEST NAME: EMPTY", "      DATE PRINTED: 12-22-2026", "", ""};
    expected.insert(expected.end(), 66 - 8, "");
    EXPECT_EQ(printedLines(), expected);
}

}  // namespace
}  // namespace sk::test
