#pragma once
// Runs a command in a detached tmux server of its own (its own socket, no configuration
// file), sends it keys and reads the pane back. Waits poll with a deadline and never sleep
// blindly; the server is killed when the session object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sk::test {

struct CommandResult {
    int status = -1;  // the exit status, 128 + signal when killed, -1 when it could not run
    std::string out;
    std::string err;
};

// Runs argv (searched in PATH) with the environment changes (NAME=VALUE sets, NAME alone
// removes) and standard input from stdinPath; kills it after timeoutSeconds.
inline CommandResult runCommand(const std::vector<std::string>& argv,
                                const std::vector<std::string>& environment = {},
                                const std::string& stdinPath = "/dev/null",
                                double timeoutSeconds = 20) {
    CommandResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    pid_t child = fork();
    if (child == 0) {
        int in = open(stdinPath.c_str(), O_RDONLY);
        if (in >= 0) dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        for (const auto& entry : environment) {
            auto equals = entry.find('=');
            if (equals == std::string::npos) {
                unsetenv(entry.c_str());
            } else {
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
            }
        }
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            killed = true;
        }
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A text quoted for the shell.
inline std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

#ifdef SCHOLARKEEP_BINARY
// The shell command that starts the built program in a UTF-8 xterm with its data home under
// home and drive C mapped to driveC, with "/C:\" on its command line.
inline std::string programOnDriveC(const std::filesystem::path& home,
                                   const std::filesystem::path& driveC, bool bell) {
    return std::string(
               "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=") +
           (bell ? "1" : "0") + " HOME=" + shellQuote(home.string()) +
           " XDG_DATA_HOME=" + shellQuote((home / "data").string()) + " " +
           shellQuote(SCHOLARKEEP_BINARY) + " --drive " + shellQuote("C=" + driveC.string()) + " " +
           shellQuote("/C:\\");
}
#endif

// Polls condition every 20 ms until it holds or timeoutSeconds have passed.
inline bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds = 10) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The fields of /proc/PID/stat from the third (the state) on; empty when the process is gone.
inline std::vector<std::string> processStatFields(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    const auto close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream rest(stat.substr(close + 1));
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

// A process that is gone or has ended (a zombie nobody has collected yet).
inline bool processEnded(int pid) {
    const auto fields = processStatFields(pid);
    return fields.empty() || fields[0] == "Z";
}

// How a zombie ended (its exit status, or 128 + the signal); -1 for a live or unknown process.
inline int zombieExitStatus(int pid) {
    const auto fields = processStatFields(pid);
    if (fields.size() < 50 || fields[0] != "Z") return -1;
    const int status = std::stoi(fields[49]);  // the exit_code field, as waitpid reports it
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class TmuxSession {
public:
    static bool available() { return runCommand({"tmux", "-V"}).status == 0; }

    // Starts command (a shell command line) in a window of width x height, in folder. The
    // pane stays after the command ends, so its last screen and exit status can be read.
    // Bells in the window are counted in a file of folder.
    TmuxSession(const std::string& command, const std::filesystem::path& folder, int width = 80,
                int height = 25)
        : socket_("sk-test-" + std::to_string(getpid()) + "-" + std::to_string(nextNumber())),
          bellFile_(folder / ".tmux-bells") {
        // The options come first, so that they hold from the command's first moment.
        std::string bellHook = "run-shell \"echo >> " + bellFile_.string() + "\"";
        started_ = tmux({"start-server",
                         ";",
                         "set-option",
                         "-g",
                         "remain-on-exit",
                         "on",
                         ";",
                         "set-hook",
                         "-g",
                         "alert-bell",
                         bellHook,
                         ";",
                         "new-session",
                         "-d",
                         "-x",
                         std::to_string(width),
                         "-y",
                         std::to_string(height),
                         "-c",
                         folder.string(),
                         command})
                       .status == 0;
    }
    ~TmuxSession() { tmux({"kill-server"}); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }

    // Runs a tmux command against this session's server.
    CommandResult tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return runCommand(args, {"LC_ALL=C.UTF-8", "TMUX"});
    }

    // Keys by tmux's names: "Up", "M-d", "Enter", "q".
    void sendKeys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args{"send-keys"};
        args.insert(args.end(), keys.begin(), keys.end());
        tmux(args);
    }
    // Text typed as it stands, without key names, in small groups with a pause between, the
    // way a quick typist's keys arrive: the program keeps only fifteen keys waiting, so a
    // longer burst would lose the rest.
    void sendText(const std::string& text) const {
        constexpr std::size_t group = 8;
        for (std::size_t at = 0; at < text.size(); at += group) {
            if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // As hexadecimal bytes, so that no group reads as a tmux option or separator.
            std::vector<std::string> args{"send-keys", "-H"};
            for (const char c : text.substr(at, group)) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
                args.emplace_back(hex);
            }
            tmux(args);
        }
    }
    // Text arriving all at once, as a paste does.
    void pasteText(const std::string& text) const { tmux({"send-keys", "-l", "--", text}); }

    // The pane as UTF-8 text, one line per row; with colours as escape sequences.
    std::string capture(bool colours = false) const {
        std::vector<std::string> args{"capture-pane", "-p"};
        if (colours) args.push_back("-e");
        return tmux(args).out;
    }
    // Rows 1 to height of the pane (index 0 is row 1), trailing blanks dropped.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        std::istringstream in(capture());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    bool waitFor(const std::string& text, double timeoutSeconds = 10) const {
        return waitUntil([&] { return capture().find(text) != std::string::npos; }, timeoutSeconds);
    }

    // A tmux format of the pane, such as "#{pane_pid}" or "#{pane_dead_status}".
    std::string format(const std::string& text) const {
        std::string out = tmux({"display-message", "-p", text}).out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // Whether the command has ended.
    bool paneDead() const { return exitStatus() >= 0; }
    // The ended command's exit status, 128 + the signal that killed it, or -1 while it runs.
    // tmux 3.3a can be slow to collect a command that ends at once (it marks the pane dead a
    // moment before it has the status, or leaves a zombie for seconds), so the kernel's word
    // on the pane's process counts too.
    int exitStatus() const {
        std::string dead = format("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
        auto first = dead.find(':');
        auto second = dead.find(':', first + 1);
        if (dead.substr(0, first) == "1" && second != std::string::npos) {
            std::string status = dead.substr(first + 1, second - first - 1);
            std::string signal = dead.substr(second + 1);
            if (!status.empty()) return std::atoi(status.c_str());
            if (!signal.empty()) return 128 + std::atoi(signal.c_str());
        }
        return zombieExitStatus(panePid());
    }
    // The pane's process, read once while it runs.
    int panePid() const {
        if (pid_ <= 0) pid_ = std::atoi(format("#{pane_pid}").c_str());
        return pid_;
    }

    // How many bells the window has rung so far.
    int bellCount() const {
        std::error_code ec;
        auto size = std::filesystem::file_size(bellFile_, ec);
        return ec ? 0 : static_cast<int>(size);  // one line feed per bell
    }

private:
    static int nextNumber() {
        static int number = 0;
        return ++number;
    }

    std::string socket_;
    std::filesystem::path bellFile_;
    bool started_ = false;
    mutable int pid_ = 0;
};

}  // namespace sk::test
