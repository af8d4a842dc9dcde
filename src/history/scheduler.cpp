/*
 * Folds a question's reviews one by one into a memory state and a due day, then ranks a bank's
 * records by the result. Nothing is kept between calls: scheduleOf fills the QuestionSchedule that
 * the other two functions only read. Each review starts from the memory and day the one before
 * left, so their order changes the outcome.
 */
#include "history/scheduler.h"

#include <algorithm>

namespace sk {

QuestionSchedule scheduleOf(const fsrs::Weights& weights, const std::vector<ReviewPoint>& reviews,
                            const HistorySettings& aims) {
    QuestionSchedule schedule;
    for (const ReviewPoint& review : reviews) {
        // A review dated before the previous one counts as zero days elapsed: last day 100, then
        // day 98, gives 0, not -2.
        const double elapsed =
            schedule.memory ? std::max(0, review.localDay - schedule.lastDay) : 0;
        // Copied before the next line overwrites it, because scheduledDays must start from the
        // same earlier state as nextState.
        const std::optional<fsrs::MemoryState> before = schedule.memory;
        schedule.memory = fsrs::nextState(weights, before, elapsed, review.rating);
        // The reference scheduler may go a day or two past the maximum to keep Hard, Good
        // and Easy apart; here the maximum is the user's, whatever the rating.
        const int days = fsrs::scheduledDays(weights, before, elapsed, review.rating,
                                             aims.desiredRetention, aims.maximumInterval);
        schedule.dueDay = review.localDay + std::min(days, aims.maximumInterval);
        schedule.lastDay = review.localDay;
        schedule.reviews += 1;
        if (review.rating != fsrs::Rating::again) schedule.successes += 1;
    }
    return schedule;
}

double retrievabilityOn(const fsrs::Weights& weights, const QuestionSchedule& schedule, int day) {
    if (!schedule.memory) return 1;
    const double elapsed = std::max(0, day - schedule.lastDay);
    return fsrs::retrievability(weights.data(), elapsed, schedule.memory->stability);
}

std::vector<long> dueFirstOrder(const fsrs::Weights& weights,
                                const std::vector<const QuestionSchedule*>& byRecord, int today) {
    struct Entry {
        int group;  // 0 due, 1 never reviewed, 2 the rest
        double retrievability;
        long record;
    };
    std::vector<Entry> entries;
    entries.reserve(byRecord.size());
    for (std::size_t i = 0; i < byRecord.size(); ++i) {
        const QuestionSchedule* s = byRecord[i];
        const long record = static_cast<long>(i) + 1;
        if (!s || !s->memory) {
            entries.push_back({1, 1, record});
        } else {
            entries.push_back(
                {s->dueDay <= today ? 0 : 2, retrievabilityOn(weights, *s, today), record});
        }
    }
    // With today 10 and records due on day 12, never reviewed, and due on day 9, the groups are 2,
    // 1, 0 and the order is 3, 2, 1.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.group != b.group) return a.group < b.group;
        // Never-reviewed entries compare equal, so the stable sort leaves them in bank order.
        return a.group != 1 && a.retrievability < b.retrievability;
    });
    std::vector<long> order;
    order.reserve(entries.size());
    for (const Entry& e : entries) order.push_back(e.record);
    return order;
}

}  // namespace sk
