// The built program's optimize subcommand: on a history in its own data directory, through
// pipes and on a real (pseudo-)terminal, where it draws its progress bar.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/temp_folder.h"
#include "history/synthetic_learner.h"
#include "terminal/pty_child.h"
#include "terminal/tmux_session.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Builds a synthetic review history in a temporary drive folder, then starts the built binary on
// it as a separate process. The constructor writes the database through a ReviewStore that goes
// out of scope before a test body begins, so the program later opens a finished file. run()
// captures status, output and errors through pipes; the terminal test starts the binary itself
// inside a PtyChild. Both take their settings from environment(), which points the drive, data and
// home folders into the temporary folder.
class OptimizeCliTest : public ::testing::Test {
protected:
    OptimizeCliTest() {
        fs::create_directories(drive());
        LearnerShape shape;
        shape.questions = 40;
        shape.days = 45;
        shape.fewestPerDay = 4;
        shape.mostPerDay = 8;
        shape.judged = false;
        const auto learner = makeSyntheticLearner(3, shape);
        ReviewStore store(database());
        recordHistory(store, learner.history, "Biology", 20000);
    }
    fs::path drive() const { return folder_.path() / "drive-c"; }
    fs::path database() const { return drive() / reviewsFileName; }
    std::vector<std::string> environment() const {
        return {"SCHOLARKEEP_DRIVE_C=" + drive().string(),
                "XDG_DATA_HOME=" + (folder_.path() / "data").string(),
                "HOME=" + folder_.path().string()};
    }
    // Puts the binary's path in front, so a test passes only what a user would type after the
    // program's name.
    CommandResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), SCHOLARKEEP_BINARY);
        return runCommand(arguments, environment());
    }

    TempFolder folder_;
};

TEST_F(OptimizeCliTest, FitsThroughPipesWithoutABarAndStoresOnlyWhenAsked) {
    // The whole file is kept as bytes, so the dry run is held to changing nothing at all, not
    // merely the weights.
    const std::string before = readBytes(database());
    const CommandResult dry = run({"optimize", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("  fitted     "), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("Nothing is stored (--dry-run)."), std::string::npos) << dry.out;
    EXPECT_EQ(dry.err, "") << "a progress bar into a pipe";
    EXPECT_EQ(readBytes(database()), before);

    const CommandResult fit = run({"optimize"});
    EXPECT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.out.find("Stored"), std::string::npos) << fit.out;
    ReviewStore store(database());
    EXPECT_NE(store.weightsInForce(), fsrs::defaultWeights);
    // Closed before the next run, so that this handle is not open on the database while --reset
    // changes the weights.
    store.close();

    EXPECT_EQ(run({"optimize", "--reset"}).status, 0);
    ReviewStore reset(database());
    EXPECT_EQ(reset.weightsInForce(), fsrs::defaultWeights);
}

TEST_F(OptimizeCliTest, HelpAndUsageErrors) {
    const CommandResult help = run({"--help"});
    EXPECT_NE(help.out.find("  optimize [LETTER] [--dry-run | --reset]"), std::string::npos)
        << help.out;
    EXPECT_TRUE(run({"optimize", "--help"}).out.starts_with("Usage: scholarkeep optimize"));
    const CommandResult bad = run({"optimize", "--dry-run", "--reset"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("Try 'scholarkeep optimize --help'."), std::string::npos) << bad.err;
}

TEST_F(OptimizeCliTest, DrawsAProgressBarOnATerminalAndClearsIt) {
    // The local variable hides the method of the same name, even in its own initialiser, hence
    // this->.
    const std::vector<std::string> environment = this->environment();
    PtyChild child([&](PtyChild&) {
        // Errors join the standard output, so bar and report arrive in one stream and their order
        // can be compared below.
        dup2(STDOUT_FILENO, STDERR_FILENO);
        for (const std::string& setting : environment) {
            // The first equals sign divides name from value: HOME=/x gives 4, so the name is
            // characters 0 to 3 and the value starts at 5.
            const std::size_t equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        execl(SCHOLARKEEP_BINARY, SCHOLARKEEP_BINARY, "optimize", "--dry-run",
              static_cast<char*>(nullptr));
        // Reached only when execl fails, since on success it does not return; 97 then fails the
        // check for status 0.
        return 97;
    });
    ASSERT_TRUE(child.started());
    std::string output;
    ASSERT_EQ(child.wait(output, 60), 0) << output;
    const auto bar = output.find("\rFitting [#");
    ASSERT_NE(bar, std::string::npos) << output;
    // the bar is blanked out before the report
    const auto cleared = output.find("\r" + std::string(50, ' ') + "\r", bar);
    ASSERT_NE(cleared, std::string::npos) << output;
    EXPECT_LT(cleared, output.find("Fitted to"));
    EXPECT_NE(output.find("Nothing is stored"), std::string::npos) << output;
}

}  // namespace
}  // namespace sk::test
