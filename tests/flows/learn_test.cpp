// Learn from the main menu on fixture banks: the questions in stored order, the try-again
// panel, the count of every attempt, the final score screen and the logged line.

#include <gtest/gtest.h>

#include "study/study_fixture.h"

namespace sk::test {
namespace {

class LearnTest : public StudyFlowTest {
protected:
    void SetUp() override { writeNumberedBank(8); }
    void startLearn(const std::string& howMany) {
        backend_.key("L").key("A").type(howMany).key(keys::enter);
    }
};

TEST_F(LearnTest, OneSecondAttemptInFourGivesFiveAnswersAndEighty) {
    writeNumberedBank(4);
    startLearn("ALL");
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 6, 5, 24), "  1. Question 1 stem    ");
        EXPECT_EQ(cellsOf(s, 8, 10, 10), "A. First 1");
        EXPECT_EQ(cellsOf(s, 22, 5, 74),
                  "               What do you think the CORRECT answer is?                   ");
        EXPECT_EQ(cellsOf(s, 23, 5, 66),
                  "               (Enter: A - D)  or  <Escape> to Exit               ");
    });
    backend_.key("A").key("E").key("c");  // E is no offered letter; c is wrong
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 21, 5, 71),
                  "                             INCORRECT!                                ");
        EXPECT_EQ(cellsOf(s, 22, 5, 59),
                  "Please Check the Reference!" + std::string(16, ' ') + "Reference: Ref 2");
        EXPECT_EQ(cellsOf(s, 24, 5, 71),
                  "           Please Try Again...     Press any Key to Continue...        ");
    });
    backend_.key(" ");
    backend_.check([](const Screen& s) {
        // The same question is asked again.
        EXPECT_EQ(cellsOf(s, 6, 5, 19), "  2. Question 2 ste");
        EXPECT_EQ(cellsOf(s, 22, 20, 20), "What do you think th");
    });
    backend_.key("a").key("A").key("A");
    runProgramToEnd();
    EXPECT_EQ(cells(21, 5, 70),
              " You Answered 5 Questions.  Scoring 4 out of 5 Questions Correctly    ");
    EXPECT_EQ(cells(22, 5, 74),
              "                    For a Final Score of   80.00%" + std::string(25, ' '));
    EXPECT_EQ(cells(24, 5, 70),
              "                     Press any Key to Continue...                     ");
    EXPECT_EQ(scoreLog(), "12-22-2026Biology" + std::string(23, ' ') + "Learn 5   80   ");
    EXPECT_EQ(scoreCounter(), "1\r\n");
    // The wrong-key tone for E, then the two tones of the wrong answer.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}, {1000, 3}, {700, 6}}));
}

TEST_F(LearnTest, ThreeFromFiveShowsQuestionsFiveToSevenNumberedFromOne) {
    startLearn("3");
    backend_.type("5").key(keys::enter);
    for (int n = 1; n <= 3; ++n) {
        backend_.check([n](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 6, 5, 20),
                      "  " + std::to_string(n) + ". Question " + std::to_string(n + 4) + " stem");
        });
        backend_.key("A");
    }
    backend_.key("x");  // leaves the score screen
    runProgramToEnd();
    EXPECT_EQ(cells(12, 45, 23), "L. LEARN a Subject Area");
    EXPECT_EQ(scoreLog().substr(40), "Learn 3   100  ");
}

TEST_F(LearnTest, EscapeBeforeTheFirstAnswerLogsNothing) {
    writeFile(driveC() / "SCORE.CNT", "100\r\n");
    // A full log of 100 distinct lines.
    std::string log;
    for (int k = 1; k <= 100; ++k) {
        std::string line = "12-01-2026Old " + std::to_string(k);
        line.resize(55, ' ');
        log += line;
    }
    writeFile(driveC() / "SCORES.DAT", log);
    startLearn("2");
    backend_.type("1").key(keys::enter).key(keys::esc);
    runProgramToEnd();
    EXPECT_EQ(cells(12, 45, 23), "L. LEARN a Subject Area");  // the main menu at once
    EXPECT_EQ(scoreLog(), log);
    EXPECT_EQ(scoreCounter(), "100\r\n");

    // The next run with a score keeps the last 100: the former line 2 becomes line 1.
    backend_.key("L").key("A").type("1").key(keys::enter).type("1").key(keys::enter).key("A");
    runProgramToEnd();
    const std::string after = scoreLog();
    ASSERT_EQ(after.size(), 100u * 55);
    EXPECT_EQ(after.substr(0, 55), log.substr(55, 55));
    EXPECT_EQ(after.substr(98 * 55, 55), log.substr(99 * 55, 55));
    EXPECT_EQ(after.substr(99 * 55 + 40), "Learn 1   100  ");
    EXPECT_EQ(scoreCounter(), "100\r\n");
}

