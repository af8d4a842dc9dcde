// The practice test from the main menu: the timed or standard choice, one answer a question
// with the correct-answer panel, the time limit with its minutes left, the end at the
// deadline (also while a panel waits) and the scores logged as "Test" and "Time".

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "study/study_fixture.h"

namespace sk::test {
namespace {

// Each test starts on a fresh bank of ten numbered questions, whose right answer is A; tests that
// need other questions write their own bank over it.
class PracticeTestTest : public StudyFlowTest {
protected:
    void SetUp() override { writeNumberedBank(10); }
    // Queues the way into a test: O at the main menu, subject A, the number of questions, then the
    // key for timed or standard. Nothing runs yet, so a test can add its answers behind it.
    void startTest(const std::string& howMany, const std::string& choice) {
        backend_.key("O").key("A").type(howMany).key(keys::enter).key(choice);
    }
    // A score record is 55 characters: 40 that are skipped here, then 15 with the kind in 6, the
    // number of questions in 4 and the score in 5. An empty log makes substr throw, so a test that
    // expects no score reads scoreLog itself.
    std::string loggedTail() { return scoreLog().substr(40); }
};

TEST_F(PracticeTestTest, StandardTestOfTenWithSevenRightScoresSeventy) {
    startTest("ALL", "x");  // x is refused at the choice
    backend_.key("s");
    for (int n = 1; n <= 10; ++n) {
        // Questions 3, 6 and 9 are answered wrongly, which leaves 7 of 10 right. A wrong answer
        // needs one key more, because its panel waits; a right one goes straight on.
        if (n % 3 == 0) {
            backend_.key("B");
            if (n == 3) {
                backend_.check([](const Screen& s) {
                    EXPECT_EQ(
                        cellsOf(s, 21, 5, 70),
                        "                             INCORRECT!                               ");
                    EXPECT_EQ(cellsOf(s, 22, 5, 17), "Correct Answer: A");
                    EXPECT_EQ(cellsOf(s, 22, 48, 14), "Reference:Ref ");
                });
            }
            backend_.key(keys::enter);
        } else {
            backend_.key("A");
        }
    }
    runProgramToEnd();
    EXPECT_EQ(cells(21, 5, 71),
              " You Answered 10 Questions.  Scoring 7 out of 10 Questions Correctly   ");
    EXPECT_EQ(cells(22, 5, 49), "                    For a Final Score of   70.00%");
    // The question is taken off the screen.
    for (int r = 5; r <= 16; ++r) EXPECT_EQ(cells(r, 5, 69), std::string(69, ' ')) << r;
    EXPECT_EQ(loggedTail(), "Test  10  70   ");
    // One 1000 tone of length 3 and one 700 tone of length 6 for each of the three wrong answers.
    EXPECT_EQ(countTones(1000, 3), 3);
    EXPECT_EQ(countTones(700, 6), 3);
}

TEST_F(PracticeTestTest, TheChoiceScreenAndTheRandomOrder) {
    startTest("ALL", "");
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 69),
                  "       Do you want to take a Timed Base Test or a Standard Test?     ");
        EXPECT_EQ(cellsOf(s, 23, 5, 69),
                  "             Please enter <T>imed or <S>tandard (Not Timed)          ");
    });
    std::set<std::string> shown;
    backend_.key("S");
    for (int n = 1; n <= 10; ++n) {
        // The check runs after this loop has ended, so n is captured by value. The set outlives
        // the run and can be captured by reference.
        backend_.check([&shown, n](const Screen& s) {
            // The number is right-aligned in five cells with its point and a blank: "  9. " and
            // then " 10. ".
            EXPECT_EQ(cellsOf(s, 6, 5, 5), (n < 10 ? "  " : " ") + std::to_string(n) + ". ");
            shown.insert(cellsOf(s, 6, 10, 20));
        });
        backend_.key("A");
    }
    runProgramToEnd();
    EXPECT_EQ(shown.size(), 10u);  // ten different questions, none twice
    EXPECT_EQ(loggedTail(), "Test  10  100  ");
}

