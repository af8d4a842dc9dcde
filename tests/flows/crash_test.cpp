// A crash at every write: a change of several files runs in a child process that is killed
// (SIGKILL) at its nth file operation, for every n until the change runs to its end, once
// before the operation and once part way through it (a write cut short after half its
// bytes). After each kill the program is started afresh on the same data folder, and the
// files must hold what they held before the change or what the change leaves, nothing in
// between: every catalogue count matches its bank's records, no question or score saved
// before is lost, and no journal or leftover of the killed program is left.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "editing/key_script.h"
#include "exchange/subcommands.h"
#include "flows/change_fixture.h"
#include "flows/editing_flow_fixture.h"
#include "store/backup.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

class CrashTest : public ChangeTest {
protected:
    // The day's copy at each of the many fresh starts would only slow the runs down: the
    // copies are written past the file layer that the kill counts.
    CrashTest() { settings_.backupsKept = 0; }

    // Runs the script in a child whose nth file operation after arm() kills it (torn: part way
    // through); true when it was killed, false when the change ran to its end first.
    bool runKilledAt(int n, const Script& script, bool torn = false) {
        const pid_t child = ::fork();
        if (child == 0) {
            script(backend_, [this, n, torn] {
                if (torn) {
                    app().files.tearAtOperation(n);
                } else {
                    app().files.killAtOperation(n);
                }
            });
            runProgramToEnd();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL) << "at operation " << n;
            return true;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "at operation " << n;
        return false;
    }

    // Kills the change at each of its file operations in turn; each time a fresh start must
    // find the saved state from before or the one after. Returns the operations tried.
    int crashAtEveryOperation(const Script& script, bool changes = true) {
        const auto initial = directoryContents();
        const SavedState before = savedState();
        EXPECT_FALSE(runKilledAt(1 << 30, script));
        const SavedState after = savedState();
        if (changes) {
            EXPECT_NE(before, after) << "the change changed nothing";
        }
        int tried = 0;
        for (const bool torn : {false, true}) {
            for (int n = 1;; ++n) {
                restore(initial);
                const bool killed = runKilledAt(n, script, torn);
                startAfresh();
                const SavedState found = savedState();
                const std::string where =
                    std::string(torn ? "torn" : "killed") + " at operation " + std::to_string(n);
                EXPECT_TRUE(found == before || found == after)
                    << where << ":\n found  " << found << "\n before " << before << "\n after  "
                    << after;
                expectNothingLeftBehind(where);
                if (!killed || ::testing::Test::HasFailure()) break;
                tried = std::max(tried, n);
            }
        }
        return tried;
    }

    // Only the data files themselves: no journal, no moved bank, no scratch file, no
    // temporary of a file replaced whole.
    void expectNothingLeftBehind(const std::string& where) {
        for (const auto& entry : fs::directory_iterator(driveC())) {
            const std::string name = entry.path().filename().string();
            const bool data = name == "SUBJECT.DAT" || name == "SCORE.CNT" ||
                              name == "SCORES.DAT" || name.rfind("TEST.0", 0) == 0;
            EXPECT_TRUE(data) << where << ": " << name << " is left";
        }
    }
};

TEST_F(CrashTest, DeletingASubjectLeavesTheOldSubjectsOrTheNewOnes) {
    writeSubjects(4);
    const int tried = crashAtEveryOperation(
        [](ScriptedBackend& b, const auto& arm) { b.key("H").key("B").then(arm).key("Y"); });
    EXPECT_GT(tried, 10);
}

TEST_F(CrashTest, DeletingTheLastSubject) {
    writeSubjects(3);
    crashAtEveryOperation(
        [](ScriptedBackend& b, const auto& arm) { b.key("H").key("C").then(arm).key("Y"); });
}

TEST_F(CrashTest, MergingLeavesTheBankAsItWasOrWithTheCopiedQuestions) {
    writeSubjects(3);
    const int tried = crashAtEveryOperation(
        [](ScriptedBackend& b, const auto& arm) { b.key("I").key("B").then(arm).key("M"); });
    EXPECT_GT(tried, 8);
}

TEST_F(CrashTest, LoggingAScoreKeepsEveryOlderScore) {
    writeSubjects(2);
    writeFile(driveC() / "SCORES.DAT", std::string(2 * 55, 'o'));
    writeFile(driveC() / "SCORE.CNT", "2\r\n");
    crashAtEveryOperation([](ScriptedBackend& b, const auto& arm) {
        b.key("L")
            .key("A")
            .type("1")
            .key(keys::enter)
            .type("1")
            .key(keys::enter)
            .then(arm)
            .key("A");
    });
}

TEST_F(CrashTest, LoggingAScoreIntoAFullLogDropsOnlyTheOldestLine) {
    writeSubjects(2);
    std::string log;
    for (int k = 1; k <= 100; ++k) {
        std::string line = "12-01-2026Old " + std::to_string(k);
        line.resize(55, ' ');
        log += line;
    }
    writeFile(driveC() / "SCORES.DAT", log);
    writeFile(driveC() / "SCORE.CNT", "100\r\n");
    crashAtEveryOperation([](ScriptedBackend& b, const auto& arm) {
        b.key("L")
            .key("A")
            .type("1")
            .key(keys::enter)
            .type("1")
            .key(keys::enter)
            .then(arm)
            .key("A");
    });
}

