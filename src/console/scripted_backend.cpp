/*
 * Plays a queue of scripted steps against a virtual clock, so that a run takes no real time and
 * repeats exactly. The builder calls append to steps_, and pollKeys consumes it from the front:
 * keys, empty polls and unfinished waits end the poll, while finished waits, checks and actions
 * lead straight on to the next step. Waiting polls and tones move elapsed_, and present stores the
 * screen that later checks receive.
 */
#include "console/scripted_backend.h"

#include <algorithm>

#include "console/calendar.h"

namespace sk {

ScriptedBackend::ScriptedBackend(double startLocalTime) : start_(startLocalTime) {}

double ScriptedBackend::localTimeOf(int year, int month, int day, int hour, int minute,
                                    int second) {
    // The sum is made in doubles, since seconds outgrow a 32-bit integer after 24855 days. A time
    // of 09:00:00 adds 32400 to the day's start.
    return static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + hour * 3600.0 +
           minute * 60.0 + second;
}

double ScriptedBackend::defaultStart() {
    return localTimeOf(2026, 12, 22, 9, 0, 0);
}

ScriptedBackend& ScriptedBackend::key(std::string value) {
    steps_.push_back(Step{Step::keyStep, std::move(value), 0, false, {}, {}});
    return *this;
}

ScriptedBackend& ScriptedBackend::type(std::string_view text) {
    // One step per byte means one poll per byte; a key whose text is longer must go through key
    // instead.
    for (char c : text) key(std::string(1, c));
    return *this;
}

ScriptedBackend& ScriptedBackend::wait(double seconds) {
    steps_.push_back(Step{Step::waitStep, {}, seconds, false, {}, {}});
    return *this;
}

ScriptedBackend& ScriptedBackend::nothing() {
    steps_.push_back(Step{Step::nothingStep, {}, 0, false, {}, {}});
    return *this;
}

ScriptedBackend& ScriptedBackend::check(std::function<void(const Screen&)> step) {
    steps_.push_back(Step{Step::checkStep, {}, 0, false, std::move(step), {}});
    return *this;
}

ScriptedBackend& ScriptedBackend::then(std::function<void()> step) {
    steps_.push_back(Step{Step::actionStep, {}, 0, false, {}, std::move(step)});
    return *this;
}

void ScriptedBackend::present(const Screen& screen) {
    presented_ = screen;
    ++presents_;
    if (recording_) frames_.push_back(screen);
}

std::vector<std::string> ScriptedBackend::pollKeys(int waitMs) {
    while (!steps_.empty()) {
        Step& step = steps_.front();
        switch (step.kind) {
            case Step::keyStep: {
                std::vector<std::string> out{std::move(step.key)};
                steps_.pop_front();
                idlePolls_ = 0;
                return out;
            }
            case Step::waitStep:
                // A wait starts when the player reaches it: wait(2) reached at 5 seconds ends at
                // 7. The flag keeps later polls from adding elapsed_ again.
                if (!step.started) {
                    step.started = true;
                    step.until = elapsed_ + step.until;
                }
                // The small tolerance keeps rounding in the summed ticks from costing one more
                // poll.
                if (elapsed_ < step.until - 1e-9) {
                    if (waitMs == 0) {
                        // A poll that does not wait costs no time. A program that only ever
                        // polls so while the user is away spins the processor: say so.
                        if (++idlePolls_ > mostIdlePolls) throw SpinningWait();
                        return {};
                    }
                    idlePolls_ = 0;
                    double wait = wholeSleeps_ ? step.until - elapsed_ : 1.0 / ticksPerSecond;
                    // A negative waitMs sets no limit. With whole sleeps and 5 seconds left, a
                    // poll of 200 ms moves the clock by 0.2.
                    if (waitMs > 0) wait = std::min(wait, waitMs / 1000.0);
                    elapsed_ = std::min(elapsed_ + wait, step.until);
                    return {};
                }
                elapsed_ = std::max(elapsed_, step.until);
                steps_.pop_front();
                continue;
            case Step::nothingStep:
                steps_.pop_front();
                return {};
            case Step::checkStep: {
                // Taken out and popped before it runs, so a check that throws is not played again
                // and scriptDone already holds during the last one.
                auto run = std::move(step.check);
                steps_.pop_front();
                run(presented_);
                continue;
            }
            case Step::actionStep: {
                // Steps that the action itself appends play after those still queued.
                auto run = std::move(step.action);
                steps_.pop_front();
                run();
                continue;
            }
        }
    }
    // A script that ends in a check or action throws in the same poll that runs it.
    throw ScriptEnded();
}

void ScriptedBackend::tone(int hz, double ticks) {
    tones_.push_back(ToneRecord{hz, ticks});
    // Pauses count too, so a tone sounded during a scripted wait shortens what is left of it.
    elapsed_ += ticks / ticksPerSecond;
}

void ScriptedBackend::runCommandShell() {
    ++shellRuns_;
    if (shellAction_) shellAction_();
}

}  // namespace sk
