#pragma once
// The score-log printout of print-menu choice D: every logged score of the data directory
// with the average, the number of scores, the highest and the lowest; then the offer to
// delete the log.

#include "app/app.h"

namespace sk {

// Runs under the central error recovery and returns to the print menu in every case.
void printScoreLog(App& app);

}  // namespace sk
