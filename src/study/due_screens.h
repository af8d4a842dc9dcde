#pragma once
// What the study runs show of the review history with the due-first order on: the due counts
// beside the subjects, the count to take, and the panel when the last due question of a run
// is answered. With the order off none of it is drawn.

#include <string>

#include "app/app.h"

namespace sk {

// selectSubject, with each subject's due and never-reviewed counts beside its question count
// when the due-first order is on.
void selectStudySubject(App& app);

// "12 due today, 40 new": the note under a subject's count.
std::string subjectDueNote(long due, long fresh);

// "12-24-2026" for a local day number, as the program writes dates.
std::string dayDateText(int day);

// After the answer to question displayNumber - 1 of a learn or practice run: when it was the
// last of the due questions leading the run, the "done for today" panel in the message box,
// until a key.
void doneForTodayIfLastDue(App& app);
// The same on the perfect-match screen, after the question counted as answered `answered`.
void matchDoneForTodayIfLastDue(App& app, long answered);

// Perfect match with the due-first order: how many questions to take, Enter alone the due
// ones; sets workCount. Nothing is asked with the order off (the whole bank).
void askMatchCount(App& app);

}  // namespace sk
