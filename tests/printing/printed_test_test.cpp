// Printed tests through the program: the set-up shared with the study runs, the title
// confirmation, the test and its answer-key file, the reference list and the answer sheet,
// Esc during the questions, and a disk failure under the printer error report.

#include "printing/printed_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "files/text_file.h"
#include "printing/print_fixture.h"

namespace sk::test {
namespace {

// Plays whole print jobs from the main menu and compares the screens, the printer's lines and the
// answer-key file TEMP with values built here. A test writes a bank, queues keys, pauses and
// screen checks on backend_, and then runProgramToEnd plays that script; the printout, the key
// file and the program's state are therefore read only after it. scriptDone confirms that the
// script was used up, so no queued check was left out. The question helpers derive expected lines
// from a position on the test and a record number in the bank, and they fit only banks made by
// writeNumberedBank.
class PrintedTestTest : public PrintFlowTest {
protected:
    // Main menu J, the print-menu key, subject A, then the count (and the start).
    void startTest(const std::string& menuKey, const std::string& count,
                   const std::string& start = "") {
        backend_.key("J").key(menuKey).key("A").type(count).key(keys::enter);
        // A count of ALL goes without a start number here, so no second entry is typed and the
        // next scripted key meets the title confirmation. With "5" and "12" the keys are 5, Enter,
        // 12, Enter.
        if (!start.empty()) backend_.type(start).key(keys::enter);
    }
    std::string answerKey() { return fileBytes(driveC() / "TEMP"); }

    // The printed lines of a numbered-bank question on a test: its number, the body of four
    // lines and two empty lines.
    static std::vector<std::string> testQuestion(int position, int record) {
        // The last five characters are kept, which right-aligns the number in three columns:
        // position 1 gives "  1. " and position 12 gives " 12. ". With the four leading blanks the
        // body starts in column 10, as the nine blanks of the later lines do. The body's empty
        // second line is printed as blanks at full width, while the two lines after the body are
        // truly empty.
        const std::string number = "   " + std::to_string(position) + ". ";
        return {"    " + number.substr(number.size() - 5) +
                    padded("Question " + std::to_string(record), 65),
                std::string(9, ' ') + std::string(65, ' '),
                std::string(9, ' ') + padded("A. yes", 65),
                std::string(9, ' ') + padded("B. no", 65),
                "",
                ""};
    }
    static std::string referenceField(int record) {
        // The field is 20 characters wide, and its last place is a blank because the numbered bank
        // leaves keepOrder off; with it on, a no-break space stands there.
        return padded("REF " + std::to_string(record), 20);
    }
    // Repeats the letter rule of writeNumberedBank and must change with it: record 12 gives 11 % 4
    // = 3, so D.
    static char answerOf(int record) { return static_cast<char>('A' + (record - 1) % 4); }
    static std::vector<std::string> referenceHeader(const std::string& title) {
        // The title is padded to 41 so that the date starts in column 60 for "BIOLOGY" and "Final"
        // alike. The six lines are matched exactly, spelling included, and their number enters the
        // line counts of the tests.
        return {"    REFERENCE FOR:" + padded(title, 41) + "12-22-2026",
                "",
                "",
                "    QUESTION       TESTBANK       CORRECT",
                "    NUMBER         NUMBER         ANSWER         REFFERENCE",
                ""};
    }
    static std::string referenceLine(int position, int record) {
        // Right-aligns a number in four columns. It takes at most four digits, since the width of
        // the padding is an unsigned difference.
        const auto field = [](int n) {
            const std::string s = std::to_string(n);
            return std::string(4 - s.size(), ' ') + s;
        };
        // The numbers end in columns 10 and 25, the answer stands in column 39 and the reference
        // starts in column 50.
        return "      " + field(position) + std::string(11, ' ') + field(record) +
               std::string(13, ' ') + answerOf(record) + std::string(10, ' ') +
               referenceField(record);
    }
};

TEST_F(PrintedTestTest, SequentialTestOf5From12AndItsReferenceList) {
    writeNumberedBank("BIOLOGY", 20);
    startTest("B", "5", "12");
    // The small p shows that the title prompt takes either case; the blank then answers the
    // printer-ready prompt.
    backend_.key("p").key(" ");
    letJobRun();
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(cells(5, 20, 40), "   Preparing Custom Answer Sheet for:   ") << s.dump();
    });
    // By now the test and its list are printed and the answer-sheet screen waits; Esc declines the
    // sheet.
    backend_.key(keys::esc).check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());

    std::vector<std::string> expected = {
        "", "", "         TEST NAME: BIOLOGY", "         DATE PRINTED: 12-22-2026", "", ""};
    for (int position = 1; position <= 5; ++position) {
        // The test starts at record 12, so position 1 is record 12 and position 5 is record 16.
        const auto lines = testQuestion(position, 11 + position);
        expected.insert(expected.end(), lines.begin(), lines.end());
    }
    // The counter stands at 8 + 5 * 6: the page is filled and 4 more lines start the list.
    expected.insert(expected.end(), (66 - 38) + 4, "");
    const auto header = referenceHeader("BIOLOGY");
    expected.insert(expected.end(), header.begin(), header.end());
    for (int position = 1; position <= 5; ++position)
        expected.push_back(referenceLine(position, 11 + position));
    // Four lines before the header, six of header, five entries and these 51 make 66 lines.
    expected.insert(expected.end(), 57 - 6, "");
    EXPECT_EQ(printedLines(), expected);

    std::string key;
    for (int position = 1; position <= 5; ++position) {
        const int record = 11 + position;
        // Position and record stand bare, answer and reference in quotes, the reference with its
        // padding. The first line is 1,12,"D", followed by REF 12 padded to 20 characters in
        // quotes.
        key += std::to_string(position) + "," + std::to_string(record) + ",\"" + answerOf(record) +
               "\",\"" + referenceField(record) + "\"\r\n";
    }
    EXPECT_EQ(answerKey(), key);
}

