#pragma once
// The scheduler: what the memory model makes of each question's reviews (its memory now, when
// it falls due) and the due-first order of a bank. A thin layer over history/fsrs_model.h.

#include <optional>
#include <vector>

#include "app/settings.h"
#include "history/fsrs_model.h"
#include "history/review_store.h"

namespace sk {

// One question after its reviews.
struct QuestionSchedule {
    int reviews = 0;
    int successes = 0;                        // rated better than Again
    std::optional<fsrs::MemoryState> memory;  // none before the first review
    int lastDay = 0;                          // local day of the last review
    int dueDay = 0;                           // local day it falls due
};

// Replays the reviews (in time order) through the model.
QuestionSchedule scheduleOf(const fsrs::Weights& weights, const std::vector<ReviewPoint>& reviews,
                            const HistorySettings& aims);

// The probability of recall on a local day; 1 on the day of the last review, and for a
// question never reviewed (nothing to forget yet).
double retrievabilityOn(const fsrs::Weights& weights, const QuestionSchedule& schedule, int day);

// Record numbers 1 .. n in the order a due-first run asks them: the questions due on `today`
// (lowest retrievability first), then those never reviewed (in their order in the bank), then
// the rest (lowest retrievability first). Entry k - 1 of `byRecord` is record k's schedule,
// null for one never reviewed. Ties keep the bank's order.
std::vector<long> dueFirstOrder(const fsrs::Weights& weights,
                                const std::vector<const QuestionSchedule*>& byRecord, int today);

}  // namespace sk
