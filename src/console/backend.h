#pragma once
// What the console needs from the machine: showing the screen, keys, the clocks, the speaker
// and the command interpreter. The terminal backend reaches a real terminal; the scripted
// backend plays a test's keys on a virtual clock.

#include <string>
#include <vector>

#include "console/screen.h"

namespace sk {

class Backend {
public:
    virtual ~Backend() = default;

    // Brings the display up to date with the screen; only what changed need be sent.
    virtual void present(const Screen& screen) = 0;

    // Waits at most about waitMs (-1: no limit) for input and returns the keys that
    // arrived, decoded to key values (one or two characters each, an extended key as code 0
    // then its scan code). Returns at once when keys are already waiting; with 0 it returns
    // at once too, unless a key has begun to arrive and needs its few milliseconds to end.
    // May return nothing before the time is up (a resized terminal needs drawing again).
    virtual std::vector<std::string> pollKeys(int waitMs) = 0;

    // Local wall-clock time in seconds since 1970-01-01 00:00 local time, with fractions.
    virtual double localTime() = 0;
    // Seconds from an arbitrary start that never run backwards or wrap: deadlines use it.
    virtual double monotonicSeconds() = 0;

    // Sounds hz (0: silence) for ticks clock ticks (18.2 a second) and returns when it ends.
    virtual void tone(int hz, double ticks) = 0;

    // Hands the terminal to the command interpreter until it exits, then takes it back; the
    // next present draws the whole screen again.
    virtual void runCommandShell() = 0;

    // Whether a 40-column screen can be shown.
    virtual bool supportsWidth40() const = 0;
};

inline constexpr double ticksPerSecond = 18.2;

}  // namespace sk
