// Times makeRoom(1) and closeGap(1) on a bank of 10,000 questions against a durable copy of
// the same file (cp, then a data sync of the copy: what it costs to put that many bytes on
// the disk for sure), and counts how often the progress report reached the screen while the
// records moved. The aim is 1.5 for both ratios. Then times reading a catalogue of 10 MB of
// empty lines with one subject at its end (aim: well under a second; reading costs time in
// proportion to the file's size).
//
// record_moves_bench [records] [rounds] [folder]

#include <fcntl.h>
#include <spawn.h>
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

#include "app/app.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/screen_kit.h"
#include "store/catalogue.h"
#include "store/progress_throttle.h"
#include "store/question_record.h"
#include "store/test_database.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A console backend on the real clock that only counts how often the screen is shown.
class CountingBackend : public sk::Backend {
public:
    void present(const sk::Screen&) override { ++presents; }
    std::vector<std::string> pollKeys(int) override { return {}; }
    double localTime() override { return monotonicSeconds(); }
    double monotonicSeconds() override { return secondsSince(start_); }
    void tone(int, double) override {}
    void runCommandShell() override {}
    bool supportsWidth40() const override { return true; }
    int presents = 0;

private:
    Clock::time_point start_ = Clock::now();
};

// cp of the file; with durable, the copy is then put on the disk too, as makeRoom does with
// the records it moved.
double timeCp(const std::filesystem::path& from, const std::filesystem::path& to, bool durable) {
    std::filesystem::remove(to);
    const std::string a = from.string(), b = to.string();
    char* args[] = {const_cast<char*>("cp"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, args, environ) != 0) {
        std::perror("cp");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
    if (durable) {
        const int fd = ::open(b.c_str(), O_RDONLY);
        if (fd < 0 || ::fdatasync(fd) != 0) {
            std::perror("fdatasync");
            std::exit(1);
        }
        ::close(fd);
    }
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
    folder /= "make-room-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);

    sk::Settings settings;
    settings.drives['C'] = folder;
    settings.dataHome = folder / "home";
    settings.printer.destination = (folder / "printer.txt").string();
    sk::DataDirectory directory(settings.drives, settings.dataHome);
    sk::FileRegistry files(directory);
    sk::Printer printer(settings.printer);
    CountingBackend backend;
    sk::Console console(backend);
    sk::App app(console, files, printer, settings);

    {
        std::ofstream bank(folder / "TEST.001", std::ios::binary);
        std::string record(sk::questionRecord::length, ' ');
        for (long r = 1; r <= records; ++r) {
            const std::string label = "Question " + std::to_string(r);
            std::copy(label.begin(), label.end(), record.begin());
            bank.write(record.data(), static_cast<std::streamsize>(record.size()));
        }
    }
    std::filesystem::copy_file(folder / "TEST.001", folder / "ORIGINAL");

    app.shell.dataPath = "C:\\";
    app.catalogue.testFileName = "TEST.001";
    app.catalogue.bankCount = static_cast<int>(records);
    sk::openTestDatabase(app);

    struct Best {
        double total = 1e9;  // the whole call
        double moved = 1e9;  // until the last record had moved, before the data sync
        long reports = 0;
        int presents = 0;
    };
    // One timed move; the caller's change of bankCount follows it, as the editor's does.
    const auto timeMove = [&](Best& best, auto move) {
        long reports = 0;
        backend.presents = 0;
        const auto progress = sk::throttledProgress(console, [&](long done, long total) {
            sk::fillProgressBar(console, 22, 12, static_cast<int>(58.0 * done / total));
        });
        double moved = 0;
        const auto start = Clock::now();
        move([&](long done, long total) {
            ++reports;
            progress(done, total);
            if (done == total) moved = secondsSince(start);
        });
        best.total = std::min(best.total, secondsSince(start));
        best.moved = std::min(best.moved, moved);
        best.reports = reports;
        best.presents = backend.presents;
    };

    Best room, gap;
    double bestCopy = 1e9, bestDurableCopy = 1e9;
    for (int round = 0; round < rounds; ++round) {
        timeMove(room, [&](const sk::MoveProgress& p) { sk::makeRoom(app, 1, p); });
        app.catalogue.bankCount += 1;
        timeMove(gap, [&](const sk::MoveProgress& p) { sk::closeGap(app, 1, p); });
        app.catalogue.bankCount -= 1;
        bestCopy = std::min(bestCopy, timeCp(folder / "ORIGINAL", folder / "COPY", false));
        bestDurableCopy =
            std::min(bestDurableCopy, timeCp(folder / "ORIGINAL", folder / "COPY", true));
    }

    constexpr std::size_t emptyLineBytes = 10 * 1000 * 1000;
    {
        std::ofstream catalogue(folder / "SUBJECT.DAT", std::ios::binary);
        std::string lines;
        for (std::size_t i = 0; i + 1 < emptyLineBytes; i += 2) lines += "\r\n";
        catalogue << lines << "\"Biology\",12\r\n";
    }
    double bestCatalogue = 1e9;
    int catalogueLines = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        catalogueLines = sk::readCatalogue(app);
        bestCatalogue = std::min(bestCatalogue, secondsSince(start));
    }
    app.closeAllFiles();
    std::filesystem::remove_all(folder);

    std::printf("records: %ld (%.2f MB), best of %d rounds\n", records,
                static_cast<double>(records) * sk::questionRecord::length / 1e6, rounds);
    for (const auto& [name, best] : {std::pair<const char*, const Best&>{"makeRoom(1)", room},
                                     std::pair<const char*, const Best&>{"closeGap(1)", gap}}) {
        std::printf("%-12s        %7.2f ms (%ld progress reports, %d screen updates)\n", name,
                    best.total * 1e3, best.reports, best.presents);
        std::printf("  records moved in: %7.2f ms (the rest is putting them on the disk)\n",
                    best.moved * 1e3);
    }
    std::printf("cp:                 %7.2f ms\n", bestCopy * 1e3);
    std::printf("cp, then data sync: %7.2f ms\n", bestDurableCopy * 1e3);
    std::printf("ratio makeRoom(1) / durable copy: %.2f (aim < 1.5)\n",
                room.total / bestDurableCopy);
    std::printf("ratio closeGap(1) / durable copy: %.2f (aim < 1.5)\n",
                gap.total / bestDurableCopy);
    std::printf("ratio moving alone / plain cp:    %.2f and %.2f\n", room.moved / bestCopy,
                gap.moved / bestCopy);
    std::printf("readCatalogue, %.0f MB of empty lines: %7.2f ms (%d lines; aim: well under 1 s)\n",
                emptyLineBytes / 1e6, bestCatalogue * 1e3, catalogueLines);
    return 0;
}