TEST_F(PrintedTestTest, RandomTestOfTheWholeBankPrintsEachQuestionOnceInDrawnOrder) {
    writeNumberedBank("BIOLOGY", 12);
    startTest("C", "ALL");
    backend_.key("P").key(" ");
    letJobRun();
    backend_.key(keys::esc);
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());

    const std::vector<long>& order = app().study.orderList;
    ASSERT_GE(order.size(), 13u);
    // Entries 1 to 12 hold the draw, so entry 0 is skipped. Twelve different values with 1 as the
    // smallest and 12 as the largest can only be each record once.
    std::set<long> drawn(order.begin() + 1, order.begin() + 13);
    EXPECT_EQ(drawn.size(), 12u);
    EXPECT_EQ(*drawn.begin(), 1);
    EXPECT_EQ(*drawn.rbegin(), 12);
    const std::vector<std::string> lines = printedLines();
    for (int position = 1; position <= 12; ++position) {
        // The draw is not known beforehand, so the expected text comes from the program's own
        // order list. Position 9 is looked for at line index 6 + 48 + 14 = 68.
        const int record = static_cast<int>(order[static_cast<std::size_t>(position)]);
        // The counter reaches 56 after question 8: a page fill of (66 - 56) + 4 lines.
        const std::size_t at = 6 + 6 * (position - 1) + (position >= 9 ? 14 : 0);
        ASSERT_GT(lines.size(), at);
        EXPECT_EQ(lines[at], testQuestion(position, record)[0]) << position;
        EXPECT_NE(std::find(lines.begin(), lines.end(), referenceLine(position, record)),
                  lines.end())
            << position;
    }
}

TEST_F(PrintedTestTest, TitleConfirmationRenamesAndCentresTheQuotedTitle) {
    writeNumberedBank("BIOLOGY", 3);
    startTest("B", "ALL");
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(cells(7, 15, 38), "Current test title will be printed as:") << s.dump();
        // Seven characters: the opening quote at 39 - 3.
        EXPECT_EQ(cells(9, 30, 15), "      \"BIOLOGY\"");
        EXPECT_EQ(cells(11, 15, 50), "Would you like to change the name that will appear");
        EXPECT_EQ(cells(12, 15, 20), "on the printed test?");
        EXPECT_EQ(cells(16, 10, 61),
                  "<R>ename Test Title     <P>roceed With Printing     <C>ancel ");
    });
    // The x is no choice on this screen and only sounds a tone; the r after it must still work and
    // clears the row of choices.
    backend_.key("x").key("r").check([this](const Screen& s) {
        EXPECT_EQ(cells(16, 10, 61), std::string(61, ' ')) << s.dump();
        EXPECT_EQ(cells(14, 15, 20), "Print Test Name As: ");
    });
    backend_.type("Quiz 1").key(keys::enter).check([this](const Screen& s) {
        EXPECT_EQ(cells(14, 8, 65), std::string(65, ' ')) << s.dump();
        // "BIOLOGY" with its quotes filled columns 36 to 44, while "Quiz 1" ends at 43. Comparing
        // the whole row shows that the old closing quote is gone.
        EXPECT_EQ(cells(9, 8, 65), padded(std::string(28, ' ') + "\"Quiz 1\"", 65));
    });
    // A second rename shows that the choices are open again after the first.
    backend_.key("R").type("Final").key(keys::enter).check([this](const Screen& s) {
        // Five characters: the opening quote at 39 - 2.
        EXPECT_EQ(cells(9, 36, 9), " \"Final\" ") << s.dump();
    });
    backend_.key("P").check([this](const Screen& s) {
        EXPECT_EQ(cells(8, 16, 46), "Please make sure your printer is turned ON and") << s.dump();
        EXPECT_EQ(cells(9, 8, 65), std::string(65, ' '));
    });
    backend_.key(" ");
    letJobRun();
    backend_.check(
        [this](const Screen& s) { EXPECT_EQ(cells(7, 37, 7), "\"Final\"") << s.dump(); });
    backend_.key(keys::esc);
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    // The whole list of tones is compared, so the accepted keys must have been silent.
    EXPECT_EQ(backend_.tones(), std::vector<ToneRecord>(1, ToneRecord{1000, 2}));  // the x
    const std::vector<std::string> lines = printedLines();
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[2], "         TEST NAME: Final");
    EXPECT_NE(std::find(lines.begin(), lines.end(), referenceHeader("Final")[0]), lines.end());
    // The next job starts again from the subject's name.
    EXPECT_EQ(app().catalogue.subjectName, "BIOLOGY");
}

