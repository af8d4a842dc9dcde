// The set-up dialogues and the random order on the subject screen: the how-many and start
// dialogues with their texts, refusals and tones, and the drawing of distinct record numbers.

#include "study/study_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "app/flow_exits.h"
#include "console/screen_kit.h"
#include "study/study_fixture.h"

namespace sk::test {
namespace {

// The tone of a refused entry, 1000 Hz for 2 ticks. Comparing the whole tone list with copies of
// it checks the number of refusals and that no other tone sounded.
const ToneRecord wrongKey{1000, 2};

class StudySetupTest : public StudyFlowTest {
protected:
    // Runs a set-up step on a fresh subject screen; true when it left for the main menu.
    template <typename Step>
    bool runStep(Step step) {
        // Set inside the flow and read once runFlow has returned, hence the capture by reference.
        // Only GoToMainMenu is turned into true; another exception is not caught here.
        bool abandoned = false;
        runFlow([&](App& a) {
            drawSubjectScreen(a.console, a.catalogue.subjectName);
            try {
                step(a);
            } catch (const GoToMainMenu&) {
                abandoned = true;
            }
        });
        return abandoned;
    }
    // Only queues the keys. A test therefore scripts its whole dialogue first, with the screen
    // checks placed between the entries, and then runStep plays it.
    void enter(const std::string& text) { backend_.type(text).key(keys::enter); }
};

TEST_F(StudySetupTest, HowManyShowsTheBankAndTakesAllInAnyCase) {
    for (const std::string entry : {"ALL", "all", "All"}) {
        selectFixture(50);
        // A leftover record number, so that the 1 expected below proves the step sets it.
        app().question.currentRecord = 7;
        backend_.check([](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 22, 5, 71),
                      "You have 50 questions in the Test     Enter the NUMBER of questions you");
            EXPECT_EQ(
                cellsOf(s, 23, 5, 76),
                "Bank: Biology                         want to work with, or 'ALL':         ║");
            // The colon of the prompt stands in column 70, so typing starts right after it.
            // Columns 71 to 79 are the entry field and 80 is the frame.
            EXPECT_EQ(s.cursor().column, 71);
        });
        enter(entry);
        EXPECT_FALSE(runStep(askWorkCount)) << entry;
        EXPECT_EQ(app().study.workCount, 50) << entry;
        EXPECT_EQ(app().question.currentRecord, 1) << entry;
        EXPECT_TRUE(backend_.tones().empty()) << entry;
    }
}

TEST_F(StudySetupTest, HowManyRefusesNonDigitsAndTakesTooManyAsTheWholeBank) {
    selectFixture(50);
    // The full stop makes this neither the word ALL nor a number, so it is refused like "1x"
    // below.
    enter("ALL.");
    backend_.check([](const Screen& s) {
        // The refused entry is blanked and the question asked again.
        EXPECT_EQ(cellsOf(s, 23, 71, 9), std::string(9, ' '));
    });
    enter("1x");
    // More than the bank's 50 is no refusal: it becomes 50 without a tone, so the two tones
    // expected come from "ALL." and "1x".
    enter("75");
    EXPECT_FALSE(runStep(askWorkCount));
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{wrongKey, wrongKey}));
    EXPECT_EQ(app().study.workCount, 50);
    EXPECT_EQ(app().question.currentRecord, 1);
}

TEST_F(StudySetupTest, HowManyOfZeroOrNothingAbandonsTheRun) {
    // Enter alone and "000" count as zero just like "0", and each ends in GoToMainMenu instead of
    // a new prompt.
    for (const std::string entry : {"0", "", "000"}) {
        selectFixture(50);
        enter(entry);
        EXPECT_TRUE(runStep(askWorkCount)) << "'" << entry << "'";
    }
}

// The last start that leaves room for ten questions is 50 - 10 + 1 = 41, which covers records 41
// to 50.
TEST_F(StudySetupTest, TenOfFiftyOffersOneToFortyOne) {
    selectFixture(50);
    app().question.currentRecord = 1;
    enter("10");
    // Runs after "10" has been taken, so it sees the start dialogue, already showing the range
    // worked out from that count.
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 3, 75),
                  "  You're working with 10 question(s).   What number would you like to begin");
        EXPECT_EQ(cellsOf(s, 23, 3, 47), "  Please pick a number from 1 to 41     with?  ");
        EXPECT_EQ(s.cursor().column, 49);
    });
    enter("42");
    // The refused 42 must be gone from the field, ten cells from column 49, before the next entry
    // is typed.
    backend_.check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 23, 49, 10), "          "); });
    enter("0");
    enter("4a");
    enter("41");
    EXPECT_FALSE(runStep([](App& a) {
        askWorkCount(a);
        askStartNumber(a);
    }));
    EXPECT_EQ(app().study.workCount, 10);
    EXPECT_EQ(app().question.currentRecord, 41);
    // 42 and 0 beep; the non-digit entry is only blanked.
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{wrongKey, wrongKey}));
}

