#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>
#include <utility>

#include "console/cp437.h"
#include "console/number_text.h"
#include "files/errors.h"

extern char** environ;

namespace sk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int lineWidth = 80;

// A write to a command that has gone must fail with EPIPE instead of ending the program.
// SIGPIPE is held back for the write and a signal it raised is taken back, so the program's
// own disposition of the signal (and the one its child shells inherit) is left alone.
class SigpipeHeld {
public:
    SigpipeHeld() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &old_);
    }
    ~SigpipeHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&pipeOnly_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t pipeOnly_;
    sigset_t old_;
    bool wasPending_ = false;
};

// The command's end is to be learned: with SIGCHLD ignored (a disposition the process that
// started the program can hand down) the kernel would reap it unseen, and a command that
// failed would pass for one that printed.
void keepChildrenWaitable() {
    struct sigaction current {};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
    if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
}

// Starts /bin/sh -c command with its input from a new pipe; returns the pipe's write end.
int startCommand(const std::string& command, pid_t& pid) {
    keepChildrenWaitable();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw DeviceError(errc::deviceTimeout);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // Whatever the command says would land on the program's screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attr, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &signals);
    // Its own process group, so that a command that hangs can be stopped with its children.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string sh = "sh", dashC = "-c", text = command;
    char* argv[] = {sh.data(), dashC.data(), text.data(), nullptr};
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        throw DeviceError(errc::deviceTimeout);
    }
    // Non-blocking, so that a command that stops reading is noticed as not answering.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    return fds[1];
}

}  // namespace

Printer::Printer(PrinterSettings settings, PdfJobMaker pdf)
    : settings_(std::move(settings)), pdf_(std::move(pdf)) {}

Printer::~Printer() {
    abandonJob();
}

void Printer::beginJob() {
    if (jobOpen()) return;
    column_ = 1;
    const std::string& destination = settings_.destination;
    if (destination.starts_with(pdfDestinationPrefix)) {
        if (!pdf_) throw DeviceError(errc::deviceTimeout);
        const PrintJobName name = std::exchange(nextName_, {});
        sink_ = pdf_(destination.substr(pdfDestinationPrefix.size()), settings_.paper, name);
        return;
    }
    if (!destination.empty() && destination[0] == '|') {
        fd_ = startCommand(destination.substr(1), command_);
        return;
    }
    if (destination.empty()) throw DeviceError(errc::deviceTimeout);
    fd_ = ::open(destination.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw DeviceError(errc::deviceTimeout);
}

void Printer::appendText(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Paper is 80 columns wide: what runs past the last column goes on at column 1 of
        // the next line, as on the screen.
        if (column_ > lineWidth && c != '\r' && c != '\n') {
            out += "\r\n";
            column_ = 1;
        }
        const auto code = static_cast<std::uint8_t>(c);
        // A PDF page draws every code as the glyph the screen shows for it.
        const bool asGlyph = sink_ ? code >= 127 || (code < 32 && c != '\r' && c != '\n')
                                   : !settings_.cp437 && code >= 128;
        if (!asGlyph) {
            out += c;
        } else {
            appendUtf8(out, cp437ToUnicode(code));
        }
        if (c == '\r') {
            column_ = 1;
        } else if (c != '\n') {
            ++column_;
        }
    }
}

void Printer::printerPrint(const std::vector<PrintListItem>& items, bool lineEnd) {
    beginJob();
    std::string out;
    for (const PrintListItem& item : items) {
        if (const auto* text = std::get_if<std::string>(&item)) {
            appendText(out, *text);
        } else if (const auto* value = std::get_if<float>(&item)) {
            appendText(out, numberField(*value));
        } else {
            const int target = std::max(1, std::get<Tab>(item).column);
            if (column_ > target) {
                out += "\r\n";
                column_ = 1;
            }
            out.append(static_cast<std::size_t>(target - column_), ' ');
            column_ = target;
        }
    }
    if (lineEnd) {
        out += "\r\n";
        column_ = 1;
    }
    send(out);
}

void Printer::send(std::string_view bytes) {
    if (sink_) {
        try {
            sink_->write(bytes);
        } catch (...) {
            sink_.reset();
            throw;
        }
        return;
    }
    SigpipeHeld held;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(settings_.answerSeconds));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        const int err = n < 0 ? errno : EIO;
        if (err == EINTR) continue;
        if (err == EAGAIN && command_ > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() > 0) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
                continue;
            }
            finish(true);
            throw DeviceError(errc::deviceTimeout);
        }
        const bool fullDisk = command_ < 0 && (err == ENOSPC || err == EDQUOT);
        finish(true);
        throw DeviceError(fullDisk ? errc::outOfPaper : errc::deviceFault);
    }
}

void Printer::endJob() {
    if (sink_) {
        std::exchange(sink_, nullptr)->finish();
        return;
    }
    if (fd_ < 0) return;
    if (command_ < 0) {
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
            throw DeviceError(errno == ENOSPC || errno == EDQUOT ? errc::outOfPaper
                                                                 : errc::deviceFault);
        }
        return;
    }
    const int status = finish(false);
    if (status == -1) throw DeviceError(errc::deviceTimeout);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw DeviceError(errc::deviceFault);
}

void Printer::abandonJob() noexcept {
    if (sink_) {
        try {
            std::exchange(sink_, nullptr)->finish();
        } catch (...) {
            // The job is given up: a file that cannot be finished is not left half-made.
        }
    }
    nextName_ = {};
    finish(false);
}

int Printer::finish(bool killCommand) noexcept {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (command_ < 0) return 0;
    const pid_t pid = std::exchange(command_, -1);
    if (killCommand) ::kill(-pid, SIGKILL);
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(settings_.answerSeconds));
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, killCommand ? 0 : WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return 0;  // reaped elsewhere: nothing more to learn
        if (r == 0 && Clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace sk