TEST_F(PracticeTestTest, EscapeAfterFourAnswersScoresOverTheAnswersGiven) {
    startTest("8", "S");
    // The blank closes the panel of the wrong C, so it is not an answer. That leaves A, A, C and
    // A: 3 of 4 right, or 75, although 8 questions were asked for.
    backend_.key("A").key("A").key("C").key(" ").key("A").key(keys::esc);
    runProgramToEnd();
    EXPECT_EQ(cells(21, 5, 69),
              " You Answered 4 Questions.  Scoring 3 out of 4 Questions Correctly   ");
    EXPECT_EQ(loggedTail(), "Test  4   75   ");
}

TEST_F(PracticeTestTest, TimedTestEndsAtItsDeadlineWithUnansweredQuestionsWrong) {
    startTest("ALL", "t");
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 70),
                  "          What will be the maximum allowable time for this test?      ");
        EXPECT_EQ(s.cursor().column, 48);
    });
    // The whole entry is dropped and asked for again; the 2 typed next starts from an empty field.
    backend_.type("2x").key(keys::enter);  // refused
    backend_.type("2").key(keys::enter);
    backend_.check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 3, 60, 16), "  2.00 Min. Left"); });
    // Half a minute of the two is used up here, which the display shows as 1.50 left.
    backend_.key("A").key("A").wait(30).key("A");
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 3, 60, 16), "  1.50 Min. Left");
        EXPECT_EQ(cellsOf(s, 6, 5, 5), "  4. ");
    });
    // 30 + 91 = 121 seconds, one more than the 120 allowed, so the test ends with question 4 on
    // the screen.
    backend_.wait(91);
    // The first key after the score is thrown away when the user was hurrying.
    backend_.key("Z");
    runProgramToEnd();
    // The three answers given are measured against all 10 questions, so the score is 30 and not
    // 100. Ending a standard test with Escape divides by the answers given instead.
    EXPECT_EQ(cells(21, 5, 71),
              " You Answered 3 Questions.  Scoring 3 out of 10 Questions Correctly    ");
    EXPECT_EQ(cells(22, 5, 49), "                    For a Final Score of   30.00%");
    EXPECT_EQ(loggedTail(), "Time  10  30   ");
    EXPECT_TRUE(app().study.hurryFlag);  // seven questions were still to come
}

TEST_F(PracticeTestTest, AQuestionWithoutAUsableAnswerLetterCountsNowhereTimedOrNot) {
    std::vector<WorkingQuestion> questions;
    for (int i = 1; i <= 10; ++i) questions.push_back(numberedQuestion(i));
    // Indexes 3 and 6 are questions 4 and 7: one has a blank for its answer, the other a letter
    // that cannot be used.
    questions[3][questionRecord::answerEntry] = " ";
    questions[6][questionRecord::answerEntry] = "F";
    writeBank(questions);
    for (const char* choice : {"s", "t"}) {
        SCOPED_TRACE(choice);
        startTest("ALL", choice);
        if (std::string(choice) == "t") backend_.type("30").key(keys::enter);
        // The two questions are still shown and still take a key, so ten answers are needed, but
        // they count neither as answered nor as wrong: 8 of 8.
        for (int n = 1; n <= 10; ++n) backend_.key("A");
        backend_.check([](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 21, 5, 71),
                      " You Answered 8 Questions.  Scoring 8 out of 8 Questions Correctly     ");
            EXPECT_EQ(cellsOf(s, 22, 5, 50), "                    For a Final Score of  100.00% ");
        });
        // Closes the score, so that the second round starts from the main menu again.
        backend_.key(keys::enter);
    }
    runProgramToEnd();
    // The second record starts at 55, so its tail is at 55 + 40 = 95.
    EXPECT_EQ(scoreLog().substr(40, 15) + scoreLog().substr(95, 15),
              "Test  8   100  Time  8   100  ");
}

