#pragma once
// Long work without keys (shifting the records of a large bank) reports every step, but the
// terminal is brought up to date at most once per clock tick, not once per report.

#include <functional>

#include "console/console.h"
#include "store/test_database.h"

namespace sk {

class ProgressThrottle {
public:
    explicit ProgressThrottle(Console& console) : console_(console) {}

    // True for the first report, for the last (done == total), and otherwise only once the
    // clock has moved on by a tick since the last time it said true.
    bool due(long done, long total);

private:
    Console& console_;
    bool drawnOnce_ = false;
    double lastDrawn_ = 0;
};

// A progress report for makeRoom and closeGap that, when the throttle says so, calls draw
// (which writes the blocks into the screen) and shows the screen.
MoveProgress throttledProgress(Console& console, std::function<void(long done, long total)> draw);

}  // namespace sk
