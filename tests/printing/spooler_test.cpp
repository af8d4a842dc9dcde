// Print jobs through a real CUPS spooler: a private cupsd (its own configuration folder and
// local socket, no system service touched) with a raw queue whose device is a small backend
// of this test's own that writes each job's bytes to a file. The program prints with the
// setting "|lp -d QUEUE" and CUPS_SERVER pointing at the private socket.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "printing/print_fixture.h"

extern char** environ;

namespace sk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const queueName = "scholarkeep";

// Runs a program with arguments, its output to a file; returns its exit status (-1 when it
// could not start).
int runTool(const std::vector<std::string>& argv, const fs::path& output) {
    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A cupsd of the test's own, stopped and removed with its folder at the end.
class PrivateCups {
public:
    // Empty when it runs; else why it could not start.
    std::string start() {
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsdisable",
                                 "/usr/sbin/cupsreject", "/usr/bin/lp"}) {
            if (::access(tool, X_OK) != 0)
                return std::string(tool) +
                       " is missing (Debian: apt-get install cups-daemon cups-client)";
        }
        char pattern[] = "/tmp/sk-cups-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return "no temporary folder";
        root_ = pattern;
        ::chmod(root_.c_str(), 0755);
        for (const char* sub :
             {"conf", "bin/backend", "spool", "cache", "state", "tmp", "log", "jobs"})
            fs::create_directories(root_ / sub);
        // The private ServerBin: our backend, and the system's other helper folders.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/usr/lib/cups", ec)) {
            if (entry.path().filename() != "backend")
                fs::create_symlink(entry.path(), root_ / "bin" / entry.path().filename(), ec);
        }
        const fs::path backend = root_ / "bin/backend/capture";
        {
            std::ofstream out(backend);
            out << "#!/bin/sh\n"
                   "# Without arguments: tell cupsd what this device is. Else: job id, user, "
                   "title,\n"
                   "# copies, options and maybe a file; the bytes go to jobs/job-ID.\n"
                   "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Job capture\"'; exit "
                   "0; fi\n"
                   "out='"
                << (root_ / "jobs").string()
                << "'/job-$1\n"
                   "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; "
                   "fi\n"
                   "mv \"$out.part\" \"$out\"\n";
        }
        // Mode 0700: cupsd then runs it with its own rights, so it may write in our folder.
        ::chmod(backend.c_str(), 0700);
        socket_ = root_ / "cups.sock";
        {
            std::ofstream conf(root_ / "conf/cupsd.conf");
            conf << "Listen " << socket_.string()
                 << "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n";
            std::ofstream files(root_ / "conf/cups-files.conf");
            const std::string r = root_.string();
            files << "ServerRoot " << r << "/conf\nServerBin " << r << "/bin\nRequestRoot " << r
                  << "/spool\nCacheDir " << r << "/cache\nStateDir " << r << "/state\nTempDir " << r
                  << "/tmp\nDataDir /usr/share/cups\nErrorLog " << r << "/log/error_log\nAccessLog "
                  << r << "/log/access_log\nPageLog " << r << "/log/page_log\nPrintcap " << r
                  << "/state/printcap\nFileDevice No\n";
        }
        std::string daemon = "/usr/sbin/cupsd", foreground = "-f", c = "-c",
                    conf = (root_ / "conf/cupsd.conf").string(), s = "-s",
                    files = (root_ / "conf/cups-files.conf").string();
        char* argv[] = {daemon.data(), foreground.data(), c.data(), conf.data(),
                        s.data(),      files.data(),      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (root_ / "log/stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&pid_, daemon.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return "cupsd could not be started";

        const auto giveUp = std::chrono::steady_clock::now() + 15s;
        while (!fs::exists(socket_)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "cupsd ended at once: " + readText(root_ / "log/stdout") +
                       readText(root_ / "log/error_log");
            }
            if (std::chrono::steady_clock::now() > giveUp) return "cupsd made no socket in 15 s";
            std::this_thread::sleep_for(20ms);
        }
        if (admin({"lpadmin", "-p", queueName, "-E", "-v", "capture:/jobs"}) != 0)
            return "the queue could not be added: " + readText(root_ / "log/tools");
        return {};
    }

    ~PrivateCups() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // A CUPS tool run against this server.
    int admin(std::vector<std::string> argv) {
        argv.insert(argv.begin() + 1, {"-h", socket_.string()});
        return runTool(argv, root_ / "log/tools");
    }
    const fs::path& socket() const { return socket_; }

    // The bytes of each finished job, in job order, once count jobs have arrived (or what
    // arrived within the time allowed).
    std::vector<std::string> jobs(std::size_t count,
                                  std::chrono::milliseconds allowed = std::chrono::seconds(20)) {
        const auto giveUp = std::chrono::steady_clock::now() + allowed;
        std::vector<std::string> out;
        while (true) {
            out.clear();
            for (int id = 1; id <= 20; ++id) {
                const fs::path job = root_ / "jobs" / ("job-" + std::to_string(id));
                if (fs::exists(job)) out.push_back(readText(job));
            }
            if (out.size() >= count || std::chrono::steady_clock::now() > giveUp) return out;
            std::this_thread::sleep_for(50ms);
        }
    }
    std::string log() { return readText(root_ / "log/error_log") + readText(root_ / "log/tools"); }