TEST_F(PracticeTestTest, TheDeadlinePassesWhileTheCorrectAnswerPanelWaits) {
    startTest("ALL", "T");
    backend_.type("1").key(keys::enter);
    backend_.key("A").key("B").wait(45);
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 17), "Correct Answer: A");
        // The minutes left go on falling while the panel waits.
        EXPECT_EQ(cellsOf(s, 3, 60, 16), "  0.24 Min. Left");
    });
    // 45 + 20 seconds pass the one-minute limit with the panel still open. No key closes it, so
    // the deadline itself has to end the wait.
    backend_.wait(20);
    runProgramToEnd();
    EXPECT_EQ(cells(21, 5, 71),
              " You Answered 2 Questions.  Scoring 1 out of 10 Questions Correctly    ");
    EXPECT_EQ(cells(24, 5, 49), "                     Press any Key to Continue...");
    EXPECT_EQ(loggedTail(), "Time  10  10   ");
}

TEST_F(PracticeTestTest, ATimedTestRunsOnAcrossMidnight) {
    // The new backend replaces the old one together with its script, so this must come before any
    // key is queued. It starts one minute before midnight.
    backend_ = ScriptedBackend(ScriptedBackend::localTimeOf(2026, 12, 22, 23, 59, 0));
    startTest("ALL", "T");
    backend_.type("2").key(keys::enter).key("A").wait(75);
    backend_.check([](const Screen& s) {
        // Past midnight, and still 45 seconds to go.
        EXPECT_EQ(cellsOf(s, 3, 60, 16), "  0.75 Min. Left");
    });
    backend_.key("A").wait(50);
    runProgramToEnd();
    EXPECT_EQ(cells(21, 5, 71),
              " You Answered 2 Questions.  Scoring 2 out of 10 Questions Correctly    ");
    EXPECT_EQ(loggedTail(), "Time  10  20   ");
}

TEST_F(PracticeTestTest, AShuffledQuestionIsJudgedByTheLetterItIsShownUnder) {
    writeBank({numberedQuestion(1, "C", false), numberedQuestion(2, "C", false)});
    // Per question: the letter the correct text "Third" is shown under, read off the screen.
    std::vector<char> shownUnder;
    // The step queues itself again for the second question, so it needs a name it can capture, and
    // it must stay alive until the program has ended.
    std::function<void()> answer = [&] {
        const Screen& s = app().console.screen();
        // Away from the answer prompt there is nothing to read, so the step ends without queuing a
        // key.
        if (cellsOf(s, 22, 20, 17) != "What do you think") return;
        for (int r = 8; r <= 11; ++r) {
            const std::string line = cellsOf(s, r, 10, 10);
            if (line.find("Third") != std::string::npos) shownUnder.push_back(line[0]);
        }
        // The alternatives are lettered a to d on the screen; the key and the panel use capitals.
        const char right = static_cast<char>(shownUnder.back() - 'a' + 'A');
        if (shownUnder.size() == 1) {
            backend_.key(std::string(1, right)).then(answer);
        } else {
            // A wrong letter: the panel names the letter on screen, in capitals.
            backend_.key(std::string(1, right == 'A' ? 'B' : 'A')).then([&app = app(), right] {
                EXPECT_EQ(cellsOf(app.console.screen(), 22, 5, 17),
                          std::string("Correct Answer: ") + right);
            });
        }
    };
    startTest("ALL", "S");
    backend_.then(answer);
    runProgramToEnd();
    ASSERT_EQ(shownUnder.size(), 2u);
    for (char letter : shownUnder) EXPECT_TRUE(letter >= 'a' && letter <= 'd') << letter;
    // One question was answered by its shown letter and one against it. Judging by the stored C
    // instead would miscount whenever the shuffle had moved the text.
    EXPECT_EQ(app().study.askedCount, 2.0f);
    EXPECT_EQ(app().study.wrongCount, 1.0f);
}

TEST_F(PracticeTestTest, ZeroMinutesEndsAtTheFirstPromptWithoutAScore) {
    startTest("ALL", "T");
    // The limit has passed before a question can be answered. With no answers there is nothing to
    // score, so the main menu returns at once and the log stays empty.
    backend_.type("0").key(keys::enter).wait(2);
    runProgramToEnd();
    EXPECT_EQ(cells(18, 45, 28), "O. Practice TESTING (Random)");
    EXPECT_EQ(scoreLog(), "");
}

}  // namespace
}  // namespace sk::test