TEST_F(PrintedTestTest, CancelAtTheTitlePrintsNothingAndLeavesTheKeyEmpty) {
    writeNumberedBank("BIOLOGY", 3);
    // With an old key in place, the empty file at the end shows that the cancelled job cleared it.
    writeFile(driveC() / "TEMP", "old key\r\n");
    for (const std::string& cancel : {std::string("c"), keys::esc}) {
        startTest("B", "2", "1");
        backend_.key(cancel).check(
            [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
        // Leaves the print menu for the main menu, where the next round's startTest expects to
        // press J.
        backend_.key(keys::esc);
    }
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(answerKey(), "");
    EXPECT_EQ(app().files.openCount(), 0);
}

TEST_F(PrintedTestTest, EscDuringTheQuestionsEndsTheJobWithoutListOrSheet) {
    writeNumberedBank("BIOLOGY", 10);
    startTest("B", "ALL");
    // Esc is read when question 3 starts: question 3 is printed, its key line is not written.
    backend_.key("P").key(" ").nothing().nothing().key(keys::esc).wait(1).check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::vector<std::string> lines = printedLines();
    // Three questions take the counter from 8 to 26, and the page is then filled with 40 lines.
    // The total is 64, not 66, because the counter already stands at 8 after only six header
    // lines. Nothing follows the fill.
    ASSERT_EQ(lines.size(), 6u + 18u + (66u - 26u));
    EXPECT_EQ(lines[6 + 12], testQuestion(3, 3)[0]);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), referenceHeader("BIOLOGY")[0]), 0);
    EXPECT_EQ(answerKey(), "1,1,\"A\",\"" + referenceField(1) + "\"\r\n2,2,\"B\",\"" +
                               referenceField(2) + "\"\r\n");
}

TEST_F(PrintedTestTest, AQuoteInTheReferenceSurvivesTheAnswerKey) {
    writeBank("QUOTES", {makeQuestion({"Who wrote \"Cells\"?"}, "\"", "Smith \"Cells\", 1990"),
                         makeQuestion({"Plain"}, "B", "p. 4", true)});
    startTest("B", "ALL");
    backend_.key("P").key(" ");
    letJobRun();
    backend_.key(keys::esc);
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::string field = makeReferenceField("Smith \"Cells\", 1990", false);
    // In the key file each double quote within a field becomes two single quotes, so it cannot be
    // taken for the end of the field. The reference with its blank grows from 20 to 22 characters
    // this way, while the printed list below keeps the double quotes.
    EXPECT_EQ(answerKey(), "1,1,\"''\",\"Smith ''Cells'', 1990 \"\r\n2,2,\"B\",\"" +
                               makeReferenceField("p. 4", true) + "\"\r\n");
    const std::vector<std::string> lines = printedLines();
    const std::string first = "         1              1             \"          " + field;
    EXPECT_NE(std::find(lines.begin(), lines.end(), first), lines.end());
    // The keep-order mark is printed as the field holds it.
    const std::string second =
        "         2              2             B          p. 4" + std::string(15, ' ') + "\u00a0";
    EXPECT_NE(std::find(lines.begin(), lines.end(), second), lines.end());
}

