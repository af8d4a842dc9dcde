// Banks in and out of the built program at scale, as a user runs them: `scholarkeep import
// FILE` of a GIFT file of n questions into a fresh data directory, the same with --dry-run,
// and `scholarkeep export A -o FILE` of the imported bank. For each the wall time (best of a
// number of runs) and the peak resident memory of the process (ru_maxrss), against writing
// the bank's bytes and syncing them (n records of 736 bytes, one write and one data sync, in
// the same folder). The aims: under 64 MB at 100,000 questions, the import within 10x of the
// write and sync, and a time a question that stays flat from 1,000 to 100,000.
//
// exchange_at_scale_bench BINARY [runs] [folder] [counts...]

#include <fcntl.h>
#include <sys/resource.h>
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t recordLength = 736;

struct Run {
    double seconds = 0;
    long peakKb = 0;
};

// One run of the program with its data directory's drive C on folder / "c".
Run runProgram(const std::string& binary, const fs::path& folder,
               const std::vector<std::string>& arguments) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("SCHOLARKEEP_DRIVE_C", (folder / "c").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("HOME", folder.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed with status %d\n", binary.c_str(),
                     arguments.front().c_str(), status);
        std::exit(1);
    }
    return run;
}

// A GIFT file of n questions: a title, a stem of two lines' words, four alternatives.
void writeGift(const fs::path& path, long n) {
    std::ofstream out(path, std::ios::binary);
    for (long q = 1; q <= n; ++q) {
        out << "::Unit " << q % 97 << "::Question " << q
            << ": which of these cells carries out photosynthesis in the leaves of a green "
               "plant, and which organelle holds its pigment? {\n"
            << "\t=The mesophyll cell, in its chloroplasts\n\t~The root hair cell\n"
            << "\t~The xylem vessel, which carries water\n\t~The guard cell alone\n}\n\n";
    }
}

// Writing the bank's bytes and syncing them: the least an import of n questions must do.
double writeAndSync(const fs::path& path, long n) {
    const std::string bytes(static_cast<std::size_t>(n) * recordLength, 'x');
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) std::exit(1);
        done += static_cast<std::size_t>(w);
    }
    fdatasync(fd);
    ::close(fd);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove(path);
    return seconds;
}

template <typename F>
Run best(int runs, F once) {
    Run b{1e9, 0};
    for (int r = 0; r < runs; ++r) {
        const Run run = once();
        b.seconds = std::min(b.seconds, run.seconds);
        b.peakKb = std::max(b.peakKb, run.peakKb);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BINARY [runs] [folder] [counts...]\n", argv[0]);
        return 2;
    }
    const std::string binary = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path base = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    std::vector<long> counts;
    for (int k = 4; k < argc; ++k) counts.push_back(std::atol(argv[k]));
    if (counts.empty()) counts = {1000, 10000, 100000};

    const fs::path folder = base / ("scholarkeep-exchange-bench-" + std::to_string(getpid()));
    std::printf(
        "questions, GIFT MB, import: time, a question, peak; write+sync, import against it;"
        " dry run: time, peak; export: time, peak\n");
    for (const long n : counts) {
        fs::remove_all(folder);
        fs::create_directories(folder / "c");
        const fs::path gift = folder / "bank.gift";
        writeGift(gift, n);
        const double megabytes = static_cast<double>(fs::file_size(gift)) / 1e6;
        double baseline = 1e9;
        for (int r = 0; r < runs; ++r)
            baseline = std::min(baseline, writeAndSync(folder / "c" / "COPY.BIN", n));

        const Run imported = best(runs, [&] {
            fs::remove_all(folder / "c");
            fs::create_directories(folder / "c");
            return runProgram(binary, folder, {"import", gift.string()});
        });
        const Run dry = best(runs, [&] {
            return runProgram(binary, folder, {"import", gift.string(), "--dry-run"});
        });
        const Run exported = best(runs, [&] {
            return runProgram(binary, folder,
                              {"export", "A", "-o", (folder / "out.gift").string()});
        });
        std::printf(
            "%7ld %6.1f MB  %8.1f ms %6.2f us %5.1f MB  %6.1f ms %5.1fx  %8.1f ms"
            " %5.1f MB  %8.1f ms %5.1f MB\n",
            n, megabytes, imported.seconds * 1e3, imported.seconds * 1e6 / static_cast<double>(n),
            static_cast<double>(imported.peakKb) / 1024.0, baseline * 1e3,
            imported.seconds / baseline, dry.seconds * 1e3,
            static_cast<double>(dry.peakKb) / 1024.0, exported.seconds * 1e3,
            static_cast<double>(exported.peakKb) / 1024.0);
    }
    fs::remove_all(folder);
    return 0;
}
