// Whatever is put in REVIEWS.DB's place, the program's recording and the reading commands end
// in good time and leave other files alone: a link (to another program's database, or to
// nothing), a named pipe, a database with a schema not the program's (a trigger, a view in
// place of a table, a table without the program's columns, version 2 without any table) and a
// write-ahead log of another database beside a good one. Each runs in a child process with a
// time limit, so that a hang fails the test rather than holding up the suite.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/temp_folder.h"
#include "history/history_commands.h"
#include "history/history_fixture.h"
#include "history/optimize_command.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Runs body in a child process; its exit status, or -1 when it was still running after
// `seconds` (it is killed then).
int runWithin(int seconds, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        ::_exit(status);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void execAll(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A query that never ends.
const std::string endless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c";

enum class Expect {
    refused,   // not opened at all: the file in its place stays as it is
    setAside,  // set aside as damaged, a fresh history takes the answer
};

struct Hostile {
    const char* name;
    Expect expect;
    const char* readRefusal;  // what the reading commands say of it
    std::function<void(const fs::path& database, const fs::path& outside)> prepare;
};

void PrintTo(const Hostile& hostile, std::ostream* out) {
    *out << hostile.name;
}

// The program's own history of one review, made through the store.
void programHistory(const fs::path& database) {
    ReviewStore store(database);
    Review review;
    review.question = 1;
    review.subject = "Biology";
    review.mode = "learn";
    store.record(review);
}

const std::vector<Hostile> hostiles = {
    {"LinkToAnotherDatabase", Expect::refused, "is not a regular file",
     [](const fs::path& database, const fs::path& outside) {
         execAll(outside / "OTHER.DB",
                 "CREATE TABLE accounts(id INTEGER, sum REAL);"
                 "INSERT INTO accounts VALUES(1, 2.5);");
         fs::create_symlink(outside / "OTHER.DB", database);
     }},
    {"DanglingLink", Expect::refused, "is not a regular file",
     [](const fs::path& database, const fs::path& outside) {
         fs::create_symlink(outside / "MISSING.DB", database);
     }},
    {"NamedPipe", Expect::refused, "is not a regular file",
     [](const fs::path& database, const fs::path&) {
         ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0);
     }},
    {"TriggerWithAnEndlessQuery", Expect::setAside, "is not a review history of this program",
     [](const fs::path& database, const fs::path&) {
         programHistory(database);
         execAll(database,
                 "CREATE TRIGGER endless AFTER INSERT ON reviews BEGIN " + endless + "; END;");
     }},
    {"ViewInPlaceOfATable", Expect::setAside, "is not a review history of this program",
     [](const fs::path& database, const fs::path&) {
         programHistory(database);
         execAll(database, "DROP TABLE events; CREATE VIEW events(id, at, what) AS " + endless +
                               ", 'a', 'b';");
     }},
    {"TableWithoutTheProgramsColumns", Expect::setAside, "is not a review history of this program",
     [](const fs::path& database, const fs::path&) {
         execAll(database,
                 "CREATE TABLE reviews(id INTEGER PRIMARY KEY); CREATE TABLE events(x);"
                 "CREATE TABLE weights(x); CREATE TABLE tries(x); PRAGMA user_version=2;");
     }},
    {"VersionTwoWithoutTables", Expect::setAside, "is not a review history of this program",
     [](const fs::path& database, const fs::path&) {
         execAll(database, "PRAGMA user_version=2;");
     }},
    {"WriteAheadLogOfAnotherDatabase", Expect::setAside, "is not a review history of this program",
     [](const fs::path& database, const fs::path& outside) {
         programHistory(database);
         // Another database's log, its changes not yet put into that database.
         const fs::path other = outside / "OTHER.DB";
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
         sqlite3_exec(db,
                      "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                      "CREATE TABLE accounts(id INTEGER, sum REAL);"
                      "INSERT INTO accounts VALUES(1, 2.5);",
                      nullptr, nullptr, nullptr);
         fs::copy_file(fs::path(other.string() + "-wal"), fs::path(database.string() + "-wal"));
         sqlite3_close(db);
     }},
};

// Every file under folder (links as links), with its bytes; a pipe by its kind only.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto status = fs::symlink_status(entry.path());
        const std::string name = fs::relative(entry.path(), folder).string();
        if (fs::is_symlink(status))
            out[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            out[name] = readBytes(entry.path());
        else if (fs::is_fifo(status))
            out[name] = "pipe";
    }
    return out;
}

