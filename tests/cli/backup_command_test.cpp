// The backup and restore subcommands of the built program: a copy before an import into a
// subject and none before a new one, a copy made at once and the list, a restore giving back
// the catalogue and the banks byte for byte, the refusals and the usage errors; and a restore
// refused while the program runs on the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "console/temp_folder.h"
#include "maintenance/bank_fixture.h"
#include "store/backup.h"
#include "terminal/tmux_session.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

const std::string fixture =
    std::string(SCHOLARKEEP_SOURCE_DIR) + "/tests/exchange/fixtures/cell_biology.gift";

// Runs the built program as a separate process, with its drive C, data folder and home all inside
// one temporary folder, so that a test never meets the user's own files.
class BackupCommandTest : public ::testing::Test {
protected:
    // folder_ is declared last but is still constructed before this body runs, so drive() can be
    // used here.
    BackupCommandTest() { fs::create_directories(drive()); }
    fs::path drive() const { return folder_.path() / "drive-c"; }
    CommandResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), SCHOLARKEEP_BINARY);
        // The last entry is a bare name with no value: the lists below expect the default of 10
        // copies, so no setting from outside may reach the program.
        return runCommand(arguments, {"SCHOLARKEEP_DRIVE_C=" + drive().string(),
                                      "XDG_DATA_HOME=" + (folder_.path() / "data").string(),
                                      "HOME=" + folder_.path().string(), "SCHOLARKEEP_BACKUPS"});
    }
    std::string bytes(const std::string& name) { return readBytes(drive() / name); }
    // The names the list shows, in its order.
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        std::istringstream lines(run({"backup", "--list"}).out);
        // A row starts with two blanks and the 2 of the year, which passes over the heading. The
        // name runs from column 2 to the next blank: for "  2026-12-24T0712    1 file" the blank
        // is at 17, so 15 characters are taken.
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("  2")) names.push_back(line.substr(2, line.find(' ', 2) - 2));
        return names;
    }

    TempFolder folder_;
};