TEST_F(StudySetupTest, WholeBankSkipsTheStartOutsideTheFlashDrills) {
    selectFixture(5);
    // Five of five leaves 5 - 5 + 1 = 1 as the only start, so no key is scripted for
    // askStartNumber, which must return without asking.
    enter("5");
    EXPECT_FALSE(runStep([](App& a) {
        askWorkCount(a);
        askStartNumber(a);
    }));
    EXPECT_EQ(app().question.currentRecord, 1);
    EXPECT_TRUE(backend_.scriptDone());
}

TEST_F(StudySetupTest, FlashDrillsOfferTheWholeBank) {
    selectFixture(30);
    app().flags.flashFlow = true;
    // The dialogue names the bank's 30 questions here, not this work count of 1.
    app().study.workCount = 1;
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 35), "You're working with 30 question(s).");
        EXPECT_EQ(cellsOf(s, 23, 5, 33), "Please pick a number from 1 to 30");
    });
    enter("31");
    enter("30");
    EXPECT_FALSE(runStep(askStartNumber));
    EXPECT_EQ(app().question.currentRecord, 30);
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{wrongKey}));
}

TEST_F(StudySetupTest, AnEmptyBankOffersNoStartAndLeavesForTheMenu) {
    // With no records the range from 1 is empty and no entry could be accepted. No key is queued,
    // so the step has to leave by itself.
    selectFixture(0);
    app().flags.flashFlow = true;
    app().study.workCount = 1;
    EXPECT_TRUE(runStep(askStartNumber));
}

TEST_F(StudySetupTest, DrawingTheWholeBankGivesAPermutation) {
    selectFixture(40);
    app().study.workCount = 40;
    // This mode gives the "Exercise" wording on rows 22 and 24; the next test, which sets no mode,
    // expects "Test..." on rows 21 and 23.
    app().flags.modeNumber = DrillMode::perfectMatch;
    EXPECT_FALSE(runStep(drawRandomOrder));
    const auto& order = app().study.orderList;
    // Entry 0 is unused, 1 to 40 hold the drawn numbers and 41 is a closing zero: 42 entries at
    // least.
    ASSERT_GE(order.size(), 42u);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[41], 0);  // the read-ahead after the last question reads nothing
    std::vector<long> drawn(order.begin() + 1, order.begin() + 41);
    std::vector<long> sorted = drawn;
    std::sort(sorted.begin(), sorted.end());
    std::vector<long> all(40);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(sorted, all);
    EXPECT_NE(drawn, all);  // a drawn order, not the stored one
    EXPECT_EQ(app().study.orderPosition, 1);
    // The first drawn number is already the current record when the step returns, matching order
    // position 1.
    EXPECT_EQ(app().question.currentRecord, order[1]);
    EXPECT_EQ(cells(22, 5, 67),
              "   Stand by...   Preparing Your Random  40  Question Exercise.     ");
    EXPECT_EQ(cells(24, 5, 44), "             ....Searching for question: 40 ");
}

TEST_F(StudySetupTest, DrawingTenOfFiftyGivesDistinctNumbersInTheBank) {
    selectFixture(50);
    app().study.workCount = 10;
    EXPECT_FALSE(runStep(drawRandomOrder));
    const auto& order = app().study.orderList;
    // A set drops repeats, so ten members mean ten different numbers, and its first and last are
    // the smallest and largest drawn.
    std::set<long> distinct(order.begin() + 1, order.begin() + 11);
    EXPECT_EQ(distinct.size(), 10u);
    EXPECT_GE(*distinct.begin(), 1);
    EXPECT_LE(*distinct.rbegin(), 50);
    // The closing zero follows the ten drawn numbers, not the bank's 50.
    EXPECT_EQ(order[11], 0);
    EXPECT_EQ(cells(21, 5, 63), "   Stand by...    Preparing Your Random  10  Question Test...  ");
    EXPECT_EQ(cells(23, 5, 74),
              "   This could take a little while... Don't want any repeat questions.     ");
}

TEST_F(StudySetupTest, DrawingLargeAndTinyBanks) {
    selectFixture(1);
    app().study.workCount = 1;
    EXPECT_FALSE(runStep(drawRandomOrder));
    EXPECT_EQ(app().study.orderList[1], 1);
    EXPECT_EQ(app().question.currentRecord, 1);

    // Beyond the 1500 entries a fixed list would hold.
    selectFixture(2000);
    app().study.workCount = 2000;
    EXPECT_FALSE(runStep(drawRandomOrder));
    std::set<long> distinct(app().study.orderList.begin() + 1,
                            app().study.orderList.begin() + 2001);
    // 2000 different numbers with 2000 as the largest leave no gap, provided none is below 1.
    EXPECT_EQ(distinct.size(), 2000u);
    EXPECT_EQ(*distinct.rbegin(), 2000);
}

TEST_F(StudySetupTest, DrawingFromAnEmptyBankLeavesForTheMenu) {
    selectFixture(0);
    // There is nothing to draw, so the step must leave through GoToMainMenu rather than search for
    // a number.
    app().study.workCount = 0;
    EXPECT_TRUE(runStep(drawRandomOrder));
}

}  // namespace
}  // namespace sk::test