class HostileHistoryTest : public HistoryFlowTest, public ::testing::WithParamInterface<Hostile> {
protected:
    void SetUp() override {
        writeNumberedBank(3);
        outside_ = root() / "outside";
        fs::create_directories(outside_);
    }
    fs::path root() { return driveC().parent_path(); }

    // A reading command in a child: its status, and what it said in `said`.
    int readingCommand(const std::string& command, std::string& said) {
        const fs::path output = outside_ / ("said-" + command);
        const int status = runWithin(60, [&] {
            std::ostringstream out, err;
            app().shell.dataPath = "C:\\";
            int rc = 0;
            if (command == "optimize") {
                OptimizeRequest request;
                request.dryRun = true;
                request.nowMs = nowMs_;
                rc = optimizeCommand(app(), request, out, err);
            } else {
                HistoryRequest request;
                request.command = command;
                request.nowMs = nowMs_;
                if (command == "items") request.letter = 'A';
                rc = historyCommand(app(), request, out, err);
            }
            std::ofstream(output) << out.str() << err.str();
            return rc;
        });
        said = readBytes(output);
        fs::remove(output);
        return status;
    }

    fs::path outside_;
};

TEST_P(HostileHistoryTest, TheReadingCommandsAndTheRecordingEndInTimeAndTouchNothingElse) {
    const Hostile& hostile = GetParam();
    hostile.prepare(databasePath(), outside_);
    const auto outsideBefore = snapshot(outside_);
    const auto folderBefore = snapshot(driveC());

    for (const char* command : {"stats", "due", "items", "optimize"}) {
        std::string said;
        const int status = readingCommand(command, said);
        ASSERT_NE(status, -1) << command << " did not end";
        EXPECT_EQ(status, 1) << command << ": " << said;
        EXPECT_NE(said.find(hostile.readRefusal), std::string::npos) << command << ": " << said;
    }
    EXPECT_TRUE(snapshot(driveC()) == folderBefore) << "a reading command changed the folder";

    // An answer recorded, then the way out of the program.
    const int recorded = runWithin(60, [&] {
        ReviewHistory history(app().files.directory(), {}, [this] { return nowMs_; });
        history.answerJudged("C:\\", {"Biology", numberedQuestion(1), "learn", true, 2, "A", 1});
        return 0;
    });
    ASSERT_NE(recorded, -1) << "recording did not end";
    EXPECT_TRUE(snapshot(outside_) == outsideBefore) << "a file outside the folder was changed";

    const auto notes = readUnrecordedNotes(unrecordedNotesFile(app().files.directory(), driveC()));
    if (hostile.expect == Expect::refused) {
        EXPECT_EQ(recorded, 0);
        EXPECT_TRUE(snapshot(driveC()) == folderBefore) << "the folder was changed";
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].what,
                  "an answer at 2026-12-22T10:00:00Z was not recorded: REVIEWS.DB is not a "
                  "regular file (a link, a pipe or a device)");
    } else {
        EXPECT_EQ(recorded, 0);
        EXPECT_EQ(storedReviews().size(), 1u);
        int setAside = 0;
        for (const auto& entry : fs::directory_iterator(driveC()))
            if (entry.path().filename().string().starts_with("REVIEWS.DB.damaged-") &&
                !entry.path().string().ends_with("-wal") &&
                !entry.path().string().ends_with("-shm"))
                ++setAside;
        EXPECT_EQ(setAside, 1);
        // The fresh history holds the note, and the file alone holds the answer.
        EXPECT_TRUE(notes.empty());
        EXPECT_FALSE(fs::exists(databasePath().string() + "-wal"));
        EXPECT_EQ(storedReviews().size(), 1u);
        bool noted = false;
        ReviewStore store(databasePath());
        for (const HistoryEvent& e : store.events())
            noted |= e.what.find("was not a review history of this program; it was set aside") !=
                     std::string::npos;
        EXPECT_TRUE(noted);
    }
}

INSTANTIATE_TEST_SUITE_P(InPlaceOfTheHistory, HostileHistoryTest, ::testing::ValuesIn(hostiles),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk::test
