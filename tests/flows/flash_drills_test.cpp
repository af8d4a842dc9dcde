// The card drills from the main menu: flash-card review with its keys and wrap-round, the
// flash overview's pace, and perfect match with the ways a typed answer matches, the Y
// override and the score.

#include "study/flash_drills.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "study/study_fixture.h"

namespace sk::test {
namespace {

class FlashDrillTest : public StudyFlowTest {
protected:
    bool onMenu() { return cells(16, 45, 20) == "N. FLASH CARD Review"; }
};

TEST_F(FlashDrillTest, CardReviewShowsStemAnswerReferenceAndWholeQuestion) {
    writeNumberedBank(3);
    backend_.key("N").key("A").type("3").key(keys::enter);
    backend_.check([](const Screen& s) {
        EXPECT_EQ(s.rowText(20),
                  "╔" + repeat("═", 27) + " Flash Card Review Menu " + repeat("═", 27) + "╗");
        EXPECT_EQ(cellsOf(s, 24, 4, 73),
                  "<R>eference    <A>nswer    <E>ntire Question    <N>ext Question    <Q>uit");
        EXPECT_EQ(cellsOf(s, 6, 5, 20), "  3. Question 3 stem");
        EXPECT_EQ(cellsOf(s, 8, 10, 10), std::string(10, ' '));
        EXPECT_EQ(cellsOf(s, 22, 5, 70),
                  "Try to answer the question mentally.  What do you think the answer is?");
    });
    backend_.key("a").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 8, 10, 8), "First 3 ");
        EXPECT_EQ(cellsOf(s, 22, 5, 18), "Where You Correct?");
    });
    backend_.key("A");  // the answer is shown once a card
    backend_.key("r").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 16), "Reference: Ref 3");
        EXPECT_EQ(cellsOf(s, 22, 45, 24), "Does the reference help?");
    });
    backend_.key("R").key("e").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 11, 10, 11), "D. Fourth 3");
        EXPECT_EQ(cellsOf(s, 22, 50, 17), "Correct Answer: A");
    });
    backend_.key("E");
    // N after the last record wraps round to the first; the answer may be shown again.
    backend_.key("n").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 6, 5, 20), "  1. Question 1 stem");
        EXPECT_EQ(cellsOf(s, 8, 10, 10), std::string(10, ' '));
    });
    backend_.key("A").key("x").key("q");
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}, {1000, 2}}));
    EXPECT_FALSE(std::filesystem::exists(driveC() / "SCORES.DAT"));
}

TEST_F(FlashDrillTest, OverviewShowsStemSixSecondsAndAnswerFiveAndAMarkedCardTen) {
    writeBank({numberedQuestion(1, "B", false), numberedQuestion(2, "C", true),
               numberedQuestion(3, "A", false)});
    backend_.key("K").key("A").type("1").key(keys::enter);
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 74),
                  "         How many Seconds did you want to spend on each question?         ");
    });
    backend_.type("10").key(keys::enter);
    const auto stemOnly = [](int n) {
        return [n](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 6, 5, 20),
                      "  " + std::to_string(n) + ". Question " + std::to_string(n) + " stem");
            EXPECT_EQ(cellsOf(s, 8, 10, 10), std::string(10, ' ')) << n;
        };
    };
    backend_.check([](const Screen& s) {
        EXPECT_EQ(s.rowText(20),
                  "╔" + repeat("═", 31) + " Flash OVERVIEW " + repeat("═", 31) + "╗");
        EXPECT_EQ(cellsOf(s, 24, 4, 73), std::string(67, ' ') + "<Q>uit");
    });
    backend_.check(stemOnly(1)).wait(5.8).check(stemOnly(1)).key("x");
    backend_.wait(0.4).check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 8, 10, 9), "Second 1 "); });
    backend_.wait(4.6).check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 8, 10, 9), "Second 1 "); });
    backend_.wait(0.4).check([](const Screen& s) {
        // The marked card is shown whole with its reference and correct letter.
        EXPECT_EQ(cellsOf(s, 6, 5, 20), "  2. Question 2 stem");
        EXPECT_EQ(cellsOf(s, 8, 10, 10), "A. First 2");
        EXPECT_EQ(cellsOf(s, 22, 5, 16), "Reference: Ref 2");
        EXPECT_EQ(cellsOf(s, 22, 50, 17), "Correct Answer: C");
    });
    backend_.wait(9.4).check(
        [](const Screen& s) { EXPECT_EQ(cellsOf(s, 6, 10, 10), "Question 2"); });
    backend_.wait(0.4).check(stemOnly(3));
    backend_.wait(11.2);
    runProgramToEnd();
    // After the last record the overview ends at the main menu.
    EXPECT_TRUE(onMenu());
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}}));  // for the x
}

TEST_F(FlashDrillTest, OverviewKeepsItsPaceAcrossMidnight) {
    backend_ = ScriptedBackend(ScriptedBackend::localTimeOf(2026, 12, 22, 23, 59, 57));
    writeBank({numberedQuestion(1, "B", false), numberedQuestion(2, "A", false)});
    backend_.key("K").key("A").type("1").key(keys::enter).type("4").key(keys::enter);
    backend_.wait(3.5).check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 3, 68, 5), "00:00");
        EXPECT_EQ(cellsOf(s, 8, 10, 9), "Second 1 ");
    });
    backend_.wait(2).check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 6, 10, 10), "Question 2"); });
    backend_.wait(5.5);
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
}

