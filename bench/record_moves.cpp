// Times what the modify screen calls to insert and to delete question 1 (makeRoomAndCount,
// then dropping the held change as saving the new question does; closeGapAndCount) on banks
// of 1,000, 10,000 and 99,999 questions, each against a durable copy of the same bank (cp,
// then a data sync of the copy: what it costs to put that many bytes on the disk for sure);
// the aim is 1.5 for every ratio. Then deleting subject 1 of 20 through the delete screen
// (deleteTestDatabase with the keys A and Y) against unlinking a file, renaming the other 19
// down one name and one folder sync (aim: 3), and against the same moves as they must be made
// when a folder's entry changes may reach the disk in any order (a synced plan, two rounds of
// renames and the plan renamed, each followed by a folder sync). Then reading a sparse
// catalogue of a gigabyte.
//
// record_moves_bench [rounds] [folder] [records...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/screen_kit.h"
#include "maintenance/delete_database.h"
#include "store/catalogue.h"
#include "store/change_journal.h"
#include "store/progress_throttle.h"
#include "store/question_record.h"
#include "store/test_database.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A console backend on the real clock that plays queued keys and counts how often the screen
// is shown.
class CountingBackend : public sk::Backend {
public:
    void present(const sk::Screen&) override { ++presents; }
    std::vector<std::string> pollKeys(int) override {
        if (keys.empty()) return {};
        std::vector<std::string> one{keys.front()};
        keys.pop_front();
        return one;
    }
    double localTime() override { return monotonicSeconds(); }
    double monotonicSeconds() override { return secondsSince(start_); }
    void tone(int, double) override {}
    void runCommandShell() override {}
    bool supportsWidth40() const override { return true; }
    int presents = 0;
    std::deque<std::string> keys;

private:
    Clock::time_point start_ = Clock::now();
};

void syncPath(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), folder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0 || (folder ? ::fsync(fd) : ::fdatasync(fd)) != 0) {
        std::perror("sync");
        std::exit(1);
    }
    ::close(fd);
}

// cp of the file, then a data sync of the copy.
double timeDurableCopy(const fs::path& from, const fs::path& to) {
    fs::remove(to);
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
    syncPath(to, false);
    return secondsSince(start);
}

void writeBank(const fs::path& path, long records) {
    std::ofstream bank(path, std::ios::binary);
    std::string record(sk::questionRecord::length, ' ');
    for (long r = 1; r <= records; ++r) {
        const std::string label = "Question " + std::to_string(r);
        std::fill(record.begin(), record.end(), ' ');
        std::copy(label.begin(), label.end(), record.begin());
        bank.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
}

void writeCatalogue(const fs::path& folder, int subjects, long count) {
    std::ofstream catalogue(folder / "SUBJECT.DAT", std::ios::binary);
    for (int slot = 1; slot <= 20; ++slot) {
        if (slot <= subjects) {
            catalogue << "\"Subject " << slot << "\"," << count << "\r\n";
        } else {
            catalogue << "\"NO DATA\",0\r\n";
        }
    }
}

struct Services {
    explicit Services(const fs::path& folder, int backupsKept = 10)
        : settings(settingsFor(folder, backupsKept)) {}
    static sk::Settings settingsFor(const fs::path& folder, int backupsKept) {
        sk::Settings settings;
        settings.backupsKept = backupsKept;
        settings.drives['C'] = folder;
        settings.dataHome = folder / "home";
        settings.printer.destination = (folder / "printer.txt").string();
        return settings;
    }
    sk::Settings settings;
    sk::DataDirectory directory{settings.drives, settings.dataHome};
    sk::FileRegistry files{directory};
    sk::Printer printer{settings.printer};
    CountingBackend backend;
    sk::Console console{backend};
    sk::App app{console, files, printer, settings};
};

// Inserting and deleting question 1 of a bank of `records`, best of `rounds`.
void timeInsertAndDelete(const fs::path& base, long records, int rounds) {
    const fs::path folder = base / ("moves-" + std::to_string(records));
    fs::create_directories(folder);
    Services s(folder);
    sk::App& app = s.app;
    writeBank(folder / "TEST.001", records);
    writeCatalogue(folder, 1, records);
    std::ofstream(folder / "SCORE.CNT", std::ios::binary) << "0\r\n";
    fs::copy_file(folder / "TEST.001", folder / "ORIGINAL");
    syncPath(folder / "TEST.001", false);
    syncPath(folder / "ORIGINAL", false);

    app.shell.dataPath = "C:\\";
    sk::readCatalogue(app.store());
    app.catalogue.subjectIndex = 1;
    app.catalogue.subjectName = "Subject 1";
    app.catalogue.testFileName = "TEST.001";
    app.catalogue.bankCount = static_cast<int>(records);
    app.editing.catalogueLength = 1;
    sk::openTestDatabase(app.store());

    double insert = 1e9, remove = 1e9, copy = 1e9;
    int presents = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto progress = sk::throttledProgress(s.console, [&](long done, long total) {
            sk::fillProgressBar(
                s.console, 22, 12,
                static_cast<int>(58.0 * static_cast<double>(done) / static_cast<double>(total)));
        });
        s.backend.presents = 0;
        auto start = Clock::now();
        sk::makeRoomAndCount(app.store(), 1, 1, progress);
        sk::dropHeldChange(app.store());
        insert = std::min(insert, secondsSince(start));
        presents = s.backend.presents;
        start = Clock::now();
        sk::closeGapAndCount(app.store(), 1, 1, progress);
        remove = std::min(remove, secondsSince(start));
        copy = std::min(copy, timeDurableCopy(folder / "ORIGINAL", folder / "COPY"));
    }
    app.closeAllFiles();
    std::printf(
        "%7ld questions (%6.2f MB): insert %8.2f ms, delete %8.2f ms, cp + data sync "
        "%8.2f ms: ratios %.2f and %.2f (aim < 1.5; %d screen updates)\n",
        records, static_cast<double>(records) * sk::questionRecord::length / 1e6, insert * 1e3,
        remove * 1e3, copy * 1e3, insert / copy, remove / copy, presents);
}

