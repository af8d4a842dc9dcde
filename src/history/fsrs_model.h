#pragma once
// The memory model that schedules reviews: FSRS-6, as pure functions of its 21 weights. The
// formulas are templates on the number type so that the optimiser can run them on numbers that
// carry their derivatives by the weights; the scheduler runs them on plain doubles.
//
// A memory state is a stability (the days until recall falls to 90%) and a difficulty (1 to 10).
// A question's first rating sets the initial state; every later review moves it: a review on the
// same day by the short-term stability, a lapse (Again) by the stability after forgetting, and a
// success by the stability after recall.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace sk::fsrs {

inline constexpr std::size_t weightCount = 21;
using Weights = std::array<double, weightCount>;

inline constexpr Weights defaultWeights = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                           0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                           1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

inline constexpr double minimumStability = 0.001;
inline constexpr double maximumStability = 36500;
inline constexpr double minimumDifficulty = 1;
inline constexpr double maximumDifficulty = 10;
// A first rating never starts a question on less than this stability.
inline constexpr double smallestInitialStability = 0.1;

// The range of each weight within which the model is defined, as the FSRS project's own
// implementations of FSRS-6 clip them (for no relearning steps and the short-term stability in
// use). Weights from outside, such as a stored set read back, are used only when finite and
// within these.
inline constexpr std::array<std::array<double, 2>, weightCount> weightBounds = {{
    {minimumStability, 100},
    {minimumStability, 100},
    {minimumStability, 100},
    {minimumStability, 100},
    {minimumDifficulty, maximumDifficulty},
    {0.001, 4},
    {0.001, 4},
    {0.001, 0.75},
    {0, 4.5},
    {0, 0.8},
    {0.001, 3.5},
    {0.001, 5},
    {0.001, 0.25},
    {0.001, 0.9},
    {0, 4},
    {0, 1},
    {1, 6},
    {0, 2},
    {0, 2},
    {0.01, 0.8},
    {0.1, 0.8},
}};

// Each weight brought within its bounds.
Weights clampedWeights(Weights w);
// Whether every weight is a finite number within its bounds.
bool withinBounds(const Weights& w);

enum class Rating : int { again = 1, hard = 2, good = 3, easy = 4 };

namespace detail {

template <class T>
T lesser(const T& a, const T& b) {
    return b < a ? b : a;
}
template <class T>
T greater(const T& a, const T& b) {
    return a < b ? b : a;
}
template <class T>
T clamped(const T& x, double low, double high) {
    return lesser(greater(x, T(low)), T(high));
}
inline double grade(Rating rating) {
    return static_cast<int>(rating);
}

// The constant of the forgetting curve that puts recall at 90% after one stability of days.
template <class T>
T curveFactor(const T* w) {
    using std::exp;
    return exp(std::log(0.9) / -w[20]) - 1.0;
}

}  // namespace detail

// The probability of recall after elapsedDays for a memory of the given stability.
template <class T>
T retrievability(const T* w, double elapsedDays, T stability) {
    using std::pow;
    return pow(1.0 + detail::curveFactor(w) * elapsedDays / stability, -w[20]);
}

template <class T>
T initialStability(const T* w, Rating rating) {
    return detail::greater(w[static_cast<int>(rating) - 1], T(smallestInitialStability));
}

// Not kept within the difficulty's range: the mean reversion of nextDifficulty works with the
// unbounded value of an Easy first rating.
template <class T>
T initialDifficulty(const T* w, Rating rating) {
    using std::exp;
    return w[4] - exp((detail::grade(rating) - 1.0) * w[5]) + 1.0;
}

template <class T>
T nextDifficulty(const T* w, T difficulty, Rating rating) {
    const T change = -w[6] * (detail::grade(rating) - 3.0);
    // the change shrinks as the difficulty nears its top
    const T moved = difficulty + change * (10.0 - difficulty) / 9.0;
    // and the result is drawn a little towards the difficulty of an Easy first rating
    const T reverted = w[7] * initialDifficulty(w, Rating::easy) + (1.0 - w[7]) * moved;
    return detail::clamped(reverted, minimumDifficulty, maximumDifficulty);
}

// r is the retrievability at the time of the review.
template <class T>
T stabilityAfterSuccess(const T* w, T s, T d, T r, Rating rating) {
    using std::exp;
    using std::pow;
    T growth = exp(w[8]) * (11.0 - d) * pow(s, -w[9]) * (exp((1.0 - r) * w[10]) - 1.0);
    if (rating == Rating::hard) growth = growth * w[15];
    if (rating == Rating::easy) growth = growth * w[16];
    return detail::clamped(s * (growth + 1.0), minimumStability, maximumStability);
}

// After a lapse the stability never exceeds what the short-term rule would leave.
template <class T>
T stabilityAfterFailure(const T* w, T s, T d, T r) {
    using std::exp;
    using std::pow;
    const T forgotten = detail::clamped(
        w[11] * pow(d, -w[12]) * (pow(s + 1.0, w[13]) - 1.0) * exp((1.0 - r) * w[14]),
        minimumStability, maximumStability);
    const T ceiling = detail::greater(s / exp(w[17] * w[18]), T(minimumStability));
    return detail::lesser(ceiling, forgotten);
}

// A second review on the same day: only Again can lower the stability.
template <class T>
T shortTermStability(const T* w, T s, Rating rating) {
    using std::exp;
    using std::pow;
    T factor = pow(s, -w[19]) * exp(w[17] * (detail::grade(rating) - 3.0 + w[18]));
    if (rating != Rating::again) factor = detail::greater(factor, T(1.0));
    return detail::clamped(s * factor, minimumStability, maximumStability);
}

template <class T>
struct BasicMemoryState {
    T stability;
    T difficulty;
};
using MemoryState = BasicMemoryState<double>;

// One review: the state after it, given the state before (none for the first review) and the
// whole days since the previous review (0 = the same day).
template <class T>
BasicMemoryState<T> nextState(const T* w, const std::optional<BasicMemoryState<T>>& before,
                              double elapsedDays, Rating rating) {
    if (!before) {
        return {initialStability(w, rating), detail::clamped(initialDifficulty(w, rating),
                                                             minimumDifficulty, maximumDifficulty)};
    }
    const T s = before->stability;
    const T d = before->difficulty;
    T stability;
    if (elapsedDays == 0) {
        stability = shortTermStability(w, s, rating);
    } else {
        const T r = retrievability(w, elapsedDays, s);
        stability = rating == Rating::again ? stabilityAfterFailure(w, s, d, r)
                                            : stabilityAfterSuccess(w, s, d, r, rating);
    }
    return {stability, nextDifficulty(w, d, rating)};
}

inline MemoryState nextState(const Weights& w, std::optional<MemoryState> before,
                             double elapsedDays, Rating rating) {
    return nextState(w.data(), before, elapsedDays, rating);
}

// The whole days until recall falls to the desired retention, at least 1 and at most
// maximumDays.
int nextIntervalDays(const Weights& w, double stability, double desiredRetention, int maximumDays);

// The interval the scheduler sets after a review: nextIntervalDays of the new stability, except
// that after a successful review of a question seen before Hard, Good and Easy always give
// intervals in that order, each at least a day longer than the one before (which may take Good
// and Easy a day or two past maximumDays, as the reference scheduler does).
int scheduledDays(const Weights& w, std::optional<MemoryState> before, double elapsedDays,
                  Rating rating, double desiredRetention, int maximumDays);

}  // namespace sk::fsrs