TEST_F(FlashDrillTest, OverviewLeavesOnQ) {
    writeNumberedBank(2);
    backend_.key("K").key("A").type("2").key(keys::enter).type("4").key(keys::enter);
    backend_.wait(1).key("Q");
    runProgramToEnd();
    EXPECT_TRUE(onMenu());

    // Marked cards at no seconds each go round and round, and Q still leaves.
    backend_.key("K").key("A").type("1").key(keys::enter).type("0").key(keys::enter);
    backend_.wait(0.5).key("q");
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
}

TEST(JudgeTypedAnswerTest, ThreeWaysToMatch) {
    struct Case {
        const char* typed;
        const char* expected;
        int result;
    };
    const Case cases[] = {
        {"the treaty of paris.", "THE TREATY OF PARIS.", 0},
        {"THE TREATY OF PARIS", "THE TREATY OF PARIS.", 0},
        {"TREATY OF PARIS", "THE TREATY OF PARIS.", 1},
        {"to be or not to be", "\"TO BE OR NOT TO BE\"", 0},
        {"To be or not", "\"TO BE OR NOT TO BE\"", 1},
        {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeTypedAnswer(c.typed, c.expected), c.result) << c.typed;
}

// Perfect match drives the answers by what is on screen, since the order is random.
class PerfectMatchTest : public FlashDrillTest {
protected:
    void SetUp() override {
        writeBank({
            makeQuestion({"Which treaty of 1783?"},
                         {"A. The Treaty of Ghent.", "B. The Treaty of Paris."}, "B", "Paris"),
            makeQuestion({"Which treaty, and when?"},
                         {"A. The Treaty of Paris, signed in", "   1783", "B. None"}, "A", "Two"),
            makeQuestion({"Which line opens the soliloquy?"},
                         {"A. \"To be, or not to be\"", "B. \"Alas\""}, "A", "Quote"),
            makeQuestion({"Who wrote Hamlet?"}, {"A. Marlowe", "B. Shakespeare"}, "B", "Miss"),
            makeQuestion({"Kept in order"}, {"A. One", "B. Two"}, "A", "Marked", true),
            makeQuestion({"Saved without a letter"}, {"A. One", "B. Two"}, " ", "Blank"),
        });
    }

    // Per stem: what to type and the key at the continue prompt.
    std::map<std::string, std::pair<std::string, std::string>> plan;
    std::vector<std::string> asked;
    std::function<void()> answerNext = [this] {
        const Screen& s = app().console.screen();
        std::string stem = cellsOf(s, 6, 10, 40);
        stem = stem.substr(0, stem.find_last_not_of(' ') + 1);
        // Only while the answer box waits, for a question of the plan.
        if (cellsOf(s, 24, 8, 13) != "Press <ENTER>" || !plan.count(stem)) return;
        asked.push_back(stem);
        const auto& [typed, next] = plan[stem];
        backend_.type(typed).key(keys::enter).key(next).then(answerNext);
    };
    void start() { backend_.key("M").key("A").then(answerNext); }
};

TEST_F(PerfectMatchTest, EveryWayToMatchAndAYAfterAMiss) {
    plan = {
        {"Which treaty of 1783?", {"the treaty of paris", " "}},
        {"Which treaty, and when?", {"The Treaty of Paris, signed in 1783", " "}},
        {"Which line opens the soliloquy?", {"To be, or not to be", " "}},
        {"Who wrote Hamlet?", {"Shakespear", "y"}},
    };
    start();
    runProgramToEnd();
    // The marked question and the one without an answer letter are not asked.
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(cells(22, 5, 69),
              " You Answered 4 Questions.  Scoring 4 out of 4 Questions Correctly   ");
    EXPECT_EQ(cells(23, 5, 49), "                    For a Final Score of  100.00%");
    EXPECT_EQ(scoreLog().substr(40), "Match 4   100  ");
    EXPECT_EQ(countTones(400, 3), 3);  // three perfect matches
    EXPECT_EQ(countTones(400, 4), 1);  // one miss
}

TEST_F(PerfectMatchTest, TheMissAndThePerfectMatchScreens) {
    plan = {
        {"Which treaty of 1783?", {"Ghent", keys::esc}},
        {"Which treaty, and when?", {"Paris", keys::esc}},
        {"Which line opens the soliloquy?", {"Hamlet", keys::esc}},
        {"Who wrote Hamlet?", {"Shakespeare", keys::esc}},
    };
    // Stop at the continue prompt of the first question to look at it.
    backend_.key("M").key("A").then([this] {
        const Screen& s = app().console.screen();
        EXPECT_EQ(cellsOf(s, 22, 8, 33), "<Esc>ape to Exit      Reference: ");
        EXPECT_EQ(cellsOf(s, 6, 5, 5), "  1. ");
        EXPECT_EQ(cellsOf(s, 14, 3, 1), "╟");
        answerNext();
    });
    runProgramToEnd();
    ASSERT_EQ(asked.size(), 1u);
    // Escape at the continue prompt still counts the judged question, here as a miss.
    EXPECT_EQ(cells(22, 5, 69),
              " You Answered 1 Questions.  Scoring 0 out of 1 Questions Correctly   ");
    EXPECT_EQ(scoreLog().substr(40), "Match 1   0    ");
}

TEST_F(PerfectMatchTest, EscapeInTheAnswerBoxLeavesTheQuestionOut) {
    backend_.key("M").key("A").key(keys::esc);
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
    EXPECT_EQ(scoreLog(), "");
}

TEST_F(PerfectMatchTest, ABankOfMarkedQuestionsHasNothingToAsk) {
    writeBank({numberedQuestion(1), numberedQuestion(2)});
    backend_.key("M").key("A");
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
    EXPECT_EQ(scoreLog(), "");
}

}  // namespace
}  // namespace sk::test
