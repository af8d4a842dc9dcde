#include "history/fsrs_optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "history/dual_number.h"
#include "history/synthetic_learner.h"

namespace sk::fsrs {
namespace {

constexpr Rating A = Rating::again, H = Rating::hard, G = Rating::good, E = Rating::easy;

// Every weight has a part in these: all four first ratings, same-day reviews after each kind of
// answer, lapses, long and short gaps.
const std::vector<DayReviews> mixedHistory = {
    {{0, G}, {3, G}, {3, A}, {4, G}, {12, H}, {40, E}},
    {{0, A}, {0, G}, {1, G}, {5, A}, {5, A}, {6, G}, {20, G}},
    {{0, H}, {2, H}, {2, G}, {9, A}, {10, E}, {30, G}},
    {{0, E}, {10, G}, {10, E}, {45, A}, {46, H}, {60, G}},
    {{0, G}, {1, A}, {2, A}, {30, G}},
};

// Off its lower bound w[7], and the others a little off their defaults.
Weights offDefaults() {
    Weights w = defaultWeights;
    w[7] = 0.05;
    w[17] = 0.7, w[18] = 0.3, w[19] = 0.1, w[20] = 0.25;
    return w;
}

double loss(const Weights& w, const std::vector<detail::Sequence>& sequences, Weights* gradient) {
    return detail::sequencesLoss(w, sequences.data(), sequences.data() + sequences.size(),
                                 gradient);
}

TEST(FsrsOptimizer, GradientOfTheLossMatchesFiniteDifferences) {
    auto sequences = detail::sequencesOf(mixedHistory);
    // the items counting unevenly, as in a fit
    double weight = 0.25;
    for (auto& s : sequences) {
        for (auto& item : s.items) item.weight = weight += 0.05;
    }
    const Weights w = offDefaults();
    Weights gradient;
    const double value = loss(w, sequences, &gradient);
    EXPECT_NEAR(value, loss(w, sequences, nullptr), 1e-12);
    for (std::size_t i = 0; i < weightCount; ++i) {
        const double h = 1e-6 * std::max(1.0, std::abs(w[i]));
        Weights up = w, down = w;
        up[i] += h;
        down[i] -= h;
        const double numeric =
            (loss(up, sequences, nullptr) - loss(down, sequences, nullptr)) / (2 * h);
        EXPECT_GT(std::abs(numeric), 1e-6) << "the history does not exercise weight " << i;
        EXPECT_NEAR(gradient[i], numeric, 1e-5 * std::max(1.0, std::abs(numeric)))
            << "weight " << i;
    }
}

// The way the items were once predicted: each item on its own, the model run afresh from the
// question's first review through the item's whole history.
struct ReplayedItem {
    std::size_t question, position;
    Dual<weightCount> recall;
};

std::vector<ReplayedItem> replayEachItem(const Weights& w, const std::vector<DayReviews>& history) {
    std::array<Dual<weightCount>, weightCount> ws;
    for (std::size_t i = 0; i < weightCount; ++i) ws[i] = Dual<weightCount>::variable(w[i], i);
    std::vector<ReplayedItem> items;
    for (std::size_t q = 0; q < history.size(); ++q) {
        const auto steps = detail::stepsOf(history[q]);
        for (std::size_t k = 1; k < steps.size(); ++k) {
            if (steps[k].elapsedDays <= 0) continue;
            std::optional<BasicMemoryState<Dual<weightCount>>> state;
            for (std::size_t i = 0; i < k; ++i)
                state = nextState(ws.data(), state, steps[i].elapsedDays, steps[i].rating);
            items.push_back(
                {q, k, retrievability(ws.data(), steps[k].elapsedDays, state->stability)});
        }
    }
    return items;
}

// One run along each question's reviews predicts every item as replaying its whole history did,
// and the loss and gradient of a batch of questions are the sums of their items'.
TEST(FsrsOptimizer, OneRunAlongTheReviewsPredictsEachItemAsReplayingItsHistory) {
    test::LearnerShape shape;
    shape.questions = 30;
    shape.days = 200;
    shape.fewestPerDay = 3;
    shape.mostPerDay = 6;
    shape.judged = false;
    const auto learner = test::makeSyntheticLearner(11, shape);
    struct Case {
        std::string name;
        std::vector<DayReviews> history;
        Weights weights;
    };
    const std::vector<Case> cases = {
        {"mixed, default weights", mixedHistory, defaultWeights},
        {"mixed, other weights", mixedHistory, offDefaults()},
        // days going back are taken as the same day; same-day reviews first and last
        {"out of order and same-day",
         {{{5, G}, {5, A}, {3, G}, {9, H}, {9, G}}, {{0, E}}, {{0, A}, {0, A}}, {{1, H}, {2, A}}},
         offDefaults()},
        {"a synthetic learner", learner.history, learner.trueWeights},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto replayed = replayEachItem(c.weights, c.history);
        auto sequences = detail::sequencesOf(c.history);
        std::size_t n = 0;
        double expectedLoss = 0;
        Weights expectedGradient{};
        for (std::size_t q = 0; q < sequences.size(); ++q) {
            const auto predicted = detail::predictions(c.weights, sequences[q]);
            ASSERT_EQ(predicted.size(), sequences[q].items.size());
            for (std::size_t i = 0; i < predicted.size(); ++i, ++n) {
                ASSERT_LT(n, replayed.size());
                const ReplayedItem& old = replayed[n];
                ASSERT_EQ(old.question, q);
                ASSERT_EQ(old.position, sequences[q].items[i].position);
                EXPECT_DOUBLE_EQ(predicted[i].recall, old.recall.value) << "item " << n;
                for (std::size_t j = 0; j < weightCount; ++j) {
                    EXPECT_NEAR(predicted[i].slope[j], old.recall.slope[j],
                                1e-12 * std::max(1.0, std::abs(old.recall.slope[j])))
                        << "item " << n << ", weight " << j;
                }
                // the item's own loss, counted by a weight of its own
                const double weight = 0.25 + 0.01 * static_cast<double>(n % 50);
                sequences[q].items[i].weight = weight;
                const double p = old.recall.value;
                ASSERT_GT(p, 1e-6);
                ASSERT_LT(p, 1 - 1e-6);
                const bool y = c.history[q][old.position].rating != A;
                expectedLoss -= weight * std::log(y ? p : 1 - p);
                for (std::size_t j = 0; j < weightCount; ++j) {
                    expectedGradient[j] -=
                        weight * (y ? 1 / p : -1 / (1 - p)) * old.recall.slope[j];
                }
            }
        }
        EXPECT_EQ(n, replayed.size());
        Weights gradient;
        EXPECT_NEAR(loss(c.weights, sequences, &gradient), expectedLoss, 1e-9 * expectedLoss);
        for (std::size_t j = 0; j < weightCount; ++j) {
            EXPECT_NEAR(gradient[j], expectedGradient[j],
                        1e-9 * std::max(1.0, std::abs(expectedGradient[j])))
                << "weight " << j;
        }
    }
}

// Items for the initial stabilities: `count` questions first rated `first`, met again `days`
// later and recalled then by `recalled` of them.
struct FirstRatings {
    Rating first;
    int days, count, recalled;
};

std::vector<DayReviews> firstRatingHistory(const std::vector<FirstRatings>& groups) {
    std::vector<DayReviews> history;
    for (const auto& g : groups) {
        for (int i = 0; i < g.count; ++i)
            history.push_back({{0, g.first}, {g.days, i < g.recalled ? G : A}});
    }
    return history;
}

std::vector<detail::FirstInterval> firstRatingIntervals(const std::vector<FirstRatings>& groups) {
    return detail::firstIntervals(detail::sequencesOf(firstRatingHistory(groups)));
}

// The initial stability of one first rating worked out afresh, as the FSRS project's optimiser
// defines it: the stability of least loss, the loss being the cross-entropy of each gap's
// recall (drawn towards the average recall by one review's worth) against the default curve,
// weighted by the gap's reviews, plus the distance from the default stability over 16. Found
// by golden-section search.
double expectedStability(const std::vector<FirstRatings>& groups, Rating first,
                         double averageRecall) {
    const double start = defaultWeights[static_cast<int>(first) - 1];
    const double decay = defaultWeights[20];
    const auto loss = [&](double s) {
        double sum = 0;
        for (const auto& g : groups) {
            if (g.first != first) continue;
            const double recall = (g.recalled + averageRecall) / (g.count + 1);
            const double p = std::pow(1 + (std::pow(0.9, -1 / decay) - 1) * g.days / s, -decay);
            sum -= g.count * (recall * std::log(p) + (1 - recall) * std::log(1 - p));
        }
        return sum + std::abs(s - start) / 16;
    };
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double low = 0.001, high = 100;
    while (high - low > 1e-12) {
        const double a = high - golden * (high - low), b = low + golden * (high - low);
        if (loss(a) < loss(b)) {
            high = b;
        } else {
            low = a;
        }
    }
    return (low + high) / 2;
}

// How the first ratings never seen are filled in from those seen, in the proportions learners
// usually show (the reference optimiser's constants).
constexpr double fillW1 = 0.41, fillW2 = 0.54;

TEST(FsrsOptimizer, InitialStabilitiesComeFromTheRecallAfterTheFirstRating) {
    struct Case {
        std::string name;
        std::vector<FirstRatings> groups;
        // the stabilities by first rating that the recall implies; 0 = filled in
        std::array<double, 4> measured;
    };
    const auto s = [](double days, double recall) {
        // the stability that puts recall after `days` at `recall`, on the default curve
        double low = 0.001, high = 100;
        for (int i = 0; i < 200; ++i) {
            const double mid = (low + high) / 2;
            (retrievability(defaultWeights.data(), days, mid) < recall ? low : high) = mid;
        }
        return low;
    };
    const std::vector<Case> cases = {
        {"Again and Good seen", {{A, 1, 300, 210}, {G, 4, 300, 270}}, {s(1, 0.7), 0, s(4, 0.9), 0}},
        {"all four seen",
         {{A, 1, 1000, 750}, {H, 2, 1000, 800}, {G, 5, 1000, 900}, {E, 8, 1000, 900}},
         {s(1, 0.75), s(2, 0.8), s(5, 0.9), s(8, 0.9)}},
        {"only Good seen", {{G, 6, 400, 360}}, {0, 0, s(6, 0.9), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stability =
            detail::pretrainInitialStability(firstRatingIntervals(c.groups), 0.85);
        ASSERT_TRUE(stability);
        for (int r = 0; r < 4; ++r) {
            if (c.measured[r] > 0) {
                EXPECT_NEAR((*stability)[r], c.measured[r], 0.05 * c.measured[r]);
            }
            if (r > 0) {
                EXPECT_LE((*stability)[r - 1], (*stability)[r]) << "rating " << r + 1;
            }
        }
    }
    // one rating alone moves all four in proportion to the defaults
    const auto good =
        *detail::pretrainInitialStability(firstRatingIntervals({{G, 6, 400, 360}}), 0.85);
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(good[r] / defaultWeights[r], good[2] / defaultWeights[2], 1e-6);
    }
    // two out of order: the rating with more reviews sets both
    const auto swapped = *detail::pretrainInitialStability(
        firstRatingIntervals({{A, 5, 100, 95}, {G, 1, 400, 300}}), 0.85);
    EXPECT_NEAR(swapped[0], swapped[2], 1e-9);
    EXPECT_NEAR(swapped[2], s(1, 0.75), 0.05 * s(1, 0.75));
    // nothing to measure
    EXPECT_FALSE(detail::pretrainInitialStability({}, 0.85));
}

TEST(FsrsOptimizer, FittingASmallLearnerLowersTheLossAndKeepsTheWeightsInBounds) {
    test::LearnerShape shape;
    shape.questions = 40;
    shape.days = 60;
    shape.fewestPerDay = 4;
    shape.mostPerDay = 8;
    shape.judged = false;
    const auto learner = test::makeSyntheticLearner(7, shape);
    ASSERT_GT(learner.reviews, 300u);
    ASSERT_LT(learner.reviews, 600u);

    long lastDone = 0, total = 0;
    const FitResult fit = fitWeights(learner.history, {}, [&](long done, long all) {
        EXPECT_GT(done, lastDone);
        EXPECT_LT(done, all);
        lastDone = done;
        total = all;
    });
    ASSERT_EQ(fit.outcome, FitOutcome::fitted);
    EXPECT_GT(total, 0);
    for (std::size_t i = 0; i < weightCount; ++i) {
        EXPECT_GE(fit.weights[i], fittingBounds[i][0]) << "weight " << i;
        EXPECT_LE(fit.weights[i], fittingBounds[i][1]) << "weight " << i;
    }
    EXPECT_NE(fit.weights, defaultWeights);
    EXPECT_LT(evaluate(fit.weights, learner.history).logLoss,
              evaluate(defaultWeights, learner.history).logLoss);
    // the same history always gives the same weights
    EXPECT_EQ(fitWeights(learner.history).weights, fit.weights);
}

TEST(FsrsOptimizer, FirstRatingsNeverSeenAreFilledInFromThoseSeen) {
    const double average = 0.85;
    const auto p = [](double base, double exponent) { return std::pow(base, exponent); };
    using Measured = std::array<double, 5>;  // by rating, 1 to 4
    struct Case {
        std::string name;
        std::vector<FirstRatings> groups;
        int filled[2];  // the ratings filled in (0 = none)
        std::function<std::array<double, 2>(const Measured&)> expected;
    };
    const std::vector<Case> cases = {
        {"only Again and Easy seen",
         {{A, 1, 400, 320}, {E, 8, 400, 368}},
         {2, 3},
         [&](const Measured& s) {
             const double k = fillW1 + fillW2 - fillW1 * fillW2;
             return std::array{p(s[1], fillW1 / k) * p(s[4], 1 - fillW1 / k),
                               p(s[1], 1 - fillW2 / k) * p(s[4], fillW2 / k)};
         }},
        {"all but Again",
         {{H, 2, 400, 360}, {G, 4, 400, 360}, {E, 8, 400, 376}},
         {1, 0},
         [&](const Measured& s) {
             return std::array{p(s[2], 1 / fillW1) * p(s[3], 1 - 1 / fillW1), 0.0};
         }},
        {"all but Hard",
         {{A, 1, 400, 320}, {G, 4, 400, 360}, {E, 8, 400, 376}},
         {2, 0},
         [&](const Measured& s) {
             return std::array{p(s[1], fillW1) * p(s[3], 1 - fillW1), 0.0};
         }},
        {"all but Good",
         {{A, 1, 400, 320}, {H, 2, 400, 360}, {E, 8, 400, 376}},
         {3, 0},
         [&](const Measured& s) {
             return std::array{p(s[2], 1 - fillW2) * p(s[4], fillW2), 0.0};
         }},
        {"all but Easy",
         {{A, 1, 400, 320}, {H, 2, 400, 360}, {G, 4, 400, 360}},
         {4, 0},
         [&](const Measured& s) {
             return std::array{p(s[2], 1 - 1 / fillW2) * p(s[3], 1 / fillW2), 0.0};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Measured measured{};
        for (const auto& g : c.groups) {
            measured[static_cast<int>(g.first)] = expectedStability(c.groups, g.first, average);
        }
        // the measured ones rise with the rating, so none is moved to keep them in order
        for (int r = 1, last = 0; r <= 4; ++r) {
            if (measured[r] == 0) continue;
            ASSERT_GT(measured[r], measured[last]) << "rating " << r;
            last = r;
        }
        const auto stability =
            detail::pretrainInitialStability(firstRatingIntervals(c.groups), average);
        ASSERT_TRUE(stability);
        const auto expected = c.expected(measured);
        for (int r = 1; r <= 4; ++r) {
            const double want = r == c.filled[0]   ? expected[0]
                                : r == c.filled[1] ? expected[1]
                                                   : measured[r];
            ASSERT_GT(want, smallestInitialStability) << "rating " << r;
            EXPECT_NEAR((*stability)[r - 1], want, 1e-6 * want) << "rating " << r;
        }
    }
}

// A gap at which every question was recalled would put the stability at infinity; drawn
// towards the average recall it is a finite one.
TEST(FsrsOptimizer, AllRecalledIsDrawnTowardsTheAverageRecall) {
    const std::vector<FirstRatings> groups = {{G, 2, 8, 8}};
    const auto stability = *detail::pretrainInitialStability(firstRatingIntervals(groups), 0.85);
    const double expected = expectedStability(groups, G, 0.85);
    EXPECT_LT(stability[2], 50);
    EXPECT_NEAR(stability[2], expected, 1e-6 * expected);
}

// Too few items to train on: only the first four weights move, to what the first ratings'
// recall measures.
TEST(FsrsOptimizer, TheInitialOnlyOutcomeHoldsTheMeasuredInitialStabilities) {
    const std::vector<FirstRatings> groups = {{A, 1, 25, 20}, {G, 3, 30, 27}};
    const FitResult fit = fitWeights(firstRatingHistory(groups));
    ASSERT_EQ(fit.outcome, FitOutcome::initialOnly);
    ASSERT_EQ(fit.usable, 55u);
    const double average = (20.0 + 27.0) / 55;
    const double again = expectedStability(groups, A, average);
    const double good = expectedStability(groups, G, average);
    const double hard = std::pow(again, fillW1) * std::pow(good, 1 - fillW1);
    const double easy = std::pow(hard, 1 - 1 / fillW2) * std::pow(good, 1 / fillW2);
    const std::array<double, 4> expected = {again, hard, good, easy};
    for (int r = 0; r < 4; ++r) {
        EXPECT_NE(expected[r], defaultWeights[r]);
        EXPECT_NEAR(fit.weights[r], expected[r], 1e-6 * expected[r]) << "weight " << r;
    }
    for (std::size_t i = 4; i < weightCount; ++i) EXPECT_EQ(fit.weights[i], defaultWeights[i]);
}

// The bins of the evaluation part reviews by the gap, the reviews on earlier days and the
// lapses: the same gap after more reviews is a bin of its own.
TEST(FsrsOptimizer, ReviewsAfterTheSameGapAreBinnedByTheirNumber) {
    // ten questions judged at their first review on a later day, 7 recalled; ten judged at
    // their third, 9 recalled; every gap 3 days and no lapse before
    std::vector<DayReviews> history;
    std::vector<std::size_t> judged;
    for (int i = 0; i < 10; ++i) {
        history.push_back({{0, G}, {3, i < 7 ? G : A}});
        judged.push_back(1);
    }
    for (int i = 0; i < 10; ++i) {
        history.push_back({{0, G}, {3, G}, {6, G}, {9, i < 9 ? G : A}});
        judged.push_back(3);
    }
    const auto recallAt = [](const DayReviews& before, double days) {
        std::optional<MemoryState> state;
        int last = 0;
        for (const DayReview& r : before) {
            state = nextState(defaultWeights, state, r.day - last, r.rating);
            last = r.day;
        }
        return retrievability(defaultWeights.data(), days, state->stability);
    };
    const double first = recallAt({{0, G}}, 3), third = recallAt({{0, G}, {3, G}, {6, G}}, 3);
    ASSERT_GT(std::abs(first - third), 0.01);
    const Metrics m = evaluate(defaultWeights, history, &judged);
    EXPECT_EQ(m.items, 20u);
    const double apart =
        std::sqrt((10 * std::pow(first - 0.7, 2) + 10 * std::pow(third - 0.9, 2)) / 20);
    EXPECT_NEAR(m.rmseBins, apart, 1e-12);
    EXPECT_GT(std::abs(m.rmseBins - std::abs((first + third) / 2 - 0.8)), 1e-3);
}

// Below the least initial stability a first rating gives, an initial stability changes no
// prediction: a fit that let it drift there would keep it there whatever the history said.
TEST(FsrsOptimizer, FittedInitialStabilitiesStayWhereTheModelCanMoveThem) {
    // the fit's bounds are the model's, the initial stabilities' raised to that least one
    for (std::size_t i = 0; i < weightCount; ++i) {
        EXPECT_EQ(fittingBounds[i][0], i < 4 ? smallestInitialStability : weightBounds[i][0]);
        EXPECT_EQ(fittingBounds[i][1], weightBounds[i][1]);
    }
    // an Again recalled a day later by a third measures well below it, and starts at it
    const auto rare = *detail::pretrainInitialStability(
        firstRatingIntervals({{A, 1, 300, 100}, {G, 4, 300, 270}}), 0.85);
    EXPECT_EQ(rare[0], smallestInitialStability);
    EXPECT_GE(rare[1], smallestInitialStability);

    // learners whose Again stability once went below it, by the measuring (1002, 1005 and
    // 1014; 1005's true one is 0.21, and it was fitted 0.055) or by the descent after it (1017)
    for (const std::uint64_t seed : {1002u, 1005u, 1014u, 1017u}) {
        SCOPED_TRACE("learner " + std::to_string(seed));
        const auto learner = test::makeSyntheticLearner(seed);
        const FitResult fit = fitWeights(test::trainingPart(learner));
        ASSERT_EQ(fit.outcome, FitOutcome::fitted);
        for (std::size_t i = 0; i < weightCount; ++i) {
            const double least = i < 4 ? smallestInitialStability : weightBounds[i][0];
            EXPECT_GE(fit.weights[i], least) << "weight " << i;
            EXPECT_LE(fit.weights[i], weightBounds[i][1]) << "weight " << i;
        }
        if (seed == 1005) {
            const double truth = learner.trueWeights[0];
            ASSERT_GT(truth, 0.2);
            ASSERT_LT(truth, 0.3);
            EXPECT_LT(std::abs(std::log(fit.weights[0] / truth)), std::log(1.5))
                << "fitted " << fit.weights[0] << ", true " << truth;
        }
    }
}

TEST(FsrsOptimizer, TooLittleHistoryKeepsTheDefaults) {
    const auto repeated = [](int questions) {
        std::vector<DayReviews> history;
        for (int i = 0; i < questions; ++i) history.push_back({{0, G}, {2 + i % 3, i % 4 ? G : A}});
        return history;
    };
    struct Case {
        std::string name;
        std::vector<DayReviews> history;
        FitOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"no history", {}, FitOutcome::tooLittleHistory},
        {"same-day reviews only",
         {{{0, G}, {0, A}, {0, G}}, {{5, A}, {5, G}}},
         FitOutcome::tooLittleHistory},
        {"seven items", repeated(7), FitOutcome::tooLittleHistory},
        {"sixty items", repeated(60), FitOutcome::initialOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FitResult fit = fitWeights(c.history);
        EXPECT_EQ(fit.outcome, c.outcome);
        const std::size_t firstKept = c.outcome == FitOutcome::initialOnly ? 4 : 0;
        for (std::size_t i = firstKept; i < weightCount; ++i) {
            EXPECT_EQ(fit.weights[i], defaultWeights[i]) << "weight " << i;
        }
    }
}

TEST(FsrsOptimizer, JudgesEachLaterDayReviewOnceAndBinsAlike) {
    // twenty questions, each met again after 3 days, 15 of them recalled: all in one bin
    std::vector<DayReviews> history;
    for (int i = 0; i < 20; ++i) history.push_back({{0, G}, {0, G}, {3, i < 15 ? G : A}});
    const double p = retrievability(
        defaultWeights.data(), 3.0,
        nextState(defaultWeights, nextState(defaultWeights, {}, 0, G), 0, G).stability);
    const Metrics m = evaluate(defaultWeights, history);
    EXPECT_EQ(m.items, 20u);
    EXPECT_NEAR(m.logLoss, -(15 * std::log(p) + 5 * std::log(1 - p)) / 20, 1e-12);
    EXPECT_NEAR(m.rmseBins, std::abs(p - 0.75), 1e-12);
    // judged from the third review on: the same; from the fourth: nothing
    const std::vector<std::size_t> third(20, 2), none(20, 3);
    EXPECT_EQ(evaluate(defaultWeights, history, &third).items, 20u);
    EXPECT_EQ(evaluate(defaultWeights, history, &none).items, 0u);
}

}  // namespace
}  // namespace sk::fsrs