// Follows one bank through a first import, an import over it, a copy made by hand and a restore,
// counting the copies after each step.
TEST_F(BackupCommandTest, ImportIntoIsBackedUpAndRestoreGivesTheFilesBack) {
    ASSERT_EQ(run({"import", fixture}).status, 0);
    EXPECT_EQ(run({"backup", "--list"}).out, "No backups of C:\\ yet.\n");
    // Taken before the second import, so these are the bytes the first copy has to hold.
    const std::string catalogue = bytes("SUBJECT.DAT");
    const std::string bank = bytes("TEST.001");

    ASSERT_EQ(run({"import", fixture, "--into", "A"}).status, 0);
    // Makes sure the second import changed the bank; without that, equal bytes after the restore
    // would prove nothing.
    ASSERT_NE(bytes("TEST.001"), bank);
    const CommandResult list = run({"backup", "--list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("Backups of C:\\, the oldest first (10 are kept):\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("before importing into subject A \"cell_biology\""), std::string::npos)
        << list.out;
    // The names depend on the time of the run, so they are read back from the list and not written
    // into the test.
    const std::vector<std::string> first = listed();
    ASSERT_EQ(first.size(), 1u);

    const CommandResult now = run({"backup"});
    EXPECT_EQ(now.status, 0) << now.err;
    // The oldest comes first, so the copy just made is entry 1.
    ASSERT_EQ(listed().size(), 2u);
    EXPECT_EQ(now.out, "Backed up C:\\ as " + listed()[1] + ".\n");

    const CommandResult restored = run({"restore", first[0]});
    EXPECT_EQ(restored.status, 0) << restored.err;
    // The restore saves the present state before it overwrites anything, hence a third copy, the
    // newest and so the last.
    const std::vector<std::string> after = listed();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(restored.out, "Restored backup " + first[0] +
                                " into C:\\. What was there is in backup " + after[2] + ".\n");
    EXPECT_EQ(bytes("SUBJECT.DAT"), catalogue);
    EXPECT_EQ(bytes("TEST.001"), bank);
}

TEST_F(BackupCommandTest, RefusalsAndUsage) {
    struct Case {
        std::vector<std::string> arguments;
        // 2 is for a line that cannot be understood, and its message points to --help; 1 is for a
        // well-formed command that cannot be carried out.
        int status;
        std::string err;
    };
    writeBytes(drive() / "SUBJECT.DAT", "\"NO DATA\",0\r\n");
    const std::vector<Case> cases = {
        {{"restore"},
         2,
         "scholarkeep restore: which backup NAME? ('scholarkeep backup --list' lists them)\n"
         "Try 'scholarkeep restore --help'.\n"},
        {{"backup", "extra"},
         2,
         "scholarkeep backup: unexpected argument: extra\nTry 'scholarkeep backup --help'.\n"},
        {{"restore", "--list"},
         2,
         "scholarkeep restore: unknown option: --list\nTry 'scholarkeep restore --help'.\n"},
        {{"restore", "../../etc"},
         1,
         "scholarkeep: there is no backup named ../../etc; nothing restored\n"},
        {{"backup", "--backups", "0"},
         1,
         "scholarkeep: backups are turned off (--backups 0 or SCHOLARKEEP_BACKUPS=0)\n"},
        {{"backup", "/C:\\NOWHERE"}, 1, "scholarkeep: C:\\NOWHERE\\: no such directory\n"},
    };
    for (const Case& c : cases) {
        const CommandResult r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments[0] << " " << c.arguments.back();
        EXPECT_EQ(r.err, c.err);
    }
    // Not even the refused backups may leave an empty BACKUP folder behind.
    EXPECT_FALSE(fs::exists(drive() / "BACKUP"));
    EXPECT_TRUE(run({"restore", "--help"}).out.starts_with("Usage: scholarkeep restore NAME"));
}

// A copy of a terabyte (a sparse file) lists its 13-digit size apart from the reason, and the
// rows stay in line.
TEST_F(BackupCommandTest, TheListKeepsItsColumnsApartForAnySize) {
    const fs::path store = drive() / "BACKUP";
    for (const char* name : {"2026-12-24T0712", "2026-12-25T0800"}) {
        fs::create_directories(store / name);
        // The text of BACKUP.TXT is what the list shows as the reason; the file itself is left out
        // of the count and the size.
        writeBytes(store / name / "BACKUP.TXT", "made by hand\n");
        writeBytes(store / name / "SUBJECT.DAT", "\"NO DATA\",0\r\n");
    }
    writeBytes(store / "2026-12-25T0800" / "TEST.001", "");
    // resize_file needs an existing file, which is why an empty one is written first.
    fs::resize_file(store / "2026-12-25T0800" / "TEST.001", 1234567890123);
    const CommandResult list = run({"backup", "--list"});
    EXPECT_EQ(list.status, 0) << list.err;
    // The catalogue is 13 bytes: 9 for the quoted words, 2 for the comma and the zero, 2 for the
    // line end. With the large bank that makes 1,234,567,890,123 + 13 = 1,234,567,890,136 in 2
    // files. The whole output is compared, so a shifted column fails too.
    EXPECT_EQ(list.out,
              "Backups of C:\\, the oldest first (10 are kept):\n"
              "  2026-12-24T0712    1 file    13 bytes                made by hand\n"
              "  2026-12-25T0800    2 files   1,234,567,890,136 bytes made by hand\n");
}

// Here the program runs inside the test process, so that the test can hold its lock and let it go
// at a chosen moment.
class RestoreUnderTheLockTest : public BankTest {};

TEST_F(RestoreUnderTheLockTest, IsRefusedWhileTheProgramRunsThere) {
    writeSubjects(2);
    const std::vector<std::string> arguments{"restore", "2026-12-24T0712", "/C:\\"};
    const std::string drive = driveC().string();
    // Answers for the drive alone, all else being unset. The pointer stays good because the string
    // drive outlives the calls.
    const auto getenv = [&drive](const char* name) -> const char* {
        return std::string(name) == "SCHOLARKEEP_DRIVE_C" ? drive.c_str() : nullptr;
    };
    // A complete backup is laid down first, so that the restore has nothing but the lock to fail
    // on.
    fs::create_directories(driveC() / "BACKUP" / "2026-12-24T0712");
    writeFile(driveC() / "BACKUP" / "2026-12-24T0712" / "BACKUP.TXT", "by hand\n");
    writeFile(driveC() / "BACKUP" / "2026-12-24T0712" / "SUBJECT.DAT", "\"NO DATA\",0\r\n");
    const std::string catalogue = catalogueOnDisk();
    std::ostringstream out, err;
    runProgramToEnd();  // waits at the main menu, holding its lock
    ASSERT_TRUE(app().dataLock.held());
    // The command runs in the same process as the program, so the lock has to turn away a second
    // taker here as well, not only one from another process.
    EXPECT_EQ(runSubcommand(arguments, getenv, out, err), 1);
    EXPECT_EQ(err.str(),
              "scholarkeep: C:\\ is in use by a running Scholarkeep PLUS; quit it there first. "
              "Nothing restored.\n");
    EXPECT_EQ(catalogueOnDisk(), catalogue);
    // A copy is refused beside the program too, and says why.
    const std::size_t kept = listBackups(driveC()).size();
    // A stream of its own, because err still holds the message of the refused restore.
    std::ostringstream copyErr;
    EXPECT_EQ(runSubcommand({"backup", "/C:\\"}, getenv, out, copyErr), 1);
    EXPECT_EQ(copyErr.str(),
              "scholarkeep: C:\\ is in use by a running Scholarkeep PLUS; quit it there first. "
              "No backup made.\n");
    EXPECT_EQ(listBackups(driveC()).size(), kept);

    app().dataLock.release();  // the program has quit
    // The same arguments now succeed with only the lock changed, which shows that the lock alone
    // stood in the way.
    EXPECT_EQ(runSubcommand(arguments, getenv, out, err), 0) << err.str();
    EXPECT_EQ(catalogueOnDisk(), "\"NO DATA\",0\r\n");
}

}  // namespace
}  // namespace sk::test
