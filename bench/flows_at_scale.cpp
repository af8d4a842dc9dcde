// The flows at scale, driven through their own screens with keys from a queue and the real
// clock:
//   merge  [questions] [rounds]: main-menu I with two banks of that many questions, against
//          a durable copy (cp, then a data sync) of the bank merged in: the same bytes;
//   order  [questions] [rounds]: drawRandomOrder of every question of a bank that size,
//          against std::shuffle of as many numbers;
//   print  [questions] [rounds]: print-menu A, the whole bank to a spool file;
//   pdf    [questions] [rounds]: print-menu A, the whole bank to the PDF printer;
//   test   [questions] [rounds]: print-menu C, a random test of every question of a bank
//          that size to a spool file, up to the answer-sheet screen that follows it;
//   peak   [questions]: a merge of two banks of half that many questions each, then the
//          listing of the merged bank, in this process alone: its peak resident memory.
// The print jobs run on the program's own terminal backend over a pseudo-terminal of 80x25,
// with the keys typed into it, as a user's job runs: every key read is the real one.
//
// flows_at_scale MODE [questions] [rounds] [folder]

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "maintenance/merge_databases.h"
#include "printing/bank_listing.h"
#include "printing/pdf/pdf_printer.h"
#include "printing/printed_test.h"
#include "store/question_record.h"
#include "store/test_database.h"
#include "study/study_setup.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A console backend on the real clock that hands out queued keys and counts the screens.
class QueueBackend : public sk::Backend {
public:
    void present(const sk::Screen&) override { ++presents; }
    std::vector<std::string> pollKeys(int) override {
        if (keys.empty()) return {};
        std::vector<std::string> out{keys.front()};
        keys.pop_front();
        return out;
    }
    double localTime() override { return 1.7666e9 + monotonicSeconds(); }
    double monotonicSeconds() override { return secondsSince(start_); }
    void tone(int, double) override {}
    void runCommandShell() override {}
    bool supportsWidth40() const override { return true; }

    std::deque<std::string> keys;
    int presents = 0;

private:
    Clock::time_point start_ = Clock::now();
};

// A pseudo-terminal of 80x25 as the process's standard input and output while it lives: keys
// are typed into it, and what the program draws is read away, watched for one text at which
// more keys are typed (a screen that must not have them typed ahead).
class PseudoTerminal {
public:
    PseudoTerminal() {
        winsize size{25, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        std::fflush(stdout);
        savedIn_ = ::dup(STDIN_FILENO);
        savedOut_ = ::dup(STDOUT_FILENO);
        ::dup2(slave_, STDIN_FILENO);
        ::dup2(slave_, STDOUT_FILENO);
        ::setenv("TERM", "xterm-256color", 1);
        reader_ = std::thread([this] { drain(); });
    }
    ~PseudoTerminal() {
        std::fflush(stdout);
        ::dup2(savedIn_, STDIN_FILENO);
        ::dup2(savedOut_, STDOUT_FILENO);
        ::close(savedIn_);
        ::close(savedOut_);
        ::close(slave_);
        reader_.join();  // its read fails once no end of the terminal's slave side is open
        ::close(master_);
    }
    void type(std::string_view keys) {
        if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            std::perror("typing into the terminal");
            std::exit(1);
        }
    }
    // Types keys once text has been drawn; shownAt() then tells when that was.
    void typeWhenShown(std::string text, std::string keys) {
        watched_ = std::move(text);
        reply_ = std::move(keys);
        watching_.store(true);
    }
    Clock::time_point shownAt() const { return shownAt_.load(); }

private:
    void drain() {
        std::string seen;
        char buffer[65536];
        while (true) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            if (!watching_.load()) continue;
            seen.append(buffer, static_cast<std::size_t>(n));
            if (seen.find(watched_) != std::string::npos) {
                shownAt_.store(Clock::now());
                watching_.store(false);
                type(reply_);
                seen.clear();
            } else if (seen.size() > watched_.size()) {
                seen.erase(0, seen.size() - watched_.size());
            }
        }
    }

    int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
    std::thread reader_;
    std::atomic<bool> watching_{false};
    std::string watched_, reply_;
    std::atomic<Clock::time_point> shownAt_{};
};

