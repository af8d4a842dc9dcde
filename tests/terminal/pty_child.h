#pragma once
// Runs a piece of the program in a child process whose standard input and output are a
// pseudo-terminal of its own, so the terminal backend meets a real terminal without tmux.
// The test reads what the child sends to the terminal, types into it, resizes it, signals
// it, and meets it at marks: the child says mark('x') and waits in waitGo() until the test
// has read what came before and says go().

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "console/program_exit.h"

namespace sk::test {

class PtyChild {
public:
    // body runs in the child; what it returns (or the status of a ProgramExit it throws) is
    // the child's exit status. TERM and the locale are set for a UTF-8 xterm.
    PtyChild(const std::function<int(PtyChild&)>& body, int columns = 80, int rows = 25) {
        struct winsize size {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        int slave = -1;
        int toParent[2], toChild[2];
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
        if (pipe(toParent) != 0 || pipe(toChild) != 0) return;
        tcgetattr(master_, &initial_);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            close(slave);
            close(master_);
            close(toParent[0]);
            close(toChild[1]);
            markFd_ = toParent[1];
            goFd_ = toChild[0];
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            int status = 99;
            try {
                status = body(*this);
            } catch (const ProgramExit& exit) {
                status = exit.status;
            } catch (...) {
                status = 98;
            }
            _exit(status);
        }
        close(slave);
        close(toParent[1]);
        close(toChild[0]);
        markFd_ = toParent[0];
        goFd_ = toChild[1];
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyChild() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, markFd_, goFd_})
            if (fd >= 0) close(fd);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // In the child: tell the test a point is reached / wait until the test says go on.
    void mark(char c) const { (void)!write(markFd_, &c, 1); }
    void waitGo() const {
        char c;
        while (read(goFd_, &c, 1) < 0 && errno == EINTR) {
        }
    }

    // In the test: everything the child sent to the terminal until it marks `c`, and then
    // until it is quiet for a moment. False when no mark came within timeoutSeconds.
    bool waitMark(char c, std::string& output, double timeoutSeconds = 10) {
        const auto deadline = now() + timeoutSeconds;
        for (;;) {
            struct pollfd fds[2] = {{master_, POLLIN, 0}, {markFd_, POLLIN, 0}};
            if (poll(fds, 2, 20) > 0) {
                drain(output);
                if (fds[1].revents & POLLIN) {
                    char got = 0;
                    if (read(markFd_, &got, 1) == 1 && got == c) {
                        readQuiet(output, 0.1);
                        return true;
                    }
                }
                if (fds[1].revents & POLLHUP) return false;
            }
            if (now() > deadline) return false;
        }
    }
    void go() const { (void)!write(goFd_, "g", 1); }

    // Reads until nothing has come for quietSeconds.
    void readQuiet(std::string& output, double quietSeconds) {
        auto last = now();
        while (now() - last < quietSeconds) {
            struct pollfd fd {
                master_, POLLIN, 0
            };
            if (poll(&fd, 1, 10) > 0 && drain(output)) last = now();
        }
    }

    // The child's exit status (128 + signal when killed), reading its output meanwhile; -1
    // when it has not ended within timeoutSeconds.
    int wait(std::string& output, double timeoutSeconds) {
        const auto deadline = now() + timeoutSeconds;
        while (status_ < 0) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                break;
            }
            if (now() > deadline) return -1;
            struct pollfd fd {
                master_, POLLIN, 0
            };
            if (poll(&fd, 1, 10) > 0) drain(output);
        }
        drain(output);
        return status_;
    }

    void type(const std::string& bytes) const { (void)!write(master_, bytes.data(), bytes.size()); }
    // Resizing the terminal sends SIGWINCH to the child, as a window manager would.
    void resize(int columns, int rows) const {
        struct winsize size {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // The terminal's settings now, and as they were before the child began.
    struct termios settings() const {
        struct termios now {};
        tcgetattr(master_, &now);
        return now;
    }
    const struct termios& initialSettings() const { return initial_; }

    static double now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    bool drain(std::string& output) const {
        bool any = false;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return any;
            output.append(buffer, static_cast<std::size_t>(n));
            any = true;
        }
    }

    int master_ = -1;
    int markFd_ = -1;
    int goFd_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    struct termios initial_ {};
};

}  // namespace sk::test
