/*
 * Checks the memory model against a recorded trace of a reference scheduler, and against the
 * meaning of stability as the time after which recall has fallen to 90%. In the trace a sequence
 * row sets the weights, the wanted retention and the longest interval for the review rows below
 * it. The loop carries these settings and the memory state from row to row, so the order of the
 * rows matters.
 */
#include "history/fsrs_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sk::fsrs {
namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) out.push_back(field);
    return out;
}

// The vectors are the reference scheduler's states and intervals for random rating sequences,
// on the default weights and on random weights within their bounds (make_vectors.mjs).
TEST(FsrsModel, FollowsTheReferenceSchedulerOnEveryVector) {
    std::ifstream file(SCHOLARKEEP_SOURCE_DIR "/tests/history/vectors/fsrs_vectors.csv");
    ASSERT_TRUE(file) << "the vectors file is missing";
    Weights w{};
    double retention = 0;
    int maximum = 0;
    std::optional<MemoryState> state;
    int sequences = 0, reviews = 0, sameDay = 0;
    std::string id;
    for (std::string line; std::getline(file, line);) {
        const auto f = fields(line);
        if (f[0] == "sequence") {
            ASSERT_EQ(f.size(), 4 + weightCount) << line;
            id = f[1];
            retention = std::stod(f[2]);
            maximum = std::stoi(f[3]);
            for (std::size_t i = 0; i < weightCount; ++i) w[i] = std::stod(f[4 + i]);
            // Without a state, the next review row counts as the first one of its question.
            state.reset();
            ++sequences;
            continue;
        }
        ASSERT_EQ(f.size(), 6u) << line;
        const double elapsed = std::stod(f[1]);
        const auto rating = static_cast<Rating>(std::stoi(f[2]));
        const double stability = std::stod(f[3]), difficulty = std::stod(f[4]);
        const int days = std::stoi(f[5]);
        SCOPED_TRACE("sequence " + id + ", review " + line);
        if (state && elapsed == 0) ++sameDay;
        // The interval depends on the state before this review, so it is taken before nextState
        // replaces that state.
        const int ours = scheduledDays(w, state, elapsed, rating, retention, maximum);
        state = nextState(w, state, elapsed, rating);
        ASSERT_NEAR(state->stability, stability, 1e-4 * stability);
        ASSERT_NEAR(state->difficulty, difficulty, 1e-4 * difficulty);
        ASSERT_EQ(ours, days);
        // carry on from the reference's state so that one slip is reported once
        state = MemoryState{stability, difficulty};
        ++reviews;
    }
    // A vectors file cut short would still pass the loop; these floors make it fail.
    EXPECT_GE(sequences, 1000);
    EXPECT_GT(sameDay, 100);
    EXPECT_GT(reviews, 10000);
}

TEST(FsrsModel, RecallIsNinetyPercentAfterOneStabilityWhateverTheDecay) {
    for (const double decay : {0.1, 0.1542, 0.5, 0.8}) {
        Weights w = defaultWeights;
        w[20] = decay;
        for (const double s : {0.5, 3.0, 400.0}) {
            EXPECT_NEAR(retrievability(w.data(), s, s), 0.9, 1e-12) << decay << " " << s;
            // At a wanted recall of 0.9 the interval is the stability itself, rounded: 5, 30 and
            // 4000 days here, all below the limit of 36500.
            EXPECT_EQ(nextIntervalDays(w, s * 10, 0.9, 36500), std::lround(s * 10));
        }
    }
}

}  // namespace
}  // namespace sk::fsrs