// The program over a data folder of its own, the spool file beside it; on the queue of keys,
// or on a terminal backend when one is given.
struct Program {
    explicit Program(const fs::path& folder, sk::Backend* terminal = nullptr, bool pdf = false)
        : settings(makeSettings(folder, pdf)),
          directory(settings.drives, settings.dataHome),
          files(directory),
          printer(settings.printer, sk::makePdfJob),
          console(terminal != nullptr ? *terminal : backend),
          app(console, files, printer, settings) {
        app.shell.dataPath = "C:\\";
    }
    static sk::Settings makeSettings(const fs::path& folder, bool pdf) {
        sk::Settings s;
        s.drives['C'] = folder;
        s.dataHome = folder / "home";
        s.printer.destination =
            pdf ? "pdf:" + (folder / "pdf").string() : (folder / "spool.txt").string();
        s.bell = false;
        return s;
    }
    sk::Settings settings;
    sk::DataDirectory directory;
    sk::FileRegistry files;
    sk::Printer printer;
    QueueBackend backend;
    sk::Console console;
    sk::App app;
};

// A bank of questions of four alternatives, most lines filled, as the editor saves them.
void writeBank(const fs::path& path, long questions, const std::string& label) {
    std::ofstream bank(path, std::ios::binary | std::ios::trunc);
    for (long r = 1; r <= questions; ++r) {
        sk::WorkingQuestion q;
        q[1] = label + " question " + std::to_string(r) + ": which of these is the right one";
        q[2] = "of the four alternatives below, given the text above?";
        q[3] = "";
        for (int k = 0; k < 4; ++k)
            q[static_cast<std::size_t>(4 + k)] = std::string(1, static_cast<char>('A' + k)) +
                                                 ". The alternative lettered " +
                                                 static_cast<char>('A' + k);
        q[12] = "B";
        q[13] = sk::makeReferenceField("p. " + std::to_string(r), false);
        const std::string bytes = sk::packQuestion(q);
        bank.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// SUBJECT.DAT listing the subjects with their counts, and an empty score log.
void writeCatalogue(const fs::path& folder, const std::vector<long>& counts) {
    std::ofstream catalogue(folder / "SUBJECT.DAT", std::ios::binary | std::ios::trunc);
    for (std::size_t k = 0; k < counts.size(); ++k)
        catalogue << "\"Subject " << k + 1 << "\"," << counts[k] << "\r\n";
    catalogue << "\" \",0\r\n";
    std::ofstream(folder / "SCORE.CNT", std::ios::binary | std::ios::trunc) << "0\r\n";
}

// cp of the file, then a data sync of the copy.
double timeDurableCopy(const fs::path& from, const fs::path& to) {
    fs::remove(to);
    const std::string a = from.string(), b = to.string();
    char* args[] = {const_cast<char*>("cp"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, args, environ) != 0 ||
        waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
    const int fd = ::open(b.c_str(), O_RDONLY);
    if (fd < 0 || ::fdatasync(fd) != 0) {
        std::perror("fdatasync");
        std::exit(1);
    }
    ::close(fd);
    const double seconds = secondsSince(start);
    fs::remove(to);
    return seconds;
}

// One merge of bank 2 into bank 1 through the menu choice's screens: subject A, then M.
// With backups kept (the default), the flow first copies the data directory into BACKUP/.
double timeMerge(const fs::path& folder, long questions, int* presents = nullptr,
                 int backupsKept = 10) {
    writeBank(folder / "TEST.001", questions, "First");
    writeBank(folder / "TEST.002", questions, "Second");
    writeCatalogue(folder, {questions, questions});
    // The fixture goes to the disk first, so the merge's own data sync is not charged with it.
    ::sync();
    Program program(folder);
    program.settings.backupsKept = backupsKept;
    program.backend.keys = {"A", "M"};
    const auto start = Clock::now();
    sk::mergeDatabases(program.app);
    const double seconds = secondsSince(start);
    program.app.closeAllFiles();
    if (fs::file_size(folder / "TEST.001") !=
            static_cast<std::uintmax_t>(2 * questions) * sk::questionRecord::length ||
        !program.backend.keys.empty()) {
        std::fprintf(stderr, "the merge did not give a bank of %ld questions\n", 2 * questions);
        std::exit(1);
    }
    if (presents != nullptr) *presents = program.backend.presents;
    return seconds;
}

// The listing of bank 1 through the print menu's screens on a terminal: subject A, then a
// key when the printer is ready, both typed ahead. The spool file (or the PDF printer's folder)
// is removed first.
double timePrint(const fs::path& folder, std::uintmax_t* spoolBytes = nullptr, bool pdf = false) {
    fs::remove(folder / "spool.txt");
    fs::remove_all(folder / "pdf");
    PseudoTerminal terminal;
    double seconds = 0;
    {
        sk::TerminalBackend backend(false);
        Program program(folder, &backend, pdf);
        terminal.type("A ");
        const auto start = Clock::now();
        sk::printWholeDatabase(program.app);
        seconds = secondsSince(start);
        program.app.closeAllFiles();
    }
    if (spoolBytes != nullptr && pdf) {
        *spoolBytes = 0;
        for (const auto& file : fs::directory_iterator(folder / "pdf"))
            *spoolBytes += file.file_size();
    } else if (spoolBytes != nullptr) {
        *spoolBytes = fs::file_size(folder / "spool.txt");
    }
    return seconds;
}

// A random test of every question of bank 1 on a terminal: subject A, ALL, proceed with the
// title, a key when the printer is ready, all typed ahead; timed to the answer-sheet screen
// after the last question (Esc is typed there, once it shows).
double timeRandomTest(const fs::path& folder, std::uintmax_t* spoolBytes) {
    fs::remove(folder / "spool.txt");
    PseudoTerminal terminal;
    double seconds = 0;
    {
        sk::TerminalBackend backend(false);
        Program program(folder, &backend);
        terminal.typeWhenShown("Print Answer Sheet", "\x1b");
        terminal.type("AALL\rP ");
        const auto start = Clock::now();
        sk::printTest(program.app, sk::TestOrder::random);
        seconds = std::chrono::duration<double>(terminal.shownAt() - start).count();
        program.app.closeAllFiles();
    }
    *spoolBytes = fs::file_size(folder / "spool.txt");
    return seconds;
}

// The merge's disk-space check alone: a scratch file as long as the records to be merged
// (and ten more), written, put on the disk and deleted.
double timeSpaceCheck(const fs::path& folder, long questions) {
    Program program(folder);
    const auto start = Clock::now();
    sk::checkRoomFor(program.app.store(), questions + 10);
    return secondsSince(start);
}

int merge(const fs::path& folder, long questions, int rounds) {
    double best = 1e9, bestBare = 1e9, bestCopy = 1e9, bestCheck = 1e9;
    int presents = 0;
    for (int round = 0; round < rounds; ++round) {
        best = std::min(best, timeMerge(folder, questions, &presents));
        fs::remove_all(folder / "BACKUP");
        bestBare = std::min(bestBare, timeMerge(folder, questions, nullptr, 0));
        bestCheck = std::min(bestCheck, timeSpaceCheck(folder, questions));
        writeBank(folder / "MERGED-IN", questions, "Second");
        bestCopy = std::min(bestCopy, timeDurableCopy(folder / "MERGED-IN", folder / "COPY"));
    }
    std::printf("merge of two banks of %ld questions (%.2f MB merged in), best of %d rounds\n",
                questions, static_cast<double>(questions) * sk::questionRecord::length / 1e6,
                rounds);
    std::printf("  merge, main-menu I:        %8.2f ms (%d screen updates), backups off\n",
                bestBare * 1e3, presents);
    std::printf("  the same with its backup:  %8.2f ms\n", best * 1e3);
    std::printf(
        "    of which the space check: %7.2f ms (the room of a scratch file as long taken)\n",
        bestCheck * 1e3);
    std::printf("  cp, then data sync:        %8.2f ms\n", bestCopy * 1e3);
    std::printf("  ratio merge / durable copy: %.2f (aim < 1.5); with the backup %.2f\n",
                bestBare / bestCopy, best / bestCopy);
    return 0;
}

int order(const fs::path& folder, long questions, int rounds) {
    Program program(folder);
    sk::App& app = program.app;
    app.catalogue.bankCount = static_cast<int>(questions);
    app.study.workCount = questions;
    double best = 1e9, bestShuffle = 1e9;
    std::mt19937 random(2026);
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        sk::drawRandomOrder(app);
        best = std::min(best, secondsSince(start));
        start = Clock::now();
        std::vector<long> numbers(static_cast<std::size_t>(questions));
        std::iota(numbers.begin(), numbers.end(), 1L);
        std::shuffle(numbers.begin(), numbers.end(), random);
        bestShuffle = std::min(bestShuffle, secondsSince(start));
        std::vector<long> drawn(app.study.orderList.begin() + 1,
                                app.study.orderList.begin() + 1 + questions);
        std::sort(drawn.begin(), drawn.end());
        for (long k = 0; k < questions; ++k) {
            if (drawn[static_cast<std::size_t>(k)] != k + 1) {
                std::fprintf(stderr, "the order is not every question once\n");
                return 1;
            }
        }
    }
    std::printf("random order of all %ld questions, best of %d rounds\n", questions, rounds);
    std::printf("  drawRandomOrder:           %8.2f ms (%d screen updates in all)\n", best * 1e3,
                program.backend.presents);
    std::printf("  std::shuffle of as many:   %8.2f ms\n", bestShuffle * 1e3);
    std::printf("  ratio:                     %.0f (drawing by trial until an undrawn one comes)\n",
                best / bestShuffle);
    return 0;
}

int print(const fs::path& folder, long questions, int rounds, bool pdf = false) {
    writeBank(folder / "TEST.001", questions, "First");
    writeCatalogue(folder, {questions});
    double best = 1e9;
    std::uintmax_t bytes = 0;
    for (int round = 0; round < rounds; ++round)
        best = std::min(best, timePrint(folder, &bytes, pdf));
    std::printf("listing of a bank of %ld questions to %s, best of %d rounds\n", questions,
                pdf ? "the PDF printer" : "a spool file", rounds);
    std::printf("  print-menu A:              %8.2f ms (%.0f KB printed, %.1f us a question)\n",
                best * 1e3, static_cast<double>(bytes) / 1e3,
                best * 1e6 / static_cast<double>(questions));
    return 0;
}

int test(const fs::path& folder, long questions, int rounds) {
    writeBank(folder / "TEST.001", questions, "First");
    writeCatalogue(folder, {questions});
    double best = 1e9;
    std::uintmax_t bytes = 0;
    for (int round = 0; round < rounds; ++round)
        best = std::min(best, timeRandomTest(folder, &bytes));
    std::printf("random test of all %ld questions to a spool file, best of %d rounds\n", questions,
                rounds);
    std::printf("  print-menu C:              %8.2f ms (%.0f KB spooled, %.1f us a question)\n",
                best * 1e3, static_cast<double>(bytes) / 1e3,
                best * 1e6 / static_cast<double>(questions));
    return 0;
}

int peak(const fs::path& folder, long questions) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double merged = timeMerge(folder, questions / 2);
    rusage afterMerge{};
    getrusage(RUSAGE_SELF, &afterMerge);
    std::uintmax_t bytes = 0;
    const double printed = timePrint(folder, &bytes);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf(
        "peak resident memory, merge of 2 x %ld questions (%.0f ms) then the listing of "
        "all %ld (%.0f ms, %.1f MB spooled)\n",
        questions / 2, merged * 1e3, questions, printed * 1e3, static_cast<double>(bytes) / 1e6);
    std::printf(
        "  at the start %.1f MB, after the merge %.1f MB, after the listing %.1f MB "
        "(aim < 8 MB)\n",
        static_cast<double>(before.ru_maxrss) / 1024.0,
        static_cast<double>(afterMerge.ru_maxrss) / 1024.0,
        static_cast<double>(after.ru_maxrss) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const long questions = argc > 2 ? std::atol(argv[2]) : 5000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    fs::path folder = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path();
    folder /= "flows-bench-" + std::to_string(::getpid());
    fs::create_directories(folder);
    int status = 2;
    if (mode == "merge") status = merge(folder, questions, rounds);
    if (mode == "order") status = order(folder, questions, rounds);
    if (mode == "print") status = print(folder, questions, rounds);
    if (mode == "pdf") status = print(folder, questions, rounds, true);
    if (mode == "test") status = test(folder, questions, rounds);
    if (mode == "peak") status = peak(folder, questions);
    if (status == 2)
        std::fprintf(stderr, "usage: flows_at_scale merge|order|print|pdf|test|peak ...\n");
    fs::remove_all(folder);
    return status;
}
