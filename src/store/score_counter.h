#pragma once
// The score counter SCORE.CNT in the data directory: one line holding scoreCount, the number
// of lines in the score log.

#include "app/app.h"

namespace sk {

inline constexpr const char* scoreCounterFileName = "SCORE.CNT";

// Reads SCORE.CNT into app.shell.scoreCount; any failure (missing, empty, unreadable)
// recreates it holding 0 and sets scoreCount = 0. True when the counter was read, false when
// it had to be recreated (start-up then goes straight to the main menu). A failure to
// recreate it is left to the caller's handler.
bool readOrRecreateScoreCounter(App& app);

// Replaces SCORE.CNT whole with app.shell.scoreCount.
void writeScoreCounter(App& app);

}  // namespace sk
