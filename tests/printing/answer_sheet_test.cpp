// The answer sheet and the reference list as printed lines: four columns of 50 rows with
// their heads and continuation pages, the totals, and reference pages of 50 records.

#include <gtest/gtest.h>

#include <algorithm>

#include "printing/print_fixture.h"
#include "printing/printed_test.h"

namespace sk::test {
namespace {

// Checks two printouts against exact text: a blank answer sheet and a list made from an answer-key
// file. Each fixture has a helper that sets the job title, runs the print routine, ends the job
// and hands back the printed lines, so a test only indexes into them. Small builders put together
// the expected rows from column widths, and these widths carry the layout under test. The cases
// sit at the edges of a page: part-filled columns, a completely full page, and one row or record
// block more than a page holds.
const std::string rule(80, '=');
const std::string student =
    "Student: _________________________     Date: _______________     Class:______";

// Right-aligns n by padding on the left. The digits must fit in width: the subtraction is
// unsigned, so a longer number would wrap to a huge pad length.
std::string number(long n, int width) {
    const std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}
// One answer blank of the first column, or of a further one.
std::string first(long n) {
    return number(n, 7) + "./______";
}
// Four characters wider than the first column's blank, which makes the gap between columns. A full
// row is 15 + 3 * 19 = 72 characters.
std::string further(long n) {
    return number(n, 11) + "./______";
}

class AnswerSheetTest : public PrintFlowTest {
protected:
    // The job is ended before the lines are read, so the result includes the blank lines that fill
    // the last page.
    std::vector<std::string> sheet(long questions) {
        app().printing.printJobTitle = "BIOLOGY";
        printAnswerSheet(app(), questions);
        app().printer.endJob();
        return printedLines();
    }
};

TEST_F(AnswerSheetTest, ThreeQuestions) {
    // A row with fewer than four columns ends in one extra space, in the heading as well as in the
    // blanks; a full row has none.
    std::vector<std::string> expected = {
        "",
        "",
        student,
        rule,
        "BIOLOGY - Answer Sheet " + std::string(42, ' ') + "Page:  1 ",
        "QUESTION/ANSWER     ",
        rule,
        first(1) + " ",
        first(2) + " ",
        first(3) + " ",
        "END OF TEST",
        rule,
        "Total questions on Test:    3",
        "Value Each Question: 33.3333 Point(s)"};
    // The sheet ends with its page.
    expected.resize(66, "");
    EXPECT_EQ(sheet(3), expected);
}

// Columns fill downwards, so question 51 stands beside question 1. Question 60 is the last in
// column two, leaving rows 11 to 50 with one blank each.
TEST_F(AnswerSheetTest, SixtyQuestionsFillTwoColumnsOfOnePage) {
    const std::vector<std::string> lines = sheet(60);
    // ASSERT rather than EXPECT, because the checks below index into the lines and must not run on
    // a shorter printout.
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[5], "QUESTION/ANSWER    QUESTION/ANSWER     ");
    EXPECT_EQ(lines[7], first(1) + further(51) + " ");
    EXPECT_EQ(lines[16], first(10) + further(60) + " ");
    EXPECT_EQ(lines[17], first(11) + " ");
    EXPECT_EQ(lines[56], first(50) + " ");
    EXPECT_EQ(lines[57], "END OF TEST");
    // The value is 100 points shared among the questions, to four decimals: 100 / 60 = 1.6667.
    EXPECT_EQ(lines[60], "Value Each Question:  1.6667 Point(s)");
}

TEST_F(AnswerSheetTest, TwoHundredQuestionsGoStraightFromRow50ToTheTotals) {
    const std::vector<std::string> lines = sheet(200);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[5], "QUESTION/ANSWER    QUESTION/ANSWER    QUESTION/ANSWER    QUESTION/ANSWER");
    EXPECT_EQ(lines[7], first(1) + further(51) + further(101) + further(151));
    EXPECT_EQ(lines[7].size(), 72u);
    EXPECT_EQ(lines[56], first(50) + further(100) + further(150) + further(200));
    EXPECT_EQ(lines[57], "END OF TEST");
    EXPECT_EQ(lines[59], "Total questions on Test:  200");
    EXPECT_EQ(lines[60], "Value Each Question:  0.5000 Point(s)");
}