// Deleting subject 1 of 20 through the delete screen, against the file operations it needs.
// With backups kept (the default), the flow first copies the data directory into BACKUP/.
double timeSubjectDeletion(const fs::path& base, int rounds, int backupsKept) {
    const fs::path folder = base / "subjects";
    double flow = 1e9, plain = 1e9, safe = 1e9;
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int slot = 1; slot <= 20; ++slot) writeBank(folder / sk::testFileNameFor(slot), 50);
        writeCatalogue(folder, 20, 50);
        std::ofstream(folder / "SCORE.CNT", std::ios::binary) << "0\r\n";
        syncPath(folder, true);
        {
            Services s(folder, backupsKept);
            s.app.shell.dataPath = "C:\\";
            s.backend.keys = {"A", "Y"};
            const auto start = Clock::now();
            sk::deleteTestDatabase(s.app);
            flow = std::min(flow, secondsSince(start));
            s.app.closeAllFiles();
        }
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int slot = 1; slot <= 20; ++slot) writeBank(folder / sk::testFileNameFor(slot), 50);
        syncPath(folder, true);
        const auto start = Clock::now();
        fs::remove(folder / sk::testFileNameFor(1));
        for (int slot = 2; slot <= 20; ++slot)
            fs::rename(folder / sk::testFileNameFor(slot), folder / sk::testFileNameFor(slot - 1));
        syncPath(folder, true);
        plain = std::min(plain, secondsSince(start));

        // The same moves made safe whatever order the file system keeps a folder's entry
        // changes in: a small file written and synced, every bank to a name of its own, a
        // folder sync, each to its new name, a folder sync, the small file renamed, a folder
        // sync.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int slot = 1; slot <= 20; ++slot) writeBank(folder / sk::testFileNameFor(slot), 50);
        syncPath(folder, true);
        const auto safeStart = Clock::now();
        { std::ofstream(folder / "PLAN", std::ios::binary) << std::string(500, 'x'); }
        syncPath(folder / "PLAN", false);
        for (int slot = 1; slot <= 20; ++slot)
            fs::rename(folder / sk::testFileNameFor(slot), folder / ("S" + std::to_string(slot)));
        syncPath(folder, true);
        fs::rename(folder / "S1", folder / "OLD");
        for (int slot = 2; slot <= 20; ++slot)
            fs::rename(folder / ("S" + std::to_string(slot)),
                       folder / sk::testFileNameFor(slot - 1));
        syncPath(folder, true);
        fs::rename(folder / "PLAN", folder / "SUBJECT.DAT");
        syncPath(folder, true);
        fs::remove(folder / "OLD");
        safe = std::min(safe, secondsSince(safeStart));
    }
    std::printf(
        "delete subject 1 of 20%s: %.2f ms, unlink + 19 renames + folder sync %.2f ms: "
        "ratio %.2f (aim < 3); the same in two synced rounds of renames, a synced file renamed "
        "after them and synced, %.2f ms: ratio %.2f\n",
        backupsKept > 0 ? " (with its backup first)" : " (backups off)", flow * 1e3, plain * 1e3,
        flow / plain, safe * 1e3, flow / safe);
    return flow;
}

// Reading a catalogue that is a sparse file of a gigabyte: only its bound is read.
void timeHugeCatalogue(const fs::path& base, int rounds) {
    const fs::path folder = base / "huge";
    fs::create_directories(folder);
    {
        std::ofstream catalogue(folder / "SUBJECT.DAT", std::ios::binary);
        catalogue << "\"Biology\",12\r\n";
    }
    fs::resize_file(folder / "SUBJECT.DAT", 1ull << 30);
    Services s(folder);
    s.app.shell.dataPath = "C:\\";
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        sk::readCatalogue(s.app.store());
        best = std::min(best, secondsSince(start));
    }
    std::printf("readCatalogue of a 1 GB sparse SUBJECT.DAT: %.3f ms\n", best * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    std::vector<long> sizes;
    for (int k = 3; k < argc; ++k) sizes.push_back(std::atol(argv[k]));
    // A bank of 100,000 questions is full: the largest one still takes an insertion.
    if (sizes.empty()) sizes = {1000, 10000, sk::largestQuestionCount - 1};
    // What the build just wrote is put on the disk first: a sync waits for every file's data
    // the journal of the file system commits with it, and the timings should not.
    ::sync();
    base /= "record-moves-bench-" + std::to_string(::getpid());
    fs::create_directories(base);
    std::printf("best of %d rounds\n", rounds);
    for (const long records : sizes) timeInsertAndDelete(base, records, rounds);
    timeSubjectDeletion(base, rounds, 0);
    timeSubjectDeletion(base, rounds, 10);
    timeHugeCatalogue(base, rounds);
    fs::remove_all(base);
    return 0;
}
