// Backups as the program makes them: the day's copy at the first menu, a copy before a delete
// and before a merge holding the files as they were, and a disk without room for a copy where
// the copy is skipped with a notice and the delete goes on.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <fstream>
#include <map>

#include "maintenance/bank_fixture.h"
#include "store/backup.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Keyed by bare file name, so the live folder and a backup of it compare equal although their
// paths differ. Binary mode keeps the bytes exact.
std::map<std::string, std::string> dataFilesOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const fs::path& file : dataFilesIn(folder)) {
        std::ifstream in(file, std::ios::binary);
        out[file.filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

struct ChangeCase {
    const char* name;
    const char* keys;
    const char* reason;
};

// Joins the program fixture with the parameter, so one test body serves both kinds of change.
class BackupFlowTest : public BankTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(BackupFlowTest, TheChangeIsBackedUpFirstAfterTheDaysCopy) {
    writeSubjects(3);
    // Taken after the subjects are written and before the program runs; the copy must match this
    // and not the changed files.
    const auto before = dataFilesOf(driveC());
    for (const char key : std::string(GetParam().keys)) backend_.key(std::string(1, key));
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    // Had the keys changed nothing, a copy made after the change would match as well and prove
    // nothing, so the test stops here.
    ASSERT_NE(dataFilesOf(driveC()), before) << "the change was not made";

    const std::vector<BackupCopy> copies = listBackups(driveC());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].reason, "the day's first start");
    EXPECT_EQ(copies[1].reason, GetParam().reason);
    EXPECT_EQ(dataFilesOf(driveC() / backupFolderName / copies[1].name), before);
    // Another start the same day makes no second day's copy.
    app().shell.startedFlag = false;
    // Clearing startedFlag makes this run count as a new start. The script is used up, so a third
    // copy could come only from the start itself.
    runProgramToEnd();
    EXPECT_EQ(listBackups(driveC()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BackupFlow, BackupFlowTest,
                         ::testing::Values(ChangeCase{"Delete", "HBY", "before deleting subject B"},
                                           ChangeCase{"Merge", "IBM",
                                                      "before merging subject A into B"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(BankTest, BackupsOffMakeNone) {
    settings_.backupsKept = 0;
    writeSubjects(2);
    // Deletes subject A of two, so the second bank with its 4 questions must move down to bank 1.
    // That shows the delete was made with backups off.
    for (const char key : std::string("HAY")) backend_.key(std::string(1, key));
    runProgramToEnd();
    EXPECT_EQ(fileBytes(bankPath(1)), bankBytes("bank 2", 4));
    EXPECT_FALSE(fs::exists(driveC() / backupFolderName));
}

class BackupFullDiskTest : public BankTest {
protected:
    void SetUp() override {
        // Mounted before BankTest::SetUp runs, because a mount hides whatever the folder held
        // before.
        if (::mount("tmpfs", driveC().c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (needs the right to mount)";
        mounted_ = true;
        BankTest::SetUp();
    }
    void TearDown() override {
        app().closeAllFiles();
        if (mounted_) ::umount(driveC().c_str());
    }
    bool mounted_ = false;
};

TEST_F(BackupFullDiskTest, TheDeleteGoesOnWithoutACopyAndTheListSaysWhy) {
    writeSubjects(3);
    // All but 24 KB of the disk taken.
    {
        std::ofstream filler(driveC() / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Flushing each block brings a full disk to light at once, and the failed stream ends the
        // loop.
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    // Gives back 24,576 bytes, six blocks of 4096: enough for the delete to finish, too little for
    // a copy.
    fs::resize_file(driveC() / "filler", fs::file_size(driveC() / "filler") - 24 * 1024);
    backend_.key("H").key("B").key("Y").check([this](const Screen& s) {
        EXPECT_NE(row(3).find("M A I N     M E N U"), std::string::npos) << s.dump();
    });
    runProgramToEnd();
    EXPECT_TRUE(backend_.scriptDone());
    const std::string kept = catalogueText({{"Subject 1", 3}, {"Subject 3", 5}});
    // Compares just the start of the catalogue, since other entries may follow the two subjects
    // that remain.
    EXPECT_EQ(catalogueOnDisk().substr(0, kept.size()), kept);
    EXPECT_EQ(fileBytes(bankPath(2)), bankBytes("bank 3", 5));
    // Bank 3 moved down to 2, so its old file must be gone.
    EXPECT_FALSE(fs::exists(bankPath(3)));

    EXPECT_TRUE(listBackups(driveC()).empty());
    const std::vector<SkippedBackup> skipped = listSkippedBackups(driveC());
    // Both the day's copy and the one before the delete were skipped; ASSERT guards the indexing
    // below.
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].reason, "the day's first start");
    EXPECT_EQ(skipped[1].reason, "before deleting subject B");
    EXPECT_NE(skipped[1].why.find("too little room"), std::string::npos) << skipped[1].why;
}

}  // namespace
}  // namespace sk::test
