// The score-log printout through the program: the printout line for line with its totals,
// continuation headers every 50 scores, a counter that names more lines than the log holds,
// an empty log, and the delete question.

#include "printing/score_printout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/cp437.h"
#include "printing/print_fixture.h"
#include "study/score_log.h"

namespace sk::test {
namespace {

// These tests write a score log and its counter to drive C, then script the print menu's D entry
// through the ready prompt, the printout and the delete question. The printout is checked by line
// index, so each expected index follows from the heading lines, the scores and the page fills
// before it. The log and the counter are separate files and may disagree, which the tests use on
// purpose. After the run the paper, the two files and the beeps show what the program did.
const std::string headings1 = std::string(49, ' ') + "MODE      TOTAL     TOTAL";
const std::string rule(78, '=');

// One score as writeLog packs it. The date is no field because each record gets the same one.
struct Score {
    std::string subject;
    std::string mode;
    float asked;
    float score;
};

class ScorePrintoutTest : public PrintFlowTest {
protected:
    // Only Biology is in the catalogue, yet the long test logs S1 to S120: the printout takes the
    // names from the log records.
    void SetUp() override { writeCatalogue({{"Biology", 3}}); }

    // A negative counted means a counter that matches the log; zero or more is written as given,
    // so a test can make the counter name more scores than there are records.
    void writeLog(const std::vector<Score>& scores, int counted = -1) {
        std::string bytes;
        for (const Score& s : scores)
            bytes += packScoreRecord("12-01-2026", s.subject, s.mode, s.asked, s.score);
        writeFile(driveC() / "SCORES.DAT", bytes);
        writeFile(driveC() / "SCORE.CNT",
                  std::to_string(counted < 0 ? scores.size() : std::size_t(counted)) + "\r\n");
    }
    // J, D, a key for the ready prompt, and then the answer to the delete question.
    void printScores(const std::string& deleteAnswer) {
        backend_.key("J").key("D").key(" ").key(deleteAnswer);
    }
};

TEST_F(ScorePrintoutTest, WhileTheJobRunsRowElevenShowsOnlyTheDirectory) {
    writeThreeScores();
    // The stand-by screen is gone once the job ends, so frames are recorded from the ready prompt
    // on and searched afterwards.
    backend_.key("J").key("D").then([this] { backend_.recordFrames(); }).key(" ").key("n");
    runProgramToEnd();
    const std::vector<Screen>& frames = backend_.frames();
    const auto printing = std::find_if(frames.begin(), frames.end(), [](const Screen& s) {
        // rowBytes counts from 0, so offset 19 is screen column 20.
        return cp437ToUtf8(s.rowBytes(8).substr(19, 42)) ==
               "Please Stand By.... Printing On-Screen    ";
    });
    ASSERT_NE(printing, frames.end());
    EXPECT_EQ(cp437ToUtf8(printing->rowBytes(9).substr(19, 42)),
              "SCORES for Drive/Directory:               ");
    // The ready prompt that stood on row 11 is gone under the 41 blanks.
    EXPECT_EQ(printing->rowBytes(11).substr(19, 41), padded("C:\\", 41));
}

TEST_F(ScorePrintoutTest, ThreeScoresWithTheirTotals) {
    writeThreeScores();
    backend_.key("J").key("D").check([this](const Screen& s) {
        EXPECT_EQ(s.rowText(6),
                  std::string(14, ' ') + "╔" + repeat("═", 50) + "╗" + std::string(14, ' '))
            << s.dump();
        EXPECT_EQ(cells(8, 23, 42), "Please make sure your print is set up     ");
        EXPECT_EQ(cells(9, 23, 42), "according to the User's Guide.            ");
        EXPECT_EQ(cells(11, 23, 33), "    Press any Key when Ready.....");
        EXPECT_EQ(s.rowText(13),
                  std::string(14, ' ') + "╚" + repeat("═", 50) + "╝" + std::string(14, ' '));
        EXPECT_EQ(cells(17, 23, 30), "     Press <ESCAPE> to Cancel.");
    });
    backend_.key(" ").check([this](const Screen& s) {
        EXPECT_EQ(cells(8, 20, 42), "Do you want to DELETE the On-Screen Test  ") << s.dump();
        EXPECT_EQ(cells(9, 20, 42), padded("SCORES for: C:\\", 42));
        EXPECT_EQ(cells(11, 20, 42), "         Please Enter <D>elete            ");
    });
    backend_.key(keys::esc).check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());

    EXPECT_EQ(printedLines(), threeScoresPrintout());
    // Two beeps before printing, two before the delete question; the log is kept.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{
                                    {1000, 2}, {0, 2}, {1000, 2}, {1000, 2}, {0, 2}, {1000, 2}}));
    EXPECT_EQ(fileBytes(driveC() / "SCORE.CNT"), "3\r\n");
    EXPECT_FALSE(app().printer.jobOpen());
}

