// Faults in the middle of the changes that write: a full disk (the injected file layer at every
// operation of the change in turn, and a real small tmpfs filled to a page or so of the end), a
// data folder made read-only, and one taken away while the program runs. Each time the right
// error screen, the program going on to its menu, and afterwards, once the fault is mended and
// the program started afresh, every question, count and score as before the change or as the
// change leaves them.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <functional>

#include "editing/key_script.h"
#include "flows/change_fixture.h"
#include "flows/editing_flow_fixture.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

const std::string diskFullStatus = "The Disk is almost FULL, you'll have to start another TEST";
const std::string mergeDiskFull =
    "The selected diskette does not have enough space to merge files!";
const std::string writeProtected = "is WRITE PROTECTED! Remove write protect tab and start over.";

std::string allButLast(std::string keys) {
    keys.pop_back();
    return keys;
}

// A change as the user makes it: the keys up to it, then (the fault armed) the keys that make
// it; the error screen it shows for a full disk, and whether it changes what is saved.
struct ChangeCase {
    const char* name;
    std::string keysBefore;
    std::string keysOfChange;
    bool merge = false;  // the merge reports on its own screen
    bool fullLog = false;
    bool changes = true;
    bool needsRoom = true;  // a full disk can stop it
};

const ChangeCase changeCases[] = {
    {"DeleteSubject", "HB", "Y"},
    {"Merge", "IB", "M", true},
    {"LogScore", "LA1{Enter}1{Enter}", "A"},
    {"LogScoreIntoAFullLog", "LA1{Enter}1{Enter}", "A", false, true},
    {"CreateSubject", "E", "Chemistry{Enter}", false, false, false},
    {"AddQuestion", "Fb", questionKeys("Added")},
    {"MakeRoomForAnInsertion", "GbNI", "B", false, false, false},
    // The typed question up to its last key, the N that saves it.
    // Saving into the room already made takes no more of the disk.
    {"SaveAnInsertion", "GbNIB" + allButLast(questionKeys("Inserted")), "N", false, false, true,
     false},
    {"DeleteQuestion", "GbND", "y"},
};

// What a run showed: the screen when the keys of the change were used up, and the one after a
// key more.
struct RunResult {
    std::string atEnd;
    bool faultCame = false;  // by the end of the change's keys
    std::string afterKey;
    bool afterKeyShowsMenu = false;
    bool quit = false;
};

class FaultTest : public ChangeTest {
protected:
    void writeData(const ChangeCase& change) {
        writeSubjects(3);
        std::string log;
        for (int k = 1; k <= (change.fullLog ? 100 : 2); ++k) {
            std::string line = "12-01-2026Old " + std::to_string(k);
            line.resize(55, ' ');
            log += line;
        }
        writeFile(driveC() / "SCORES.DAT", log);
        writeFile(driveC() / "SCORE.CNT", std::to_string(change.fullLog ? 100 : 2) + "\r\n");
    }

    // The program run afresh through the change, arm(files) just before its last keys.
    RunResult runChange(const ChangeCase& change, const std::function<void(FileRegistry&)>& arm) {
        DataDirectory directory(settings_.drives, settings_.dataHome);
        FileRegistry files(directory);
        Printer printer(settings_.printer);
        ScriptedBackend backend;
        Console console(backend);
        App run(console, files, printer, settings_);
        RunResult result;
        playKeys(backend, change.keysBefore);
        backend.then([&] { arm(files); });
        playKeys(backend, change.keysOfChange);
        backend.check([&](const Screen& s) {
            result.atEnd = s.dump();
            result.faultCame = !files.faultPending();
        });
        backend.key("x").check([&](const Screen& s) {
            result.afterKey = s.dump();
            result.afterKeyShowsMenu = showsMenu(s);
        });
        try {
            runProgram(run);
        } catch (const ScriptEnded&) {
        } catch (const ProgramExit&) {
            result.quit = true;
        }
        return result;
    }

