#pragma once
// A backend for tests: plays a script of keys, waits and checks on a virtual clock, and logs
// the tones and the command-shell hand-overs. When the script is used up it throws
// ScriptEnded, so no test can hang on a key that never comes. A poll that waits moves the
// clock on by a tick at most (less where the caller's deadline is nearer); one that does not
// wait leaves it where it is.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/backend.h"

namespace sk {

struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("the script of keys is used up") {}
};

// Thrown where the program polls for keys again and again without waiting while the script
// waits for time to pass: a key loop that would keep a processor busy.
struct SpinningWait : std::runtime_error {
    SpinningWait() : std::runtime_error("the program polls for keys without ever waiting") {}
};

struct ToneRecord {
    int hz;
    double ticks;
    bool operator==(const ToneRecord&) const = default;
};

class ScriptedBackend : public Backend {
public:
    // The virtual clock starts at startLocalTime (local seconds since 1970); by default
    // 12-22-2026 09:00:00.
    explicit ScriptedBackend(double startLocalTime = defaultStart());
    static double defaultStart();
    // Local seconds since 1970 of a date and time, for tests that need a particular moment.
    static double localTimeOf(int year, int month, int day, int hour, int minute, int second);

    // Script steps, played in order.
    ScriptedBackend& key(std::string value);
    // Each character of the CP437 text as one key.
    ScriptedBackend& type(std::string_view text);
    // Empty polls until the virtual clock has moved on by this many seconds.
    ScriptedBackend& wait(double seconds);
    // One poll that brings no key and takes no time: a step of work that reads the keys
    // as it goes (a question of a print job), for a check between two such steps.
    ScriptedBackend& nothing();
    // Runs when the player reaches it, with the screen as last presented.
    ScriptedBackend& check(std::function<void(const Screen&)> step);
    // Runs when the player reaches it (for changing files between keys, say).
    ScriptedBackend& then(std::function<void()> step);

    // What the command shell does when the program hands over to it.
    void onCommandShell(std::function<void()> action) { shellAction_ = std::move(action); }
    void setSupportsWidth40(bool yes) { width40_ = yes; }
    // An empty poll then sleeps all the time it may (up to the end of the script's wait), as
    // a real terminal does, instead of one tick at most.
    void setWholeSleeps(bool yes) { wholeSleeps_ = yes; }

    const std::vector<ToneRecord>& tones() const { return tones_; }
    void clearTones() { tones_.clear(); }
    int shellRuns() const { return shellRuns_; }
    const Screen& presented() const { return presented_; }
    int presentCount() const { return presents_; }
    // From now on a copy of every presented screen is kept, for tests of what shows while
    // work runs between two keys.
    void recordFrames() { recording_ = true; }
    const std::vector<Screen>& frames() const { return frames_; }
    bool scriptDone() const { return steps_.empty(); }

    void present(const Screen& screen) override;
    std::vector<std::string> pollKeys(int waitMs) override;
    double localTime() override { return start_ + elapsed_; }
    double monotonicSeconds() override { return elapsed_; }
    void tone(int hz, double ticks) override;
    void runCommandShell() override;
    bool supportsWidth40() const override { return width40_; }

    // How many polls that do not wait may come in a row while the script waits.
    static constexpr int mostIdlePolls = 100000;

    // Moves the virtual clock on by one tick: what one empty poll that waits costs at most.
    void advanceTick() { elapsed_ += 1.0 / ticksPerSecond; }

private:
    struct Step {
        enum Kind { keyStep, waitStep, nothingStep, checkStep, actionStep } kind;
        std::string key;
        double until = 0;  // for waits: the seconds to wait, then the moment the wait ends
        bool started = false;
        std::function<void(const Screen&)> check;
        std::function<void()> action;
    };

    std::deque<Step> steps_;
    double start_;
    double elapsed_ = 0;
    std::vector<ToneRecord> tones_;
    int shellRuns_ = 0;
    std::function<void()> shellAction_;
    bool width40_ = true;
    bool wholeSleeps_ = false;
    Screen presented_;
    int presents_ = 0;
    int idlePolls_ = 0;
    bool recording_ = false;
    std::vector<Screen> frames_;
};

}  // namespace sk
