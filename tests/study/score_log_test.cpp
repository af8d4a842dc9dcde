// The score log files: the 55-byte line field by field, SCORE.CNT, the re-read of the counter
// and the rule that keeps the last 100 scores.

#include "study/score_log.h"

#include <gtest/gtest.h>

#include "store/score_counter.h"
#include "study/study_fixture.h"

namespace sk::test {
namespace {

// Checks the score log from the single record up to the whole file. The record tests pack and
// unpack text without touching the disk; the file tests lay down SCORES.DAT and SCORE.CNT, run
// logScore or readScoreLog, and compare the bytes or the records read back. The count in
// shell.scoreCount links the steps: it is loaded from SCORE.CNT or set directly, decides where
// logScore puts the next line, and limits how many lines readScoreLog returns.
TEST(ScoreRecordTest, FieldsArePaddedAndCutToTheirWidths) {
    struct Case {
        float asked, score;
        std::string askedField, scoreField;
    };
    // Numbers start with a blank, which uses up one cell of the field: 200/3 keeps five characters
    // in six cells, " 66.66", and 1000 keeps three digits in four cells, " 100".
    const Case cases[] = {
        {5, 80, " 5  ", " 80   "},   {3, 200.0f / 3.0f, " 3  ", " 66.66"},  // cut, not rounded
        {10, 100, " 10 ", " 100  "}, {8, 87.5, " 8  ", " 87.5 "},
        {1000, 0, " 100", " 0    "},  // counts of four digits are cut
    };
    for (const Case& c : cases) {
        const std::string record =
            packScoreRecord("12-22-2026", "Biology", "Learn", c.asked, c.score);
        ASSERT_EQ(record.size(), 55u);
        // The first 45 bytes are the date in 10, the subject padded to 30 (7 letters and 23
        // blanks) and the mode in 5.
        EXPECT_EQ(record.substr(0, 45), "12-22-2026Biology" + std::string(23, ' ') + "Learn");
        EXPECT_EQ(record.substr(45, 4), c.askedField) << c.asked;
        EXPECT_EQ(record.substr(49, 6), c.scoreField) << c.score;
        const ScoreRecord back = unpackScoreRecord(record);
        EXPECT_EQ(back.mode, "Learn");
        EXPECT_EQ(back.askedField, c.askedField);
        EXPECT_EQ(back.scoreField, c.scoreField);
    }
    const std::string longName(40, 'x');
    EXPECT_EQ(packScoreRecord("12-22-2026", longName, "Time", 10, 30).substr(10, 35),
              std::string(30, 'x') + "Time ");
    // The score is read back from the cut text, so it is 66.66 and the lost digits do not return.
    EXPECT_FLOAT_EQ(unpackScoreRecord(packScoreRecord("d", "s", "Test", 3, 200.0f / 3)).score(),
                    66.66f);
}

class ScoreLogTest : public StudyFlowTest {
protected:
    void SetUp() override {
        app().shell.dataPath = "C:\\";
        app().catalogue.subjectName = "Biology";
    }
    // A log of n lines whose line k has k questions asked.
    void writeLog(int n) {
        // The line number is stored in both the subject and the asked count, so a test can tell
        // which line has moved where. The counter is written to match.
        std::string bytes;
        for (int k = 1; k <= n; ++k)
            bytes += packScoreRecord("12-01-2026", "Old " + std::to_string(k), "Test",
                                     static_cast<float>(k), 50);
        writeFile(driveC() / "SCORES.DAT", bytes);
        writeFile(driveC() / "SCORE.CNT", std::to_string(n) + "\r\n");
    }
    std::string line(int n) { return scoreLog().substr(static_cast<std::size_t>(n - 1) * 55, 55); }
};

TEST_F(ScoreLogTest, TheFirstScoreIsLineOneAndTheCounterOne) {
    writeFile(driveC() / "SCORE.CNT", "0\r\n");
    prepareScoreLog(app());
    logScore(app(), "Learn", 5, 80);
    EXPECT_EQ(scoreLog(), "12-22-2026Biology" + std::string(23, ' ') + "Learn 5   80   ");
    EXPECT_EQ(scoreCounter(), "1\r\n");
    EXPECT_EQ(app().shell.scoreCount, 1.0f);
}

TEST_F(ScoreLogTest, PrepareReadsTheLastNumberOfTheCounterAndShiftsNothing) {
    writeLog(100);
    // The two numbers differ so that the test can tell which one is used; the counter file itself
    // must stay as it is.
    writeFile(driveC() / "SCORE.CNT", "7\r\n100\r\n");
    const std::string before = scoreLog();
    prepareScoreLog(app());
    EXPECT_EQ(app().shell.scoreCount, 100.0f);
    EXPECT_EQ(scoreLog(), before);
    EXPECT_EQ(scoreCounter(), "7\r\n100\r\n");
}

// Whatever the counter says, the log is the lines it counts as far as the file holds them
// whole; the new score goes after the last of them, and a log past its 100 lines keeps the
// 99 newest. Every line stays whole in its place.
TEST_F(ScoreLogTest, TheNewScoreFollowsTheLastLineBothTheCounterAndTheFileHold) {
    struct Case {
        int held;               // lines in SCORES.DAT, line k "Old k"
        const char* counter;    // SCORE.CNT
        int lines;              // in the log afterwards, the new score last
        int firstOld;           // the old line that is line 1 then (0: none is left)
        std::string tail = "";  // bytes of a line cut short after the lines held
    };
    const Case cases[] = {
        {100, "150\r\n", 100, 2}, {150, "150\r\n", 100, 52}, {120, "150\r\n", 100, 22},
        {100, "100\r\n", 100, 2}, {100, "99\r\n", 100, 1},   {150, "100\r\n", 100, 2},
        {3, "1E+30\r\n", 4, 1},   {3, "5\r\n", 4, 1},        {50, "80\r\n", 51, 1},
        {100, "50\r\n", 51, 1},   {100, "0\r\n", 1, 0},      {3, "-4\r\n", 1, 0},
        {3, "2.5\r\n", 3, 1},     {3, "-1E+30\r\n", 1, 0},   {3, "4\r\n", 4, 1, "12-01-2026Cut"},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.held) + " lines, counter " + c.counter;
        writeLog(c.held);
        if (!c.tail.empty()) writeFile(driveC() / "SCORES.DAT", scoreLog() + c.tail);
        writeFile(driveC() / "SCORE.CNT", c.counter);
        prepareScoreLog(app());
        logScore(app(), "Learn", 5, 80);
        EXPECT_EQ(scoreCounter(), std::to_string(c.lines) + "\r\n") << where;
        ASSERT_EQ(readScoreLog(app()).size(), static_cast<std::size_t>(c.lines)) << where;
        for (int k = 1; k < c.lines; ++k) {
            const std::string old = "Old " + std::to_string(c.firstOld + k - 1) + " ";
            EXPECT_EQ(unpackScoreRecord(line(k)).subject.substr(0, old.size()), old)
                << where << ", line " << k;
        }
        EXPECT_EQ(line(c.lines).substr(10), "Biology" + std::string(23, ' ') + "Learn 5   80   ")
            << where;
        EXPECT_FALSE(std::filesystem::exists(driveC() / scoreLog::newFileName)) << where;
    }
}

// A log whose lines a text editor ended with CR LF is read line by line, not run together,
// and the next score writes it back as the program's bare records.
TEST_F(ScoreLogTest, ALogOfLinesEndedByCrLfIsReadLineByLine) {
    struct Case {
        int held;
        const char* counter;
        bool lastEnded;  // the last line too has its CR LF
        int lines;       // afterwards
        int firstOld;
    };
    const Case cases[] = {
        {100, "150\r\n", true, 100, 2}, {100, "100\r\n", true, 100, 2}, {3, "3\r\n", false, 4, 1},
        {10, "5\r\n", true, 6, 1},      {1, "1\r\n", true, 2, 1},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.held) + " lines, counter " + c.counter;
        std::string text;
        for (int k = 1; k <= c.held; ++k)
            text += packScoreRecord("12-01-2026", "Old " + std::to_string(k), "Test",
                                    static_cast<float>(k), 50) +
                    (k < c.held || c.lastEnded ? "\r\n" : "");
        writeFile(driveC() / "SCORES.DAT", text);
        writeFile(driveC() / "SCORE.CNT", c.counter);
        prepareScoreLog(app());
        const std::vector<ScoreRecord> before = readScoreLog(app());
        ASSERT_EQ(before.size(), static_cast<std::size_t>(std::min(c.held, std::atoi(c.counter))))
            << where;
        EXPECT_EQ(before.back().subject.substr(0, 4), "Old ") << where;
        EXPECT_EQ(before.back().asked(), static_cast<float>(before.size())) << where;

        logScore(app(), "Learn", 5, 80);
        EXPECT_EQ(scoreLog().size(), static_cast<std::size_t>(c.lines) * 55) << where;
        EXPECT_EQ(scoreCounter(), std::to_string(c.lines) + "\r\n") << where;
        for (int k = 1; k < c.lines; ++k)
            EXPECT_EQ(line(k),
                      packScoreRecord("12-01-2026", "Old " + std::to_string(c.firstOld + k - 1),
                                      "Test", static_cast<float>(c.firstOld + k - 1), 50))
                << where << ", line " << k;
        EXPECT_EQ(line(c.lines).substr(10), "Biology" + std::string(23, ' ') + "Learn 5   80   ")
            << where;
    }
}