TEST_F(AnswerSheetTest, TwoHundredAndOneQuestionsContinueOnAPageOfTheirOwn) {
    const std::vector<std::string> lines = sheet(201);
    // Page 1 is 57 lines up to row 50 plus 9 blank ones; page 2 is a full 66 and starts at the
    // student line, without the two empty lines that open page 1.
    ASSERT_EQ(lines.size(), 57u + 9 + 66);
    EXPECT_EQ(lines[56], first(50) + further(100) + further(150) + further(200));
    for (std::size_t i = 57; i < 66; ++i) EXPECT_EQ(lines[i], "") << i;
    EXPECT_EQ(lines[66], student);
    EXPECT_EQ(lines[67], rule);
    EXPECT_EQ(lines[68], "BIOLOGY - Answer Sheet Continued " + std::string(32, ' ') + "Page:  2 ");
    EXPECT_EQ(lines[69], "QUESTION/ANSWER     ");
    EXPECT_EQ(lines[70], rule);
    EXPECT_EQ(lines[71], first(201) + " ");
    EXPECT_EQ(lines[72], "END OF TEST");
}

class ReferenceListTest : public PrintFlowTest {
protected:
    // An answer-key file of n records, test position k holding bank question 100 + k.
    std::vector<std::string> listOf(int n) {
        std::string key;
        for (int k = 1; k <= n; ++k)
            key += std::to_string(k) + "," + std::to_string(100 + k) + ",\"C\",\"R" +
                   std::to_string(k) + "\"\r\n";
        writeFile(driveC() / "TEMP", key);
        app().shell.dataPath = "C:\\";
        app().printing.printJobTitle = "BIOLOGY";
        printReferenceList(app());
        app().printer.endJob();
        return printedLines();
    }
    static std::string header() {
        return "    REFERENCE FOR:BIOLOGY" + std::string(34, ' ') + "12-22-2026";
    }
    // The two numbers end in columns 10 and 25, under the last letter of each NUMBER heading.
    // Since they differ by 100, swapped columns would show.
    static std::string record(int k) {
        return "      " + number(k, 4) + std::string(11, ' ') + number(100 + k, 4) +
               std::string(13, ' ') + "C" + std::string(10, ' ') + "R" + std::to_string(k);
    }
};

TEST_F(ReferenceListTest, FiftyRecordsEndWithAnEmptyHeaderPage) {
    const std::vector<std::string> lines = listOf(50);
    // The 50th record completes a page of 66 lines, and the next header is printed although no
    // record follows. Its end fill is 57 - 1 = 56 lines.
    ASSERT_EQ(lines.size(), 6u + 50 + 10 + 6 + 56);
    EXPECT_EQ(lines[0], header());
    EXPECT_EQ(lines[3], "    QUESTION       TESTBANK       CORRECT");
    EXPECT_EQ(lines[4], "    NUMBER         NUMBER         ANSWER         REFFERENCE");
    EXPECT_EQ(lines[6], record(1));
    EXPECT_EQ(lines[55], record(50));
    for (std::size_t i = 56; i < 66; ++i) EXPECT_EQ(lines[i], "") << i;
    EXPECT_EQ(lines[66], header());
    EXPECT_TRUE(
        std::all_of(lines.begin() + 72, lines.end(), [](const auto& l) { return l.empty(); }));
}

TEST_F(ReferenceListTest, HundredAndTwentyRecordsTakeThreePages) {
    const std::vector<std::string> lines = listOf(120);
    // Pages of 6 + 50 + 10 lines, then 6 + 20 and the end fill of 57 - 21.
    ASSERT_EQ(lines.size(), 66u + 66 + 26 + 36);
    for (const std::size_t page : {0u, 66u, 132u}) EXPECT_EQ(lines[page], header()) << page;
    EXPECT_EQ(lines[66 + 6], record(51));
    EXPECT_EQ(lines[132 + 6], record(101));
    // The last page holds records 101 to 120 after its 6 header lines, so record 120 is at offset
    // 6 + 19 = 25.
    EXPECT_EQ(lines[132 + 25], record(120));
    EXPECT_EQ(lines[132 + 26], "");
}

}  // namespace
}  // namespace sk::test
