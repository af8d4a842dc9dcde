// The due-first order on a bank with a made history: the due questions by lowest recall, then
// those never reviewed, then the rest; the random order as it always was when it is not set.

#include <gtest/gtest.h>

#include "history/history_fixture.h"

namespace sk::test {
namespace {

class DueOrderTest : public HistoryFlowTest {
protected:
    void SetUp() override {
        writeNumberedBank(6);
        historyApp();  // the fixture's settings as they are now
    }
    // Reviews: 6 wrong ten days ago (due, recall lowest), 2 right forty days ago (due), 5 right
    // four days ago (due, recall highest of the due), 4 right yesterday (not due); 1 and 3 new.
    void makeHistory() {
        recordReview(numberedQuestion(6), 10, false);
        recordReview(numberedQuestion(2), 40, true);
        recordReview(numberedQuestion(5), 4, true);
        recordReview(numberedQuestion(4), 1, true);
    }
    // The number of each question asked, answering each with A.
    // doneAfter: the answer after which the "done for today" panel waits for a key.
    std::vector<int> askedInOrder(int count, int doneAfter = 0) {
        std::vector<int> asked;
        for (int n = 0; n < count; ++n) {
            backend_.check([&asked](const Screen& s) {
                const std::string stem = cellsOf(s, 6, 10, 12);  // "Question N s"
                asked.push_back(stem[9] - '0');
            });
            backend_.key("A");
            if (n + 1 == doneAfter) {
                backend_.check([](const Screen& s) {
                    EXPECT_EQ(cellsOf(s, 21, 5, 43), "                            DONE FOR TODAY!");
                });
                backend_.key(" ");
            }
        }
        runProgramToEnd();
        return asked;
    }
};

TEST_F(DueOrderTest, APracticeTestAsksTheDueFirstThenTheNewThenTheRest) {
    settings_.history.dueFirst = true;
    history_.reset();
    historyApp();
    makeHistory();
    backend_.key("O").key("A").type("ALL").key(keys::enter).key("S");
    EXPECT_EQ(askedInOrder(6, 3), (std::vector<int>{6, 2, 5, 1, 3, 4}));
    EXPECT_EQ(scoreLog().substr(40), "Test  6   100  ");
}

TEST_F(DueOrderTest, LearnTakesItsBlockFromTheStartChosenInTheDueOrder) {
    settings_.history.dueFirst = true;
    history_.reset();
    historyApp();
    makeHistory();
    backend_.key("L").key("A").type("3").key(keys::enter).type("2").key(keys::enter);
    EXPECT_EQ(askedInOrder(3), (std::vector<int>{2, 5, 1}));
    EXPECT_EQ(scoreLog().substr(40), "Learn 3   100  ");
}

TEST_F(DueOrderTest, TheRandomOrderIsTheSameWithAHistoryAsWithout) {
    makeHistory();
    backend_.key("O").key("A").type("ALL").key(keys::enter).key("S");
    const std::vector<int> withHistory = askedInOrder(6);

    // The same run in a program without a history, on a fresh scripted console; the first
    // program lets its data folder go, as it does when it ends.
    app().dataLock.release();
    ScriptedBackend backend;
    Console console(backend);
    DataDirectory directory(settings_.drives, settings_.dataHome);
    FileRegistry files(directory);
    Printer printer(settings_.printer);
    App plain(console, files, printer, settings_);
    std::vector<int> without;
    backend.key("O").key("A").type("ALL").key(keys::enter).key("S");
    for (int n = 0; n < 6; ++n) {
        backend.check(
            [&without](const Screen& s) { without.push_back(cellsOf(s, 6, 19, 1)[0] - '0'); });
        backend.key("A");
    }
    try {
        runProgram(plain);
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(withHistory, without);
    EXPECT_NE(withHistory, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace sk::test
