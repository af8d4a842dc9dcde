// Each judged answer of learn, the practice test and perfect match goes into REVIEWS.DB as one
// review of the question as the bank holds it; the flash drills record nothing.

#include <gtest/gtest.h>

#include "history/history_fixture.h"

namespace sk::test {
namespace {

class RecordingTest : public HistoryFlowTest {};

TEST_F(RecordingTest, LearnRecordsTheFirstJudgementOfEachQuestion) {
    writeNumberedBank(3);
    historyApp();
    // Question 2 wrong twice, then right: one review, Again; the later tries are no reviews.
    backend_.key("L").key("A").type("ALL").key(keys::enter);
    backend_.key("A").wait(4).key("B").key(" ").key("C").key(" ").key("A").key("A");
    runProgramToEnd();
    const std::vector<Review> reviews = storedReviews();
    ASSERT_EQ(reviews.size(), 3u);
    const fsrs::Rating expected[] = {fsrs::Rating::good, fsrs::Rating::again, fsrs::Rating::good};
    for (int k = 0; k < 3; ++k) {
        const Review& r = reviews[static_cast<std::size_t>(k)];
        EXPECT_EQ(r.question, questionIdentity(numberedQuestion(k + 1))) << k;
        EXPECT_EQ(r.rating, expected[k]) << k;
        EXPECT_EQ(r.subject, "Biology");
        EXPECT_EQ(r.mode, "learn");
        EXPECT_EQ(r.utcMs, fixtureNowMs);
        EXPECT_EQ(r.localDay, localDayOf(fixtureNowMs));
    }
    // The second question waited four seconds for its first key.
    EXPECT_NEAR(reviews[1].seconds, 4, 0.2);
    EXPECT_LT(reviews[0].seconds, 0.5);
    EXPECT_EQ(scoreLog().substr(40), "Learn 5   60   ");
    // The letters chosen, the later tries of learn with the second.
    EXPECT_EQ(reviews[0].chosen, "A");
    EXPECT_EQ(reviews[1].chosen, "B");
    EXPECT_EQ(reviews[1].laterTries, (std::vector<std::string>{"C", "A"}));
    EXPECT_TRUE(reviews[2].laterTries.empty());
    EXPECT_NE(reviews[0].run, 0);
    EXPECT_EQ(reviews[2].run, reviews[0].run);
}

TEST_F(RecordingTest, ThePracticeTestRecordsTheBankFormOfAShuffledQuestion) {
    // Shuffled alternatives: the letter on screen differs from the stored one, the identity
    // does not.
    const WorkingQuestion shuffled = makeQuestion(
        {"Which planet is red?"}, {"A. Mars", "B. Venus", "C. Jupiter"}, "A", "Sky", false);
    writeBank({shuffled});
    historyApp();
    backend_.key("O").key("A").type("ALL").key(keys::enter).key("S");
    char shown = ' ';
    backend_.then([this, &shown] {
        // Answer with the letter that now heads "Jupiter" (wrong; C in the bank).
        const Screen& s = app().console.screen();
        for (int row = 8; row <= 10; ++row)
            if (cellsOf(s, row, 10, 12).find("Jupiter") != std::string::npos)
                shown = static_cast<char>(std::toupper(cellsOf(s, row, 10, 1)[0]));
        backend_.key(std::string(1, shown)).key(keys::enter);
    });
    runProgramToEnd();
    ASSERT_NE(shown, ' ');
    EXPECT_NE(shown, 'C') << "the shuffle left Jupiter in place: the case shows nothing";
    const std::vector<Review> reviews = storedReviews();
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0].question, questionIdentity(shuffled));
    EXPECT_EQ(reviews[0].rating, fsrs::Rating::again);
    EXPECT_EQ(reviews[0].chosen, "C");
    EXPECT_EQ(reviews[0].mode, "test");
}

TEST_F(RecordingTest, ATimedTestRecordsItsModeAndNothingAfterTheTimeRunsOut) {
    writeNumberedBank(4);
    historyApp();
    backend_.key("O").key("A").type("ALL").key(keys::enter).key("T").type("1").key(keys::enter);
    backend_.key("A").key("B").key(keys::enter).wait(70).key("A");
    runProgramToEnd();
    const std::vector<Review> reviews = storedReviews();
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].mode, "timed");
    EXPECT_EQ(reviews[1].rating, fsrs::Rating::again);
}

TEST_F(RecordingTest, PerfectMatchRecordsAMissTakenBackWithYAsRight) {
    writeBank({makeQuestion({"Who wrote Hamlet?"}, {"A. Marlowe", "B. Shakespeare"}, "B", "Miss"),
               makeQuestion({"Kept in order"}, {"A. One", "B. Two"}, "A", "Marked", true)});
    historyApp();
    backend_.key("M").key("A").type("Shakespear").key(keys::enter).key("y");
    runProgramToEnd();
    const std::vector<Review> reviews = storedReviews();
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0].mode, "match");
    EXPECT_EQ(reviews[0].rating, fsrs::Rating::good);
}

TEST_F(RecordingTest, TheFlashDrillsRecordNothing) {
    writeNumberedBank(3);
    historyApp();
    backend_.key("N").key("A").type("1").key(keys::enter).key("A").key("N").key("A").key("Q");
    backend_.key("K").key("A").type("1").key(keys::enter).type("1").key(keys::enter).wait(5);
    runProgramToEnd();
    EXPECT_FALSE(std::filesystem::exists(databasePath()));
}

}  // namespace
}  // namespace sk::test
