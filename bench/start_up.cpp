// Start-up to the main menu with a directory on the command line, on a pseudo-terminal of
// 80x25: the time from starting the program to the last byte of the drawn menu, the best and
// the median of a number of runs, and the peak resident memory of the program at the menu.
// The aims are under 20 ms and under 8 MB.
//
// start_up_bench BINARY [runs] [REVIEWS.DB or a data folder]
//
// With a review history given, it is copied into the data directory first: the program must
// not open it before a study run needs it.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;  // to the last byte of the first screenful
    long peakKb = 0;     // VmHWM at the menu
};

long peakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

Run runOnce(const std::string& binary, const std::filesystem::path& folder) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (pid == 0) {
        const std::string drive = "C=" + (folder / "c").string();
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execl(binary.c_str(), binary.c_str(), "--drive", drive.c_str(), "/C:\\", nullptr);
        _exit(127);
    }
    // The menu is drawn once its last choice is on the screen and nothing more follows for
    // a tenth of a second (the clock next changes a second later).
    std::string seen;
    double last = 0;
    bool menu = false;
    for (;;) {
        struct pollfd fd = {master, POLLIN, 0};
        const int ready = poll(&fd, 1, menu ? 100 : 10000);
        if (ready <= 0) break;
        char buffer[65536];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        last = std::chrono::duration<double>(Clock::now() - start).count();
        seen.append(buffer, static_cast<std::size_t>(n));
        if (!menu && seen.find("QUIT Program") != std::string::npos) menu = true;
    }
    if (!menu) {
        std::fprintf(stderr, "start_up: the main menu did not appear\n");
        std::exit(1);
    }
    Run run{last, peakResidentKb(pid)};
    // Q quits; the terminal's answer is read away so the program never blocks on it.
    if (write(master, "q", 1) != 1) kill(pid, SIGTERM);
    for (;;) {
        struct pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 2000) <= 0) break;
        char buffer[4096];
        if (read(master, buffer, sizeof buffer) <= 0) break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_up_bench BINARY [runs] [REVIEWS.DB]\n");
        return 2;
    }
    const std::string binary = std::filesystem::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const auto folder =
        std::filesystem::temp_directory_path() / ("start-up-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "c");
    // A folder given is the whole data directory (its files copied), a file the history.
    if (argc > 3 && std::filesystem::is_directory(argv[3]))
        std::filesystem::copy(argv[3], folder / "c", std::filesystem::copy_options::recursive);
    else if (argc > 3)
        std::filesystem::copy_file(argv[3], folder / "c" / "REVIEWS.DB");

    runOnce(binary, folder);  // the first start makes the data files and the colour file
    std::vector<double> times;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(binary, folder);
        times.push_back(run.seconds);
        peakKb = std::max(peakKb, run.peakKb);
    }
    std::filesystem::remove_all(folder);
    std::sort(times.begin(), times.end());
    std::printf(
        "start-up to the main menu%s: best %.1f ms, median %.1f ms of %d runs (aim < 20 ms)\n",
        argc > 3 ? std::filesystem::is_directory(argv[3]) ? " from the data folder given"
                                                          : " with the review history given"
                 : "",
        times.front() * 1e3, times[times.size() / 2] * 1e3, runs);
    std::printf("peak resident memory at the main menu: %.1f MB (aim < 8 MB)\n",
                static_cast<double>(peakKb) / 1024.0);
    return 0;
}
