// A kill (SIGKILL) at any moment of recording leaves REVIEWS.DB readable with every answer
// recorded before it: a child records answers one after another and tells each through a pipe
// once it is recorded, and is killed after a different delay each time; and, with the crash
// harness's kill at each file operation, during a learn run from the menu.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "flows/change_fixture.h"
#include "history/history_fixture.h"

namespace sk::test {
namespace {

class CrashRecordingTest : public ChangeTest {
protected:
    std::filesystem::path databasePath() { return driveC() / reviewsFileName; }

    // Everything recorded, read by a store of its own; the database must open.
    std::size_t recordedCount() {
        ReviewStore store(databasePath());
        try {
            return store.reviews().size();
        } catch (const StoreError& error) {
            ADD_FAILURE() << error.what();
            return 0;
        }
    }
};

TEST_F(CrashRecordingTest, AKillAtAnyMomentKeepsEveryAnswerRecordedBeforeIt) {
    writeSubjects(1);
    WorkingQuestion question;
    unpackQuestion(questionBytes("bank 1", 1), question);
    std::size_t before = 0;
    for (int round = 0; round < 40; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            ReviewHistory history(app().files.directory(), {});
            for (int k = 0;; ++k) {
                history.answerJudged("C:\\",
                                     {"Subject 1", question, "learn", k % 2 == 0, 1, "A", 1});
                const char recorded = 'r';
                if (::write(pipeEnds[1], &recorded, 1) != 1) ::_exit(1);
            }
        }
        ::close(pipeEnds[1]);
        // From the first open of a new database (round 0) to well into a run of answers.
        std::this_thread::sleep_for(std::chrono::microseconds(round * round * 40));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::size_t told = 0;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            told += static_cast<std::size_t>(n);
        ::close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << round;

        const std::size_t found = recordedCount();
        // Each answer told is there; at most the one in flight is there untold.
        EXPECT_GE(found, before + told) << "round " << round;
        EXPECT_LE(found, before + told + 1) << "round " << round;
        before = found;
        if (HasFailure()) break;
    }
    EXPECT_GT(before, 0u) << "no answer was recorded before any kill";
}

TEST_F(CrashRecordingTest, AKillAtEachFileOperationOfALearnRun) {
    writeSubjects(1);
    const auto initial = directoryContents();
    const SavedState saved = savedState();
    std::size_t lastFound = 0;
    for (int n = 1;; ++n) {
        restore(initial);
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(driveC() / (std::string(reviewsFileName) + suffix), ec);
        const pid_t child = ::fork();
        if (child == 0) {
            ReviewHistory history(app().files.directory(), {});
            app().history = &history;
            backend_.key("L").key("A").type("ALL").key(keys::enter).then([this, n] {
                app().files.killAtOperation(n);
            });
            backend_.key("A").key("B").key(" ").key("A").key("A").key(" ");
            runProgramToEnd();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status);
        const std::size_t found = std::filesystem::exists(databasePath()) ? recordedCount() : 0;
        // A later kill never finds fewer answers; the run to its end finds all three.
        EXPECT_GE(found, lastFound) << "killed at operation " << n;
        EXPECT_LE(found, 3u);
        lastFound = found;
        startAfresh();
        const SavedState after = savedState();
        EXPECT_EQ(after.subjects, saved.subjects) << n;
        EXPECT_EQ(after.banks, saved.banks) << n;
        if (!killed) {
            EXPECT_EQ(found, 3u);
            break;
        }
        if (HasFailure() || n > 200) break;
    }
}

}  // namespace
}  // namespace sk::test
