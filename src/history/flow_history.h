#pragma once
// What the study and editing flows ask of the review history: the one narrow call each needs.
// Without a history (app.history unset) or with the random order set, each does nothing and the
// flow runs as it always did.

#include "app/app.h"
#include "store/question_record.h"

namespace sk {

// The answer to `asked` (the question as the bank holds it) was judged, right or wrong at the
// first try, `seconds` after the question was shown; the mode is the run's score mode. chosen:
// the bank's letter of the alternative chosen (empty for a typed answer).
void noteJudgedAnswer(App& app, const WorkingQuestion& asked, bool right, double seconds,
                      const std::string& chosen = {});
// Learn's try `number` (from 2) of the question last judged chose the bank's letter `chosen`.
void noteLaterTry(App& app, const std::string& chosen, int number);

// With the due-first order set: orderList entries 1 to workCount are the records from place
// `first` of the bank's due-first order on (the entry after them 0), orderPosition is 1 and
// currentRecord the first of them; true. False (nothing changed) with the random order set, or
// when the history cannot be read, so that the caller draws its random order.
bool orderDueFirst(App& app, long first = 1);

// Back at the main menu: every answer recorded goes into REVIEWS.DB itself and the database
// is let go, so that the file alone holds the history while nothing is being studied.
void putHistoryAway(App& app);

// The question on screen (workingQuestion) was saved changed from `before`.
void noteQuestionChanged(App& app, const WorkingQuestion& before);

}  // namespace sk