// A log of 100 lines that a text editor ended with CR LF, under a counter past 100: one run
// leaves the 99 newest old lines and the new score, each whole, as the program's records.
TEST_F(LearnTest, AFullLogOfEndedLinesUnderALargerCounterKeepsItsNewestLinesWhole) {
    std::string lines;
    for (int k = 1; k <= 100; ++k) {
        std::string line = "12-01-2026Old " + std::to_string(k);
        line.resize(55, ' ');
        lines += line;
    }
    std::string ended;
    for (int k = 0; k < 100; ++k)
        ended += lines.substr(static_cast<std::size_t>(k) * 55, 55) + "\r\n";
    writeFile(driveC() / "SCORES.DAT", ended);
    writeFile(driveC() / "SCORE.CNT", "150\r\n");
    startLearn("1");
    backend_.type("1").key(keys::enter).key("A");
    runProgramToEnd();
    const std::string after = scoreLog();
    ASSERT_EQ(after.size(), 100u * 55);
    EXPECT_EQ(after.substr(0, 99 * 55), lines.substr(55));
    EXPECT_EQ(after.substr(99 * 55),
              "12-22-2026Biology" + std::string(23, ' ') + "Learn 1   100  ");
    EXPECT_EQ(scoreCounter(), "100\r\n");
}

TEST_F(LearnTest, ALostCounterIsMadeAfreshAndTheNextScoreIsLineOne) {
    std::string old = "12-01-2026Old";
    old.resize(110, ' ');
    writeFile(driveC() / "SCORES.DAT", old);
    std::filesystem::remove(driveC() / "SCORE.CNT");
    startLearn("1");
    backend_.type("2").key(keys::enter).key("A");
    runProgramToEnd();
    EXPECT_EQ(scoreLog().substr(0, 55),
              "12-22-2026Biology" + std::string(23, ' ') + "Learn 1   100  ");
    EXPECT_EQ(scoreCounter(), "1\r\n");
}

TEST_F(LearnTest, AZeroCountReturnsToTheMenu) {
    startLearn("0");
    runProgramToEnd();
    EXPECT_EQ(cells(12, 45, 23), "L. LEARN a Subject Area");
    EXPECT_FALSE(std::filesystem::exists(driveC() / "SCORES.DAT"));
}

TEST_F(LearnTest, AQuestionWithoutAnAnswerLetterIsPassedOverUncounted) {
    // As the editor can save it when left with Ctrl+C before the answer was typed.
    writeBank({numberedQuestion(1), numberedQuestion(2, " "), numberedQuestion(3, "B")});
    startLearn("ALL");
    backend_.key("A").key("C").key("B");
    runProgramToEnd();
    EXPECT_EQ(cells(21, 5, 69),
              " You Answered 2 Questions.  Scoring 2 out of 2 Questions Correctly   ");
    EXPECT_TRUE(backend_.tones().empty());
}

}  // namespace
}  // namespace sk::test

namespace sk::test {
namespace {

// On a medium that takes no writes (every open for writing refused as write-protected), learn
// reads the bank and asks every question; only the score log at the end meets the write
// protection.
TEST_F(LearnTest, AWriteProtectedBankIsLearnt) {
    writeNumberedBank(2);
    backend_.key("L").then([this] { app().files.refuseWrites(true); });
    backend_.key("A").type("ALL").key(keys::enter);
    backend_.check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 6, 5, 19), "  1. Question 1 ste"); });
    backend_.key("A");
    backend_.check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 6, 5, 19), "  2. Question 2 ste"); });
    backend_.key("A");
    runProgramToEnd();
    EXPECT_NE(screen().dump().find("is WRITE PROTECTED!"), std::string::npos) << screen().dump();
}

}  // namespace
}  // namespace sk::test