TEST_F(PrintedTestTest, ADiskFailureOnTheAnswerKeyShowsTheEmptyPrinterErrorReport) {
    writeNumberedBank("BIOLOGY", 5);
    startTest("B", "ALL");
    // The failure is set from within the script, once the printer prompt is answered, so that the
    // file operations before it do not shift the count. The fourth operation from here is the key
    // line of question 2.
    backend_.key("P").key(" ").then([this] {
        // The next operations: question 1 read, its key line, question 2 read, its key line.
        app().files.failOperation(4, 61);
    });
    letJobRun();
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(s.rowText(20).substr(4, 3), "╔") << s.dump();
        EXPECT_EQ(cells(22, 5, 70), "║" + std::string(68, ' ') + "║");
    });
    // After the error report the program returns to the main menu, not to the print menu as it
    // does after Esc.
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    // Only question 1 got its key line before the failure.
    EXPECT_EQ(answerKey(), "1,1,\"A\",\"" + referenceField(1) + "\"\r\n");
    EXPECT_FALSE(app().printer.jobOpen());
}

TEST_F(PrintedTestTest, AnswerSheetScreenThenTheSheetAndTheJobEndUnderTheErrorReport) {
    // The spooler takes the whole job and then reports a failure: the report comes at the
    // job's end, over the stand-by screen, after the sheet.
    const std::string copy = (root() / "copy.txt").string();
    // cat reads the job to its end before the shell exits with 3, so the failure can show only
    // when the pipe is closed. The copy keeps the bytes for the checks below.
    settings_.printer.destination = "|cat > '" + copy + "'; exit 3";
    writeNumberedBank("BIOLOGY", 2);
    startTest("B", "ALL");
    backend_.key("P").key(" ");
    letJobRun();
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(s.rowText(3),
                  std::string(15, ' ') + "╔" + repeat("═", 48) + "╗" + std::string(15, ' '))
            << s.dump();
        EXPECT_EQ(cells(5, 20, 40), "   Preparing Custom Answer Sheet for:   ");
        EXPECT_EQ(cells(7, 16, 50),
                  "║" + std::string(19, ' ') + "\"BIOLOGY\"" + std::string(20, ' ') + "║");
        EXPECT_EQ(cells(9, 20, 39), "  Please make sure your PRINTER is set ");
        EXPECT_EQ(cells(10, 20, 40), "  up as indicated in your User's Guide. ");
        EXPECT_EQ(cells(12, 20, 40), "  Press <ENTER> to Print Answer Sheet   ");
        EXPECT_EQ(s.rowText(14),
                  std::string(15, ' ') + "╚" + repeat("═", 48) + "╝" + std::string(15, ' '));
        EXPECT_EQ(cells(16, 29, 24), "Press <Escape> to Cancel");
    });
    // Again x is refused with a tone and Enter is taken. This check sees the stand-by screen and
    // the error report together, as the job has ended by then.
    backend_.key("x").key(keys::enter).check([this](const Screen& s) {
        EXPECT_EQ(cells(5, 20, 41), " Stand By ...                            ") << s.dump();
        EXPECT_EQ(cells(6, 20, 41), "    Printing Custom Answer Sheet for:    ");
        EXPECT_EQ(cells(7, 20, 41), std::string(41, ' '));
        EXPECT_EQ(cells(8, 36, 9), "\"BIOLOGY\"");
        EXPECT_EQ(s.rowText(10),
                  std::string(15, ' ') + "╚" + repeat("═", 48) + "╝" + std::string(15, ' '));
        // The stand-by box ends at row 10 and the one before it at row 14, so the old border and
        // the Escape line in row 16 must have been wiped.
        for (int r = 11; r <= 17; ++r) EXPECT_EQ(cells(r, 15, 60), std::string(60, ' ')) << r;
        EXPECT_EQ(cells(22, 15, 52), "Your Printer has a fault, You'll have to START OVER!");
    });
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    // Only the first tone is compared, which leaves room for others later in the run.
    EXPECT_EQ(backend_.tones().front(), (ToneRecord{1000, 2}));  // the x
    const std::string bytes = fileBytes(copy);
    EXPECT_NE(bytes.find("END OF TEST\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\r\n\r\n");
}

TEST_F(PrintedTestTest, EscOnTheAnswerSheetScreenSkipsTheSheet) {
    writeNumberedBank("BIOLOGY", 2);
    startTest("B", "ALL");
    backend_.key("P").key(" ");
    letJobRun();
    backend_.key(keys::esc).check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::vector<std::string> lines = printedLines();
    // END OF TEST marks the answer sheet, so its absence together with one list header shows that
    // Esc dropped the sheet alone.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "END OF TEST"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), referenceHeader("BIOLOGY")[0]), 1);
}

}  // namespace
}  // namespace sk::test