TEST_F(ScoreLogTest, AFullLogDropsItsOldestLineForTheNewScore) {
    writeLog(100);
    prepareScoreLog(app());
    logScore(app(), "Time", 10, 30);
    EXPECT_EQ(scoreLog().size(), 100u * 55);
    // The blank after the 2 matters: without it "Old 20" to "Old 29" would match too.
    EXPECT_EQ(unpackScoreRecord(line(1)).subject.substr(0, 6), "Old 2 ");
    EXPECT_EQ(unpackScoreRecord(line(99)).subject.substr(0, 7), "Old 100");
    EXPECT_EQ(line(100).substr(10), "Biology" + std::string(23, ' ') + "Time  10  30   ");
    EXPECT_EQ(scoreCounter(), "100\r\n");

    const std::vector<ScoreRecord> lines = readScoreLog(app());
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[0].asked(), 2.0f);
    EXPECT_EQ(lines[99].mode, "Time ");
}

// The counter read at start-up: a number past the full log's 100 lines is a full log, so the
// next score shifts it instead of overwriting line 1.
TEST_F(ScoreLogTest, ACounterPastAFullLogShiftsTheLogForTheNextScore) {
    writeLog(100);
    writeFile(driveC() / "SCORE.CNT", "150\r\n");
    ASSERT_TRUE(readOrRecreateScoreCounter(app().store(), app().shell.scoreCount));
    logScore(app(), "Time", 10, 30);
    EXPECT_EQ(scoreLog().size(), 100u * 55);
    EXPECT_EQ(unpackScoreRecord(line(1)).subject.substr(0, 6), "Old 2 ");
    EXPECT_EQ(line(100).substr(10, 7), "Biology");
    EXPECT_EQ(scoreCounter(), "100\r\n");
    EXPECT_FALSE(std::filesystem::exists(driveC() / scoreLog::newFileName));
}

TEST_F(ScoreLogTest, TheReadingStopsWhereTheFileEnds) {
    writeLog(3);
    writeFile(driveC() / "SCORE.CNT", "5\r\n");
    app().shell.scoreCount = 5;
    EXPECT_EQ(readScoreLog(app()).size(), 3u);
    // The counter file still says 5, so a result of 2 shows that the count in memory is the limit.
    app().shell.scoreCount = 2;
    EXPECT_EQ(readScoreLog(app()).size(), 2u);
}

}  // namespace
}  // namespace sk::test
