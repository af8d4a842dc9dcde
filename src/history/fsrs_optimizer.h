#pragma once
// Fits the memory model's 21 weights to one learner's own history.
//
// Each question's reviews, in time order, make one training item per review on a later day than
// the one before: the reviews before it are its history, and whether it was recalled is what the
// model must predict from the retrievability at that moment. The initial stabilities are first
// estimated from how well the first ratings' questions were recalled at their first review on a
// later day; then gradient descent (Adam, a few passes over shuffled batches of items, the
// learning rate falling on a cosine) lowers the cross-entropy of the predictions, with the
// weights drawn lightly towards their starting values and kept within their bounds.
//
// A batch holds whole questions, drawn at random: the items of a question share their history
// up to each, so one run of the model along its reviews, on numbers that carry their
// derivatives by the weights, gives every item's prediction and gradient on the way. The fit's
// work and memory grow with the reviews, however many a question has.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "history/fsrs_model.h"

namespace sk::fsrs {

// One review of a question: its local day number and the rating.
struct DayReview {
    int day = 0;
    Rating rating = Rating::good;
};
// A question's reviews in time order.
using DayReviews = std::vector<DayReview>;

// The bounds the fit keeps the weights within: the model's, except that the initial
// stabilities start at the least stability a first rating gives. Below it an initial stability
// changes nothing the model predicts, so the fit could drift there and never come back; and
// fitted weights above it mean the same to every FSRS-6 implementation, whether or not it puts
// that floor under a first stability.
extern const std::array<std::array<double, 2>, weightCount> fittingBounds;

struct FitOptions {
    int epochs = 5;
    std::size_t batchSize = 512;
    double learningRate = 4e-2;
    // how strongly the weights are drawn towards their starting values
    double regularisation = 1.0;
    // items with a longer history than this are left out
    std::size_t longestHistory = 256;
    std::uint64_t seed = 2023;
};

// Fewer usable items than this (once those of rare or late first intervals are set aside) and
// there is too little history to fit anything.
inline constexpr std::size_t fewestItemsToFit = 8;
// Fewer than this and only the initial stabilities are estimated.
inline constexpr std::size_t fewestItemsToTrain = 64;

enum class FitOutcome {
    tooLittleHistory,  // the weights are the defaults
    initialOnly,       // only the initial stabilities moved from the defaults
    fitted,
};

struct FitResult {
    Weights weights = defaultWeights;
    FitOutcome outcome = FitOutcome::tooLittleHistory;
    std::size_t items = 0;   // the reviews to predict: those on a later day than the one before
    std::size_t usable = 0;  // those of them left once rare or late first intervals are set aside
};

// Called now and then with the steps done and the steps in all; never after the last.
using FitProgress = std::function<void(long done, long total)>;

FitResult fitWeights(const std::vector<DayReviews>& history, const FitOptions& options = {},
                     const FitProgress& progress = {});

// How well weights predict recall, as the benchmark of spaced-repetition models reports it:
// the mean cross-entropy of the predictions, and the root mean square of predicted minus actual
// recall over bins of similar reviews (by the days since the review before, the number of
// reviews on earlier days and the lapses), each bin weighted by its reviews.
struct Metrics {
    double logLoss = 0;
    double rmseBins = 0;
    std::size_t items = 0;
};

// Judges the items of every review at or after firstJudged[i] of sequence i (all of them
// without firstJudged), each predicted from all the reviews before it.
Metrics evaluate(const Weights& w, const std::vector<DayReviews>& history,
                 const std::vector<std::size_t>* firstJudged = nullptr);

// The pieces of the fit, for the tests.
namespace detail {

// One review as the model sees it: the days since the review before (0 for the first).
struct Step {
    double elapsedDays;
    Rating rating;
};

std::vector<Step> stepsOf(const DayReviews& reviews);

// A review to predict: its place among its question's reviews, and how much its loss counts.
struct TrainingItem {
    std::uint32_t position = 0;
    double weight = 1;  // later items count more
};

// A question's reviews (held by the caller) and the training items among them, in order. Item
// k's history is the reviews before it, so one run of the model along the reviews predicts
// every item on the way.
struct Sequence {
    const DayReviews* reviews = nullptr;
    std::vector<TrainingItem> items;
};

// Each question's sequence, every review on a later day than the one before an item of weight 1.
std::vector<Sequence> sequencesOf(const std::vector<DayReviews>& history);

// What a question's first review on a later day tells the initial stabilities.
struct FirstInterval {
    Rating first;  // the question's first rating
    double days;   // the days from its last review of that day to the later one
    bool recalled;
};
// The first items of the sequences.
std::vector<FirstInterval> firstIntervals(const std::vector<Sequence>& sequences);

// The initial stabilities estimated from the first intervals; ratings never seen as a first
// rating are filled in from those that were.
std::optional<std::array<double, 4>> pretrainInitialStability(
    const std::vector<FirstInterval>& intervals, double averageRecall);

// An item's predicted recall and its slopes by the weights.
struct Prediction {
    double recall = 0;
    Weights slope{};
};
// Every item of the sequence predicted, from one run of the model along its reviews.
std::vector<Prediction> predictions(const Weights& w, const Sequence& sequence);

// The weighted cross-entropy summed over the items of the sequences, and its gradient by the
// weights (each sequence run through the model once).
double sequencesLoss(const Weights& w, const Sequence* first, const Sequence* last,
                     Weights* gradient);

}  // namespace detail

}  // namespace sk::fsrs