// A counter past the lines held, and a log whose lines end in CR LF: the log becomes its
// newest lines and the new one in a file renamed over it.
TEST_F(CrashTest, LoggingAScoreIntoALogUnlikeItsCounterOrWithEndedLines) {
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "ended lines" : "counter past the lines");
        writeSubjects(2);
        std::string log;
        for (int k = 1; k <= (ended ? 10 : 100); ++k) {
            std::string line = "12-01-2026Old " + std::to_string(k);
            line.resize(55, ' ');
            log += line + (ended ? "\r\n" : "");
        }
        writeFile(driveC() / "SCORES.DAT", log);
        writeFile(driveC() / "SCORE.CNT", ended ? "10\r\n" : "150\r\n");
        crashAtEveryOperation([](ScriptedBackend& b, const auto& arm) {
            b.key("L")
                .key("A")
                .type("1")
                .key(keys::enter)
                .type("1")
                .key(keys::enter)
                .then(arm)
                .key("A");
        });
    }
}

// The editor's changes: the keys up to the change, arm(), then the keys that make it.
struct EditCase {
    const char* name;
    const char* keysBefore;
    std::string keysOfChange;
    bool changes = true;
};

class CrashEditTest : public CrashTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(CrashEditTest, LeavesTheBankAndItsCountAsTheyWereOrAsTheChangeLeavesThem) {
    writeSubjects(3);
    crashAtEveryOperation(
        [](ScriptedBackend& b, const auto& arm) {
            playKeys(b, GetParam().keysBefore);
            b.then(arm);
            playKeys(b, GetParam().keysOfChange);
        },
        GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Crash, CrashEditTest,
    ::testing::Values(EditCase{"DeleteQuestion2Of4", "GbN", "Dy"},
                      EditCase{"DeleteTheLastQuestion", "GaNN", "Dy"},
                      EditCase{"InsertAtQuestion1", "GbI", "B" + questionKeys("Inserted")},
                      EditCase{"InsertAtQuestion3", "GcNNI", "B" + questionKeys("Inserted")},
                      // The room is made, then the new question abandoned: the room goes again.
                      EditCase{"AbandonedInsertion", "GaNI", "B{CtrlD}xN", false},
                      EditCase{"AddAQuestion", "Fb", questionKeys("Added")}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A bank of several chunks of records (1 MB each): a write of a chunk cut short anywhere.
TEST_F(CrashTest, DeletingInsertingAndMergingInABankOfSeveralChunks) {
    writeSubjects(2);
    const int big = 3000;
    writeBank(1, tagOf(1), big);
    writeBank(2, tagOf(2), big);
    writeCatalogue({{subjectOf(1), big}, {subjectOf(2), big}, {"NO DATA", 0}});
    crashAtEveryOperation([](ScriptedBackend& b, const auto& arm) {
        playKeys(b, "GaND");
        b.then(arm);
        playKeys(b, "y");
    });
    crashAtEveryOperation([](ScriptedBackend& b, const auto& arm) {
        playKeys(b, "GaI");
        b.then(arm);
        playKeys(b, "B" + questionKeys("Inserted"));
    });
    crashAtEveryOperation(
        [](ScriptedBackend& b, const auto& arm) { b.key("I").key("A").then(arm).key("M"); });
}

// An import from the command line, as a new subject and appended to a bank of several chunks.
TEST_F(CrashTest, ImportingLeavesTheSubjectsAsTheyWereOrWithTheImportedQuestions) {
    writeSubjects(2);
    writeBank(1, tagOf(1), 3000);
    writeCatalogue({{subjectOf(1), 3000}, {subjectOf(2), countOf(2)}, {"NO DATA", 0}});
    std::string aiken;
    for (int k = 1; k <= 5; ++k)
        aiken += "Imported " + std::to_string(k) + "?\nA. yes\nB. no\nANSWER: A\n\n";
    writeFile(cwd() / "more.txt", aiken);
    for (const std::optional<char> into : {std::optional<char>(), std::optional<char>('A')}) {
        SCOPED_TRACE(into ? "--into A" : "a new subject");
        const int tried = crashAtEveryOperation([this, into](ScriptedBackend&, const auto& arm) {
            ImportRequest request;
            request.file = (cwd() / "more.txt").string();
            request.into = into;
            app().shell.dataPath = "C:\\";
            std::ostringstream out, err;
            arm();
            const int status = importBank(app(), request, out, err);
            ::_exit(status == 0 ? 0 : 3);
        });
        EXPECT_GT(tried, 5);
    }
}

// The editor open on an insertion before question 1: killed while the question is typed,
// the next start closes the room again, every question back in its place.
TEST_F(CrashTest, AKillWhileAnInsertedQuestionIsTypedLeavesTheBankAsItWas) {
    writeSubjects(2);
    const int big = 3000;
    writeBank(1, tagOf(1), big);
    writeCatalogue({{subjectOf(1), big}, {subjectOf(2), countOf(2)}, {"NO DATA", 0}});
    const SavedState before = savedState();
    const pid_t child = ::fork();
    if (child == 0) {
        playKeys(backend_, "GaIB");
        playKeys(backend_, "Half a question");
        backend_.then([] { ::raise(SIGKILL); });
        runProgramToEnd();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    startAfresh();
    EXPECT_EQ(savedState(), before);
    expectNothingLeftBehind("after the kill");
}

// A restore killed at each of its file operations (the copies it stages, the copy of what is
// there made first, its journal and each file it removes or puts in place): a start after it
// finds the data files as they were or as the backup holds them, each count over a bank that
// holds it, and nothing the restore left behind.
TEST_F(CrashTest, ARestoreKilledAnywhereIsFinishedOrNeverBegunAtTheNextStart) {
    writeSubjects(3);
    writeFile(driveC() / "REVIEWS.DB", "history then");
    const std::time_t then = 1798000000;
    const std::string name = backUpFolder(driveC(), "by hand", then).name;
    ASSERT_FALSE(name.empty());
    // Since then: a fourth subject, more questions in the first and a history log.
    writeSubjects(4);
    writeBank(1, "since", 6);
    writeCatalogue({{subjectOf(1), 6},
                    {subjectOf(2), 4},
                    {subjectOf(3), 5},
                    {subjectOf(4), 6},
                    {"NO DATA", 0}});
    writeFile(driveC() / "REVIEWS.DB-wal", "frames since");
    const auto before = directoryContents();
    std::vector<std::pair<std::string, std::string>> backup;
    for (const auto& entry : fs::directory_iterator(driveC() / "BACKUP" / name))
        if (entry.path().filename() != "BACKUP.TXT")
            backup.emplace_back(entry.path().filename().string(), fileBytes(entry.path()));
    std::sort(backup.begin(), backup.end());
    const auto copies = [this] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(driveC() / "BACKUP"))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> copiesBefore = copies();

    const auto restoreKilledAt = [&](int n) {
        const pid_t child = ::fork();
        if (child == 0) {
            BackupOptions options;
            options.keep = 10;
            app().files.killAtOperation(n);
            const RestoreOutcome restored = restoreBackup(app().store(), name, then + 600, options);
            ::_exit(restored.done ? 0 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "at operation " << n;
        return WIFSIGNALED(status);
    };
    int tried = 0;
    for (int n = 1;; ++n) {
        const std::string where = "killed at operation " + std::to_string(n);
        SCOPED_TRACE(where);
        for (const auto& entry : fs::directory_iterator(driveC()))
            if (entry.path().filename() != "BACKUP") fs::remove_all(entry.path());
        for (const auto& [file, bytes] : before) writeFile(driveC() / file, bytes);
        for (const auto& entry : fs::directory_iterator(driveC() / "BACKUP"))
            if (!copiesBefore.contains(entry.path().filename().string()))
                fs::remove_all(entry.path());
        const bool killed = restoreKilledAt(n);

        // A fresh start: it finishes the restore before its first screen, and says so.
        DataDirectory directory(settings_.drives, settings_.dataHome);
        FileRegistry files(directory);
        Printer printer(settings_.printer);
        ScriptedBackend backend;
        Console console(backend);
        App fresh(console, files, printer, settings_);
        try {
            runProgram(fresh);
        } catch (const ScriptEnded&) {
        }
        const Screen& screen = console.screen();
        const bool told =
            screen.rowText(7).find("A restore of a backup was cut short") != std::string::npos;
        EXPECT_TRUE(told || showsMenu(screen)) << screen.dump();

        auto found = directoryContents();
        // SQLite's shared-memory index, which the copy of the history makes beside it while it
        // reads and removes after: a kill in between leaves it, and SQLite rebuilds it.
        std::erase_if(found, [](const auto& file) { return file.first == "REVIEWS.DB-shm"; });
        EXPECT_TRUE(found == before || found == backup) << [&] {
            std::string names;
            for (const auto& [file, bytes] : found)
                names += file + " (" + std::to_string(bytes.size()) + ") ";
            return names;
        }();
        if (found == backup && killed) {
            EXPECT_TRUE(told) << screen.dump();
        }
        const SavedState state = savedState();
        for (std::size_t i = 0; i < state.subjects.size(); ++i)
            EXPECT_GE(
                fs::file_size(bankPath(static_cast<int>(i) + 1)),
                static_cast<std::uintmax_t>(state.subjects[i].second) * questionRecord::length)
                << state.subjects[i].first;
        // Only the data files themselves, and the backups.
        for (const auto& entry : fs::directory_iterator(driveC())) {
            const std::string file = entry.path().filename().string();
            EXPECT_TRUE(file == "BACKUP" || (isBackedUpFileName(file) && file != "CHANGE.JNL"))
                << file << " is left";
        }
        for (const std::string& copy : copies())
            EXPECT_TRUE(isBackupName(copy)) << copy << " is left in BACKUP";
        if (!killed || ::testing::Test::HasFailure()) break;
        tried = n;
    }
    EXPECT_GT(tried, 12);
}

}  // namespace
}  // namespace sk::test
