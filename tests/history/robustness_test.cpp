// The history never stands in the study's way: with REVIEWS.DB damaged, held by another
// process, on a read-only or a full disk, a learn run shows every screen and leaves every file
// of the program byte for byte as the same run without a history does; what happened is kept
// for the stats.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <sstream>

#include "cli/commands.h"
#include "console/temp_folder.h"
#include "exchange/subcommands.h"
#include "history/history_commands.h"
#include "history/history_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

struct RunOutcome {
    std::vector<std::pair<std::string, std::string>> files;  // the program's files
    std::vector<std::string> screens;                        // after each key
    std::vector<ToneRecord> tones;
};

class RobustnessTest : public HistoryFlowTest {
protected:
    void SetUp() override { writeNumberedBank(3); }
    void TearDown() override {
        if (!readOnlyFile_.empty()) ::umount2(readOnlyFile_.c_str(), MNT_DETACH);
        if (mounted_) ::umount2(driveC().c_str(), MNT_DETACH);
    }

    // A learn run of the three questions, the second wrong at first, from a fresh start.
    RunOutcome runLearn(ReviewHistory* history) {
        DataDirectory directory(settings_.drives, settings_.dataHome);
        FileRegistry files(directory);
        Printer printer(settings_.printer);
        ScriptedBackend backend;
        Console console(backend);
        App run(console, files, printer, settings_);
        run.history = history;
        RunOutcome outcome;
        const auto look = [&](const Screen& s) { outcome.screens.push_back(s.dump()); };
        backend.key("L").key("A").type("ALL").key(keys::enter).check(look);
        for (const char* key : {"A", "B", " ", "A", "A", " "}) backend.key(key).check(look);
        try {
            runProgram(run);
        } catch (const ScriptEnded&) {
        }
        outcome.tones = backend.tones();
        for (const auto& entry : fs::directory_iterator(driveC())) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(reviewsFileName) && name != "FILLER")
                outcome.files.emplace_back(name, fileBytes(entry.path()));
        }
        std::sort(outcome.files.begin(), outcome.files.end());
        return outcome;
    }

    // Runs learn without a history, then (the folder as it was) with one, and checks that the
    // two runs look and leave the same.
    void expectTheSameRunWithTheHistory(const std::function<void()>& prepare = [] {}) {
        const auto initial = directoryContents();
        prepare();
        const RunOutcome without = runLearn(nullptr);
        restore(initial);
        prepare();
        const RunOutcome with = runLearn(&history());
        EXPECT_EQ(with.files, without.files);
        ASSERT_EQ(with.screens.size(), without.screens.size());
        for (std::size_t i = 0; i < with.screens.size(); ++i)
            EXPECT_EQ(with.screens[i], without.screens[i]) << "after key " << i;
        EXPECT_EQ(with.tones, without.tones);
    }

    std::vector<std::pair<std::string, std::string>> directoryContents() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& entry : fs::directory_iterator(driveC()))
            out.emplace_back(entry.path().filename().string(), fileBytes(entry.path()));
        return out;
    }
    // The program's files as they were; the run without a history left the database alone
    // (and another connection may hold it open).
    void restore(const std::vector<std::pair<std::string, std::string>>& files) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(driveC()))
            if (!entry.path().filename().string().starts_with(reviewsFileName))
                fs::remove(entry.path(), ec);
        for (const auto& [name, bytes] : files)
            if (!name.starts_with(reviewsFileName)) writeFile(driveC() / name, bytes);
    }

    std::string statsNotes() {
        std::ostringstream out, err;
        HistoryRequest request;
        request.command = "stats";
        request.nowMs = nowMs_;
        app().shell.dataPath = "C:\\";
        historyCommand(app(), request, out, err);
        const std::string text = out.str() + err.str();
        statsText_ = text;
        const auto notes = text.find("\nNotes\n");
        return notes == std::string::npos ? "" : text.substr(notes);
    }

    bool mountSmallDisk() {
        if (::mount("tmpfs", driveC().c_str(), "tmpfs", 0, "size=1m") != 0) return false;
        mounted_ = true;
        writeNumberedBank(3);
        return true;
    }

    bool mounted_ = false;
    std::string readOnlyFile_;
    std::string statsText_;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(RobustnessTest, ADamagedDatabaseIsSetAsideAndAFreshOneTakesTheAnswers) {
    const std::string garbage = "this was never a database" + std::string(5000, 'x');
    expectTheSameRunWithTheHistory([&] { writeFile(databasePath(), garbage); });
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(driveC()))
        if (entry.path().filename().string().starts_with("REVIEWS.DB.damaged-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileBytes(aside[0]), garbage);
    EXPECT_EQ(storedReviews().size(), 3u);
    const std::string notes = statsNotes();
    EXPECT_TRUE(
        has(notes, "REVIEWS.DB was damaged; it was set aside as " + aside[0].filename().string()))
        << notes;
    EXPECT_TRUE(has(notes, "a damaged review history was set aside as")) << notes;
}

TEST_F(RobustnessTest, ADatabaseHeldByAnotherProcessIsWaitedForThenPassedOver) {
    recordReview(numberedQuestion(1), 5, true);
    history_.reset();
    OtherConnection other(databasePath());
    expectTheSameRunWithTheHistory([&] {
        other.exec("ROLLBACK");
        ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    });
    other.exec("ROLLBACK");
    EXPECT_EQ(storedReviews().size(), 1u);  // the old one only
    ASSERT_EQ(history().troubles().size(), 3u);
    EXPECT_TRUE(has(history().troubles()[0], "was not recorded: another process held REVIEWS.DB"))
        << history().troubles()[0];
    // Once it is free again, the notes of those passed over go in as the program ends, and the
    // next answer goes in.
    history_.reset();
    EXPECT_TRUE(has(statsNotes(),
                    "an answer at 2026-12-22T10:00:00Z was not recorded: another "
                    "process held REVIEWS.DB"))
        << statsNotes();
    history().answerJudged("C:\\", {"Biology", numberedQuestion(3), "learn", true, 1, "A", 1});
    EXPECT_EQ(storedReviews().size(), 2u);
}

// The program cannot start on a read-only data directory; the database alone can be read-only
// (here a read-only bind mount of the file).
TEST_F(RobustnessTest, AReadOnlyDatabaseRecordsNothing) {
    recordReview(numberedQuestion(1), 5, true);
    history_.reset();
    const std::string file = databasePath().string();
    if (::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    readOnlyFile_ = file;
    ASSERT_EQ(::mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
              0);
    expectTheSameRunWithTheHistory();
    EXPECT_EQ(storedReviews().size(), 1u);
    ASSERT_EQ(history().troubles().size(), 3u);
    EXPECT_TRUE(has(history().troubles()[0], "REVIEWS.DB or its folder could not be written"))
        << history().troubles()[0];
}

TEST_F(RobustnessTest, AFullDiskRecordsNothing) {
    if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const auto fill = [&] {
        std::error_code ec;
        fs::remove(driveC() / "FILLER", ec);
        struct statvfs st {};
        ASSERT_EQ(::statvfs(driveC().c_str(), &st), 0);
        writeFile(driveC() / "FILLER",
                  std::string(static_cast<std::size_t>(st.f_bavail * st.f_frsize), 'f'));
    };
    expectTheSameRunWithTheHistory(fill);
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(databasePath()) || fs::file_size(databasePath(), ec) == 0);
    ASSERT_FALSE(history().troubles().empty());
    EXPECT_TRUE(has(history().troubles()[0], "was not recorded")) << history().troubles()[0];
    EXPECT_TRUE(has(statsNotes(), "the disk is full")) << statsNotes() << statsText_;
    // Each answer passed over is listed, though the disk was full from the start.
    EXPECT_TRUE(has(statsNotes(), "an answer at 2026-12-22T10:00:00Z was not recorded"))
        << statsText_;
}

}  // namespace
}  // namespace sk::test