    // The state after the fault is mended: the program started afresh finishes what a journal
    // says, and must find the state before the change or after it.
    void expectBeforeOrAfter(const SavedState& before, const SavedState& after,
                             const std::string& where) {
        startAfresh();
        const SavedState found = savedState();
        EXPECT_TRUE(found == before || found == after)
            << where << ":\n found  " << found << "\n before " << before << "\n after  " << after;
        EXPECT_FALSE(fs::exists(driveC() / journalFileName)) << where;
    }
};

class InjectedFullDiskTest : public FaultTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(InjectedFullDiskTest, AtEveryOperationTheErrorScreenThenTheMenuAndNothingLost) {
    const ChangeCase& change = GetParam();
    writeData(change);
    const auto initial = directoryContents();
    const SavedState before = savedState();
    runChange(change, [](FileRegistry&) {});
    const SavedState after = savedState();
    if (change.changes) {
        EXPECT_NE(before, after);
    }
    for (int n = 1;; ++n) {
        restore(initial);
        const RunResult result =
            runChange(change, [&](FileRegistry& files) { files.failOperation(n, errc::diskFull); });
        // The fault is gone once its operation came; a change of fewer operations is done.
        const bool fired = result.faultCame;
        if (fired) {
            EXPECT_NE(result.atEnd.find(change.merge ? mergeDiskFull : diskFullStatus),
                      std::string::npos)
                << "operation " << n << "\n"
                << result.atEnd;
            EXPECT_TRUE(result.afterKeyShowsMenu) << "operation " << n << "\n" << result.afterKey;
        }
        EXPECT_FALSE(result.quit);
        expectBeforeOrAfter(before, after, "operation " + std::to_string(n));
        if (!fired || HasFailure()) {
            EXPECT_GT(n, 2) << "the fault never came";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectedFullDiskTest, ::testing::ValuesIn(changeCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

const std::string errorStatus = "The Scholarkeep - Error Status";
const std::string mergerReport = "Test Database - Merger Error Report";

bool showsAnErrorScreen(const std::string& screen) {
    return screen.find(errorStatus) != std::string::npos ||
           screen.find(mergerReport) != std::string::npos;
}

// The start-up's drive question, where the program goes after a write-protected disk.
bool showsDriveQuestion(const std::string& screen) {
    return screen.find("What Drive Will Hold Your TEST") != std::string::npos;
}

// The data folder is a small tmpfs of its own.
class SmallDiskTest : public FaultTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void SetUp() override {
        if (::mount("tmpfs", driveC().c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted_ = true;
        FaultTest::SetUp();
    }
    void TearDown() override {
        app().closeAllFiles();
        if (mounted_) ::umount2(driveC().c_str(), MNT_DETACH);
    }

    // Takes all the room of the disk but `pages` pages.
    void fillDisk(int pages) {
        struct statvfs st {};
        ASSERT_EQ(::statvfs(driveC().c_str(), &st), 0);
        const auto free = static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
        const long long fill = std::max(0LL, free - pages * 4096LL);
        writeFile(driveC() / "FILLER", std::string(static_cast<std::size_t>(fill), 'f'));
    }

    bool mounted_ = false;
};

TEST_P(SmallDiskTest, AFullDiskAtEachPageShowsTheErrorAndLosesNothing) {
    const ChangeCase& change = GetParam();
    writeData(change);
    const auto initial = directoryContents();
    const SavedState before = savedState();
    runChange(change, [](FileRegistry&) {});
    const SavedState after = savedState();
    int failures = 0;
    for (int pages = 0; pages <= 64; ++pages) {
        restore(initial);
        const RunResult result = runChange(change, [&](FileRegistry&) { fillDisk(pages); });
        fs::remove(driveC() / "FILLER");
        const bool failed = showsAnErrorScreen(result.atEnd);
        const std::string where = std::to_string(pages) + " pages free";
        if (failed) {
            ++failures;
            EXPECT_NE(result.atEnd.find(change.merge ? mergeDiskFull : diskFullStatus),
                      std::string::npos)
                << where << "\n"
                << result.atEnd;
            EXPECT_TRUE(result.afterKeyShowsMenu) << where << "\n" << result.afterKey;
        }
        EXPECT_FALSE(result.quit);
        expectBeforeOrAfter(before, after, where);
        if (!failed || HasFailure()) break;
    }
    if (change.needsRoom) {
        EXPECT_GT(failures, 0) << "the disk was never too full";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SmallDiskTest, ::testing::ValuesIn(changeCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The data folder turns read-only under the running program: a read-only bind mount over it,
// so that files the program has open stay writable, as on a disk whose write protection is
// set while a file is open.
class ReadOnlyFolderTest : public FaultTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void makeReadOnly() {
        const std::string path = driveC().string();
        const char* folder = path.c_str();
        if (::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0) {
            GTEST_SKIP() << "cannot mount here";
        }
        bound_ = true;
        ASSERT_EQ(::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    }
    void TearDown() override {
        app().closeAllFiles();
        if (bound_) ::umount2(driveC().c_str(), MNT_DETACH);
    }
    bool bound_ = false;
};

TEST_P(ReadOnlyFolderTest, TheErrorScreenThenTheProgramGoesOnAndNothingIsLost) {
    const ChangeCase& change = GetParam();
    writeData(change);
    const SavedState before = savedState();
    const auto initial = directoryContents();
    runChange(change, [](FileRegistry&) {});
    const SavedState after = savedState();
    restore(initial);
    const RunResult result = runChange(change, [this](FileRegistry&) { makeReadOnly(); });
    if (!bound_) return;
    if (change.merge) {
        EXPECT_NE(result.atEnd.find("An unexpected error occured. Call 555-0100 and report # 70"),
                  std::string::npos)
            << result.atEnd;
        EXPECT_TRUE(result.afterKeyShowsMenu) << result.afterKey;
    } else {
        EXPECT_NE(result.atEnd.find(writeProtected), std::string::npos) << result.atEnd;
        // The program starts up again, so that another disk can be chosen: it waits for a key.
        EXPECT_FALSE(result.afterKey.empty());
    }
    EXPECT_FALSE(result.quit);
    ::umount2(driveC().c_str(), MNT_DETACH);
    bound_ = false;
    expectBeforeOrAfter(before, after, "read-only");
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadOnlyFolderTest, ::testing::ValuesIn(changeCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class RemovedFolderTest : public FaultTest, public ::testing::WithParamInterface<ChangeCase> {};

// The folder is taken away (renamed) just before the change; what it held is checked where it
// went, once it is put back.
TEST_P(RemovedFolderTest, TheErrorScreenThenTheMenuAndTheFolderIntactWhereItWent) {
    const ChangeCase& change = GetParam();
    writeData(change);
    const SavedState before = savedState();
    const auto initial = directoryContents();
    runChange(change, [](FileRegistry&) {});
    const SavedState after = savedState();
    restore(initial);
    const fs::path away = root() / "C.away";
    const RunResult result = runChange(change, [&](FileRegistry&) { fs::rename(driveC(), away); });
    EXPECT_TRUE(showsAnErrorScreen(result.atEnd)) << result.atEnd;
    EXPECT_TRUE(result.afterKeyShowsMenu || showsDriveQuestion(result.afterKey)) << result.afterKey;
    EXPECT_FALSE(result.quit);
    EXPECT_FALSE(fs::exists(driveC()));
    fs::rename(away, driveC());
    expectBeforeOrAfter(before, after, "the folder put back");
}

INSTANTIATE_TEST_SUITE_P(Faults, RemovedFolderTest, ::testing::ValuesIn(changeCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace sk::test
