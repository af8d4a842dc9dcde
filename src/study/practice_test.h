#pragma once
// The practice test: questions in random order without repeats, one answer each, standard
// or timed, scored and logged as "Test" or "Time". Also the time-limit dialogue, which flash
// overview asks in its seconds-per-question form.

#include "app/app.h"

namespace sk {

// From the main menu to the final score (or back to the menu when the set-up is abandoned).
void runPracticeTest(App& app);

// The T/S choice: timedTest, and for a timed test scoreMode "Time" and the time limit.
void chooseTimedOrStandard(App& app);

// Total minutes (the practice test, modeNumber flashReview), which set the deadline from now,
// or seconds per question (the flash overview), kept as secondsPerCard.
void askTimeLimit(App& app);

}  // namespace sk