namespace sk::test {
namespace {

// A data directory on a read-only medium (a tmpfs mounted read-only) is read as ever: the
// reports and an export; answers the history cannot take there are noted as not recorded,
// outside the folder, for the stats.
TEST_F(RobustnessTest, AReadOnlyDataDirectoryIsReportedAndExportedAndItsAnswersNoted) {
    if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs here";
    recordReview(numberedQuestion(1), 5, true);
    history_.reset();
    ASSERT_EQ(::mount(nullptr, driveC().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    for (const char* command : {"stats", "due", "items"}) {
        std::ostringstream out, err;
        HistoryRequest request;
        request.command = command;
        request.nowMs = nowMs_;
        if (std::string(command) == "items") request.letter = 'A';
        app().shell.dataPath = "C:\\";
        EXPECT_EQ(historyCommand(app(), request, out, err), 0) << command << ": " << err.str();
    }
    const fs::path exported = driveC().parent_path() / "biology.csv";
    std::ostringstream out, err;
    EXPECT_EQ(
        runSubcommand(
            {"export", "A", "-o", exported.string(), "--drive", "C=" + driveC().string(), "/C:\\"},
            [](const char*) -> const char* { return nullptr; }, out, err),
        0)
        << err.str();
    EXPECT_TRUE(has(fileBytes(exported), "Question 1")) << fileBytes(exported);
    const fs::path printed = driveC().parent_path() / "printed.txt";
    std::ostringstream printOut, printErr;
    EXPECT_EQ(runSubcommand(
                  {"print-test", "A", "--count", "2", "--versions", "1", "--printer",
                   printed.string(), "--drive", "C=" + driveC().string(), "/C:\\"},
                  [](const char*) -> const char* { return nullptr; }, printOut, printErr),
              0)
        << printErr.str();
    EXPECT_TRUE(has(fileBytes(printed), "Question ")) << printErr.str();

    for (int n = 1; n <= 3; ++n)
        history().answerJudged("C:\\", {"Biology", numberedQuestion(n), "learn", true, 2, "A", 1});
    ASSERT_EQ(history().troubles().size(), 3u);
    EXPECT_TRUE(has(history().troubles()[0], "could not be written")) << history().troubles()[0];
    history_.reset();
    const std::string notes = statsNotes();
    EXPECT_TRUE(has(notes,
                    "an answer at 2026-12-22T10:00:00Z was not recorded: REVIEWS.DB or "
                    "its folder could not be written"))
        << notes << statsText_;
}

// A read-only folder chosen at the drive question (a directory named on the command line must
// take a file) is studied: learn asks every question, the history notes each answer it could
// not take, and only the score log at the end meets the write protection.
TEST_F(RobustnessTest, AReadOnlyFolderChosenAtTheDriveQuestionIsLearnt) {
    if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_EQ(::mount(nullptr, driveC().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    settings_.commandLine = "";
    writeFile(cwd() / "ZEB.CRT", " 15            0 \r\n");
    historyApp();
    backend_.key("C").key(keys::enter).key("L").key("A").type("ALL").key(keys::enter);
    backend_.check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 6, 5, 19), "  1. Question 1 ste"); });
    backend_.key("A").key("B").key(" ").key("A");
    backend_.check([](const Screen& s) { EXPECT_EQ(cellsOf(s, 6, 5, 19), "  3. Question 3 ste"); });
    backend_.key("A");
    runProgramToEnd();
    EXPECT_TRUE(has(screen().dump(), "is WRITE PROTECTED!")) << screen().dump();
    ASSERT_EQ(history().troubles().size(), 3u);
    EXPECT_TRUE(has(history().troubles()[2], "could not be written")) << history().troubles()[2];
    history_.reset();
    EXPECT_TRUE(
        has(statsNotes(), "was not recorded: REVIEWS.DB or its folder could not be written"))
        << statsText_;
}

// The history is let go at the main menu: REVIEWS.DB alone, copied while the program runs on,
// holds every answer, and a report leaves no log beside it.
TEST_F(RobustnessTest, BackAtTheMainMenuTheFileAloneHoldsEveryAnswer) {
    runLearn(&history());
    EXPECT_FALSE(fs::exists(databasePath().string() + "-wal"));
    const fs::path copy = driveC().parent_path() / "copy";
    fs::create_directories(copy);
    fs::copy_file(databasePath(), copy / reviewsFileName);
    EXPECT_EQ(ReviewStore(copy / reviewsFileName).reviews().size(), 3u);
    statsNotes();
    EXPECT_TRUE(has(statsText_, "3 reviews")) << statsText_;
    for (const char* suffix : {"-wal", "-shm"})
        EXPECT_FALSE(fs::exists(databasePath().string() + suffix)) << suffix;
}

}  // namespace
}  // namespace sk::test

namespace sk {
namespace {

// The notes kept outside the database are read as the program wrote them, and nothing else:
// a pipe in their place is not waited on, a link to another file is not followed.
TEST(UnrecordedNotes, OnlyARegularFileOfThemIsRead) {
    test::TempFolder folder;
    const std::filesystem::path notes = folder.path() / "notes.txt";
    test::writeBytes(notes, "2027-01-03T05:00:00Z\tan answer not recorded\nno tab here\n");
    const std::vector<HistoryEvent> read = readUnrecordedNotes(notes);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].what, "an answer not recorded");

    const std::filesystem::path link = folder.path() / "link.txt";
    std::filesystem::create_symlink(notes, link);
    EXPECT_TRUE(readUnrecordedNotes(link).empty());
    const std::filesystem::path pipe = folder.path() / "pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_TRUE(readUnrecordedNotes(pipe).empty());  // returns at once, no writer needed
}

}  // namespace
}  // namespace sk