TEST_F(ScorePrintoutTest, HundredAndTwentyScoresGetTwoContinuationHeaders) {
    std::vector<Score> scores;
    for (int i = 1; i <= 120; ++i) scores.push_back({"S" + std::to_string(i), "Test", 10, 50});
    writeLog(scores);
    printScores(keys::enter);
    runProgramToEnd();
    const std::vector<std::string> lines = printedLines();
    // The directory fills the same kind of slot as a subject name would, and 33 blanks bring the
    // date text to its column.
    const std::string continued =
        "SCORES CONTINUED FROM: C:\\" + std::string(33, ' ') + "PRINTED: 12-22-2026";
    // 10 header lines, 50 scores, 10 empty lines, a header of 6 lines, and so on.
    for (const std::size_t at : {70u, 136u}) {
        for (std::size_t i = at - 10; i < at; ++i) EXPECT_EQ(lines[i], "") << i;
        EXPECT_EQ(lines[at], continued) << at;
        EXPECT_EQ(lines[at + 2], headings1);
        EXPECT_EQ(lines[at + 4], rule);
        EXPECT_EQ(lines[at + 5], "");
    }
    EXPECT_EQ(lines[59].substr(14, 3), "S50");
    EXPECT_EQ(lines[76].substr(14, 3), "S51");
    EXPECT_EQ(lines[142].substr(14, 4), "S101");
    // The last page starts with S101 at index 142, so S120 is at 142 + 19 = 161 and the totals
    // come after it.
    EXPECT_EQ(lines[161].substr(14, 4), "S120");
    EXPECT_EQ(lines[165].substr(0, 27), "NUMBER OF TESTS TAKEN:  120");
    // The page ends (50 - 21) + 3 lines later.
    EXPECT_EQ(lines.size(), 166u + 32);
}

TEST_F(ScorePrintoutTest, ACounterBeyondTheLogPrintsAndCountsWhatTheLogHolds) {
    // The counter says 5 but the log holds two records.
    writeLog({{"Biology", "Learn", 4, 75}, {"Biology", "Learn", 4, 25}}, 5);
    printScores(keys::esc);
    runProgramToEnd();
    const std::vector<std::string> lines = printedLines();
    ASSERT_GT(lines.size(), 16u);
    EXPECT_EQ(lines[12], "END OF SCORES");
    // The average is taken over the two scores read: (75 + 25) / 2 = 50. Dividing by the counter
    // would give 20.
    EXPECT_EQ(lines[14], "TOTAL AVERAGE:  50.000%");
    EXPECT_EQ(lines[15].substr(0, 27), "NUMBER OF TESTS TAKEN:    2");
    // Two scores leave the page count at 3, so 47 + 3 empty lines follow the 16 printed ones. The
    // last page of the 120-score test has twenty scores and a count of 21 in the same way.
    EXPECT_EQ(lines.size(), 16u + (50 - 3) + 3);
}

TEST_F(ScorePrintoutTest, AnEmptyLogPrintsNothing) {
    writeLog({});
    // With no score to print, the key at the ready prompt leads straight to the print menu and no
    // delete question is asked.
    backend_.key("J").key("D").key(" ").check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(printed(), "");
}

TEST_F(ScorePrintoutTest, EscAtTheReadyPromptPrintsNothing) {
    writeLog({{"Biology", "Learn", 4, 75}});
    // Esc here also skips the delete question, so the log cannot be deleted without having been
    // printed.
    backend_.key("J").key("D").key(keys::esc).check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_EQ(printed(), "");
}

TEST_F(ScorePrintoutTest, DeleteRemovesTheLogAndLeavesTheCounterAtZero) {
    writeLog({{"Biology", "Learn", 4, 75}});
    // The x is neither delete nor cancel: it beeps and the question waits for the d.
    printScores("x");
    backend_.key("d").check(
        [this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_FALSE(std::filesystem::exists(driveC() / "SCORES.DAT"));
    // The counter file is kept and rewritten, and the count in memory must follow it to zero.
    EXPECT_EQ(fileBytes(driveC() / "SCORE.CNT"), "0\r\n");
    EXPECT_EQ(app().shell.scoreCount, 0.0f);
    EXPECT_EQ(backend_.tones().back(), (ToneRecord{1000, 2}));  // the x
    // Three records before printing, three before the question and one for the x; the deletion
    // itself is silent.
    EXPECT_EQ(backend_.tones().size(), 7u);
}

}  // namespace
}  // namespace sk::test
