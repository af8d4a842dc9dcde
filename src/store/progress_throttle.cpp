/*
 * Wraps a draw function so that a stream of progress reports reaches the screen at clock-tick
 * pace.
 */
#include "store/progress_throttle.h"

#include <memory>
#include <utility>

#include "console/backend.h"

namespace sk {

bool ProgressThrottle::due(long done, long total) {
    const double now = console_.elapsedSeconds();
    // A refused report leaves lastDrawn_ alone, so quick reports cannot keep putting the next draw
    // off.
    if (drawnOnce_ && done < total && now - lastDrawn_ < 1.0 / ticksPerSecond) return false;
    drawnOnce_ = true;
    lastDrawn_ = now;
    return true;
}

MoveProgress throttledProgress(Console& console, std::function<void(long done, long total)> draw) {
    auto throttle = std::make_shared<ProgressThrottle>(console);
    return [&console, throttle, draw = std::move(draw)](long done, long total) {
        if (!throttle->due(done, total)) return;
        if (draw) draw(done, total);
        console.present();
    };
}

}  // namespace sk