private:
    fs::path root_;
    fs::path socket_;
    pid_t pid_ = -1;
};

class SpoolerTest : public PrintFlowTest {
protected:
    void SetUp() override {
        const std::string why = cups_.start();
        if (!why.empty()) GTEST_SKIP() << "no private CUPS spooler on this machine: " << why;
        if (const char* old = std::getenv("CUPS_SERVER")) oldServer_ = old;
        ::setenv("CUPS_SERVER", cups_.socket().c_str(), 1);
    }
    void TearDown() override {
        if (oldServer_)
            ::setenv("CUPS_SERVER", oldServer_->c_str(), 1);
        else
            ::unsetenv("CUPS_SERVER");
    }

    PrivateCups cups_;
    std::optional<std::string> oldServer_;
};

TEST_F(SpoolerTest, EachPrintoutIsOneJobHoldingExactlyItsBytes) {
    settings_.printer.destination = std::string("|lp -d ") + queueName;
    writeThreeQuestionBank();
    writeThreeScores();
    startListing();
    letJobRun();
    // The score printout, then Esc at its delete question and at the print menu.
    backend_.key("D").key(" ").key(keys::esc).key(keys::esc).check(
        [this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::vector<std::string> jobs = cups_.jobs(2);
    ASSERT_EQ(jobs.size(), 2u) << cups_.log();
    EXPECT_EQ(jobs[0], printerBytes(threeQuestionListing()));
    EXPECT_EQ(jobs[1], printerBytes(threeScoresPrintout()));
    // And no third one.
    EXPECT_EQ(cups_.jobs(3, 1s).size(), 2u);
}

// A queue stopped and taking no jobs, and a queue name the spooler does not know.
class SpoolerFaultTest : public SpoolerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SpoolerFaultTest, GivesThePrinterFaultMessage) {
    const bool stopped = std::string(GetParam()) == "Stopped";
    if (stopped) {
        ASSERT_EQ(cups_.admin({"cupsdisable", queueName}), 0) << cups_.log();
        ASSERT_EQ(cups_.admin({"cupsreject", queueName}), 0) << cups_.log();
    }
    settings_.printer.destination =
        std::string("|lp -d ") + (stopped ? queueName : "no-such-queue");
    writeNumberedBank("BIOLOGY", 2);
    startListing();
    letJobRun();
    backend_.check([this](const Screen& s) {
        EXPECT_EQ(cells(22, 15, 52), "Your Printer has a fault, You'll have to START OVER!")
            << s.dump();
    });
    backend_.key(" ").check([this](const Screen& s) { EXPECT_TRUE(showsMainMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    EXPECT_FALSE(app().printer.jobOpen());
    EXPECT_TRUE(cups_.jobs(1, 500ms).empty());
}

INSTANTIATE_TEST_SUITE_P(Queues, SpoolerFaultTest, ::testing::Values("Stopped", "Unknown"),
                         [](const auto& paramInfo) { return std::string(paramInfo.param); });

TEST_F(SpoolerTest, AQueueThatIsOnlyPausedHoldsTheJobUntilItIsStarted) {
    ASSERT_EQ(cups_.admin({"cupsdisable", queueName}), 0) << cups_.log();
    settings_.printer.destination = std::string("|lp -d ") + queueName;
    writeThreeQuestionBank();
    startListing();
    letJobRun();
    backend_.check([this](const Screen& s) { EXPECT_TRUE(showsPrintMenu(s)) << s.dump(); });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    // The spooler took the job: no fault. It prints once the queue is started again.
    EXPECT_TRUE(cups_.jobs(1, 500ms).empty());
    ASSERT_EQ(cups_.admin({"cupsenable", queueName}), 0) << cups_.log();
    const std::vector<std::string> jobs = cups_.jobs(1);
    ASSERT_EQ(jobs.size(), 1u) << cups_.log();
    EXPECT_EQ(jobs[0], printerBytes(threeQuestionListing()));
}

}  // namespace
}  // namespace sk::test
