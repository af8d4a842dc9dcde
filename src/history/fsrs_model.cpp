/*
 * Turns the model's stabilities into whole-day intervals and checks weights against weightBounds.
 * For a repeat success, scheduledDays works out the neighbouring ratings too, since each interval
 * depends on the one below it.
 */
#include "history/fsrs_model.h"

#include <algorithm>
#include <cmath>

namespace sk::fsrs {

Weights clampedWeights(Weights w) {
    for (std::size_t i = 0; i < weightCount; ++i) {
        w[i] = std::clamp(w[i], weightBounds[i][0], weightBounds[i][1]);
    }
    return w;
}

bool withinBounds(const Weights& w) {
    for (std::size_t i = 0; i < weightCount; ++i) {
        // a NaN fails both comparisons
        if (!(w[i] >= weightBounds[i][0] && w[i] <= weightBounds[i][1])) return false;
    }
    return true;
}

int nextIntervalDays(const Weights& w, double stability, double desiredRetention, int maximumDays) {
    const double decay = -w[20];
    // The forgetting curve solved for time, per day of stability. At a desired retention of 0.9 it
    // is 1, so a stability of 12.4 gives 12 days.
    const double perStability =
        (std::pow(desiredRetention, 1.0 / decay) - 1.0) / detail::curveFactor(w.data());
    // halves round up
    const double days = std::floor(stability * perStability + 0.5);
    // Limited while still a double, so that a huge value cannot overflow the int.
    return static_cast<int>(std::min(std::max(1.0, days), static_cast<double>(maximumDays)));
}

int scheduledDays(const Weights& w, std::optional<MemoryState> before, double elapsedDays,
                  Rating rating, double desiredRetention, int maximumDays) {
    const auto days = [&](Rating r) {
        return nextIntervalDays(w, nextState(w, before, elapsedDays, r).stability, desiredRetention,
                                maximumDays);
    };
    if (!before || rating == Rating::again) return days(rating);
    // If all three ratings come to 5 days, Hard gives 5, Good 6 and Easy 7.
    const int hard = std::min(days(Rating::hard), days(Rating::good));
    if (rating == Rating::hard) return hard;
    const int good = std::max(days(Rating::good), hard + 1);
    if (rating == Rating::good) return good;
    return std::max(days(Rating::easy), good + 1);
}

}  // namespace sk::fsrs
