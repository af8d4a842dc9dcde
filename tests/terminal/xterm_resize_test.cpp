// The built program in a real xterm under Xvfb, in a window of 80x24. Where xterm honours the
// window-size request (its window operations allowed) the program grows the window to 80x25
// and draws its main menu; where it refuses (xterm's own default) the size notice says which
// key quits. The program runs under script(1), whose log is what the program wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

// A program started in the background, killed when it goes out of scope; extraFd, when given,
// becomes its file descriptor 3.
class Background {
public:
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int extraFd = -1) {
        pid_ = fork();
        if (pid_ != 0) return;
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (extraFd >= 0) dup2(extraFd, 3);
        for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~Background() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

private:
    pid_t pid_ = -1;
};

bool onPath(const std::string& command) {
    return test::runCommand({"sh", "-c", "command -v " + command}).status == 0;
}

class XtermResizeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xterm") || !onPath("script"))
            GTEST_SKIP() << "needs Xvfb, xterm and script (packages xvfb, xterm, bsdutils)";
        ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
        std::filesystem::create_directories(folder_.path() / "c");
    }

    std::filesystem::path file(const std::string& name) const { return folder_.path() / name; }

    test::TempFolder folder_;
};

TEST_P(XtermResizeTest, ATerminalOf80x24IsAskedToGrow) {
    const bool allowed = GetParam();
    // A display of its own: Xvfb picks a free number and writes it on descriptor 3.
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    Background server(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
        displayPipe[1]);
    close(displayPipe[1]);
    std::string display;
    for (char ch; read(displayPipe[0], &ch, 1) == 1 && ch != '\n';) display += ch;
    close(displayPipe[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    const std::string program =
        "echo $$ > " + test::shellQuote(file("pid").string()) +
        "; exec env TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=0 HOME=" +
        test::shellQuote(folder_.path().string()) + " " + test::shellQuote(SCHOLARKEEP_BINARY) +
        " --drive " + test::shellQuote("C=" + file("c").string()) + " " + test::shellQuote("/C:\\");
    const std::string inXterm = "script -q -f -c " + test::shellQuote(program) + " " +
                                test::shellQuote(file("log").string()) + "; stty size > " +
                                test::shellQuote(file("size").string());
    const std::string windowOps =
        std::string("XTerm*allowWindowOps: ") + (allowed ? "true" : "false");
    const std::string displayVariable = "DISPLAY=:" + display;
    Background terminal(
        {"xterm", "-geometry", "80x24", "-xrm", windowOps, "-e", "sh", "-c", inXterm},
        {displayVariable});

    const std::string awaited = allowed ? "Q. QUIT Program" : "or press Q to quit";
    ASSERT_TRUE(test::waitUntil(
        [&] { return test::readBytes(file("log")).find(awaited) != std::string::npos; }, 20))
        << test::readBytes(file("log"));
    EXPECT_EQ(test::readBytes(file("log")).find(allowed ? "or press Q" : "Q. QUIT"),
              std::string::npos);

    // Stopped, the program hands back the window at the size it reached.
    const int pid = std::atoi(test::readBytes(file("pid")).c_str());
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(test::waitUntil([&] { return !test::readBytes(file("size")).empty(); }, 20));
    EXPECT_EQ(test::readBytes(file("size")), allowed ? "25 80\n" : "24 80\n");
}

INSTANTIATE_TEST_SUITE_P(WindowOperations, XtermResizeTest, ::testing::Values(true, false),
                         [](const auto& paramInfo) {
                             return std::string(paramInfo.param ? "Allowed" : "Refused");
                         });

}  // namespace
}  // namespace sk
