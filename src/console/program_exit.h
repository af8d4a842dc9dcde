#pragma once
// Thrown to end the run from deep inside a flow (the terminal hung up or was told to stop, or
// the user left the program); main catches it, so every file and the terminal are released
// on the way out.

#include <signal.h>

#include <string>
#include <utility>

namespace sk {

struct ProgramExit {
    explicit ProgramExit(int status_ = 0, std::string message_ = {})
        : status(status_), message(std::move(message_)) {}
    int status;
    std::string message;  // told on standard error once the terminal is given back
};

// Holds back the forced end of the program (the deadline after an exit signal, SIGALRM) while
// a write that must stay whole runs: a record, a line, a catalogue put in place. The end comes
// as soon as the write is done.
class ExitDeferral {
public:
    ExitDeferral() {
        sigset_t deadline;
        sigemptyset(&deadline);
        sigaddset(&deadline, SIGALRM);
        sigprocmask(SIG_BLOCK, &deadline, &old_);
    }
    ~ExitDeferral() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    ExitDeferral(const ExitDeferral&) = delete;
    ExitDeferral& operator=(const ExitDeferral&) = delete;

private:
    sigset_t old_;
};

}  // namespace sk
