// The scheduler over the memory model: a question's reviews replayed into its memory and due
// day, and the due-first order of a bank.

#include "history/scheduler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace sk {
namespace {

using fsrs::Rating;

TEST(SchedulerTest, ReplayingReviewsFollowsTheModelStepByStep) {
    const HistorySettings aims;
    const fsrs::Weights& w = fsrs::defaultWeights;
    const std::vector<ReviewPoint> reviews = {
        {100, Rating::good}, {103, Rating::again}, {103, Rating::good}, {110, Rating::good}};
    const QuestionSchedule s = scheduleOf(w, reviews, aims);

    std::optional<fsrs::MemoryState> m = fsrs::nextState(w, std::nullopt, 0, Rating::good);
    m = fsrs::nextState(w, m, 3, Rating::again);
    m = fsrs::nextState(w, m, 0, Rating::good);  // the same day: the short-term rule
    const std::optional<fsrs::MemoryState> before = m;
    m = fsrs::nextState(w, m, 7, Rating::good);
    ASSERT_TRUE(s.memory);
    EXPECT_DOUBLE_EQ(s.memory->stability, m->stability);
    EXPECT_DOUBLE_EQ(s.memory->difficulty, m->difficulty);
    EXPECT_EQ(s.reviews, 4);
    EXPECT_EQ(s.successes, 3);
    EXPECT_EQ(s.lastDay, 110);
    EXPECT_EQ(s.dueDay, 110 + fsrs::scheduledDays(w, before, 7, Rating::good, aims.desiredRetention,
                                                  aims.maximumInterval));
    EXPECT_DOUBLE_EQ(retrievabilityOn(w, s, 110), 1);
    EXPECT_LT(retrievabilityOn(w, s, 130), retrievabilityOn(w, s, 120));
}

// Every rating, Again, Hard, Good and Easy, replayed through the scheduler gives the reference
// scheduler's interval after each review of the vectors (make_vectors.mjs).
TEST(SchedulerTest, AllFourRatingsGiveTheReferenceIntervals) {
    std::ifstream file(SCHOLARKEEP_SOURCE_DIR "/tests/history/vectors/fsrs_vectors.csv");
    ASSERT_TRUE(file) << "the vectors file is missing";
    const auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::stringstream in(line);
        for (std::string f; std::getline(in, f, ',');) out.push_back(f);
        return out;
    };
    fsrs::Weights w{};
    HistorySettings aims;
    std::vector<ReviewPoint> reviews;
    std::map<int, int> seen;  // rating -> reviews checked
    std::string id;
    for (std::string line; std::getline(file, line);) {
        const auto f = fields(line);
        if (f[0] == "sequence") {
            id = f[1];
            aims.desiredRetention = std::stod(f[2]);
            aims.maximumInterval = std::stoi(f[3]);
            for (std::size_t i = 0; i < w.size(); ++i) w[i] = std::stod(f[4 + i]);
            reviews.clear();
            continue;
        }
        const int day = (reviews.empty() ? 1000 : reviews.back().localDay) + std::stoi(f[1]);
        const auto rating = static_cast<Rating>(std::stoi(f[2]));
        reviews.push_back({day, rating});
        const QuestionSchedule s = scheduleOf(w, reviews, aims);
        SCOPED_TRACE("sequence " + id + ", review " + line);
        // The reference may pass the maximum to keep the ratings apart; the user's maximum holds.
        ASSERT_EQ(s.dueDay - s.lastDay, std::min(std::stoi(f[5]), aims.maximumInterval));
        ASSERT_NEAR(s.memory->stability, std::stod(f[3]), 1e-3 * std::stod(f[3]));
        seen[static_cast<int>(rating)] += 1;
    }
    for (int rating = 1; rating <= 4; ++rating) EXPECT_GT(seen[rating], 500) << rating;
}

TEST(SchedulerTest, TheAimsSetTheInterval) {
    const std::vector<ReviewPoint> reviews = {
        {0, Rating::good}, {3, Rating::good}, {12, Rating::good}, {40, Rating::good}};
    HistorySettings usual, keen, capped;
    keen.desiredRetention = 0.97;
    capped.maximumInterval = 5;
    const auto due = [&](const HistorySettings& aims) {
        return scheduleOf(fsrs::defaultWeights, reviews, aims).dueDay - 40;
    };
    EXPECT_LT(due(keen), due(usual));
    EXPECT_GT(due(usual), 5);
    EXPECT_EQ(due(capped), 5);
}

TEST(SchedulerTest, DueFirstThenNeverReviewedThenTheRestByRecall) {
    const fsrs::Weights& w = fsrs::defaultWeights;
    const int today = 200;
    // Stabilities of 1, 5 and 30 days, each last reviewed on `last`, due on `due`.
    const auto made = [](double stability, int last, int due) {
        QuestionSchedule s;
        s.reviews = 1;
        s.memory = fsrs::MemoryState{stability, 5};
        s.lastDay = last;
        s.dueDay = due;
        return s;
    };
    const QuestionSchedule dueWeak = made(1, 190, 191);      // recall low
    const QuestionSchedule dueFirm = made(30, 170, 200);     // due today, recall higher
    const QuestionSchedule notDueWeak = made(5, 199, 205);   // not due
    const QuestionSchedule notDueFirm = made(30, 199, 230);  // not due, recall highest
    // Records 1 .. 7.
    const std::vector<const QuestionSchedule*> byRecord = {
        &notDueFirm, nullptr, &dueFirm, &notDueWeak, nullptr, &dueWeak, nullptr};
    EXPECT_EQ(dueFirstOrder(w, byRecord, today), (std::vector<long>{6, 3, 2, 5, 7, 4, 1}));
    // Nothing reviewed: the bank's own order.
    EXPECT_EQ(dueFirstOrder(w, {nullptr, nullptr, nullptr}, today), (std::vector<long>{1, 2, 3}));
}

}  // namespace
}  // namespace sk
