// Backups of a data folder: which files a copy holds, the names and the count kept, the day's
// copy, a disk without room for a copy (by the room check, and a real tmpfs filling up while
// the copy is written), and a restore giving the files back byte for byte.

#include "store/backup.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>

#include "app/settings.h"
#include "cli/headless_app.h"
#include "console/temp_folder.h"
#include "store/change_journal.h"

namespace sk::test {
namespace {

namespace fs = std::filesystem;

// Every regular file of a folder with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
    // The map is keyed by file name, so two folders compare equal whatever order the disk lists
    // them in. Subfolders are not entered, and is_regular_file follows links, so a link to a file
    // counts as that file.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            out[entry.path().filename().string()] = readBytes(entry.path());
    return out;
}

// Local noon of a day of December 2026, plus minutes.
std::time_t at(int day, int minutes = 0) {
    // The year counts from 1900 and the month from 0, so 126 and 11 mean December 2026. mktime
    // carries minutes past 59 into the hour: at(24, 300) is 17:00 on the 24th. The -1 leaves it to
    // the time zone whether summer time applies.
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_min = minutes;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Keeps the order of the list given, so a comparison with expected names checks the order of
// listBackups as well.
std::vector<std::string> namesOf(const std::vector<BackupCopy>& copies) {
    std::vector<std::string> names;
    for (const BackupCopy& c : copies) names.push_back(c.name);
    return names;
}

// Gives each test its own small data folder: a catalogue, two banks, scores and a history. A bank
// holds 736 bytes for each question its catalogue line counts, so Biology with 2 gets 1472. The
// data folder sits one level below the temporary one, which leaves room beside it for things that
// must stay outside.
class BackupTest : public ::testing::Test {
protected:
    BackupTest() {
        fs::create_directories(data());
        writeBytes(data() / "SUBJECT.DAT", "\"Biology\",2\r\n\"Law\",1\r\n\"NO DATA\",0\r\n");
        writeBytes(data() / "TEST.001", std::string(2 * 736, 'b'));
        writeBytes(data() / "Test.002", std::string(736, 'l'));
        writeBytes(data() / "SCORES.DAT", std::string(55, 's'));
        writeBytes(data() / "SCORE.CNT", "1\r\n");
        // This text is no SQLite database, so the history is expected back as these very bytes.
        // The test that needs a real database replaces it.
        writeBytes(data() / "REVIEWS.DB", "history");
    }
    fs::path data() const { return folder_.path() / "data"; }
    fs::path store() const { return data() / backupFolderName; }
    // A restore as the command makes it: the program's services over drive C, the data folder.
    RestoreOutcome restore(const std::string& name, std::time_t now,
                           const BackupOptions& options = {}) {
        // The home folder lies beside the data folder, not in it, so that nothing put there can
        // show up in filesOf(data()).
        Settings settings;
        settings.drives['C'] = data();
        settings.dataHome = folder_.path() / "home";
        HeadlessApp headless(settings);
        return restoreBackup(headless.app.store(), name, now, options);
    }

    TempFolder folder_;
};

TEST_F(BackupTest, ACopyHoldsTheDataFilesByteForByteAndNothingElse) {
    // Taken before the strays below are added, so it lists exactly what the copy may hold.
    const auto wanted = filesOf(data());
    writeBytes(data() / "TEMPA", "scratch");
    writeBytes(data() / "TEMP", "answer key");
    writeBytes(data() / "notes.txt", "the user's own");
    // A data file's name on a link to a file elsewhere: the program refuses to open it.
    writeBytes(folder_.path() / "elsewhere", "not the program's");
    // Were the link followed, the copy would gain a TEST.003 and differ from the wanted files.
    fs::create_symlink(folder_.path() / "elsewhere", data() / "TEST.003");
    fs::create_directories(data() / "TESTS");
    writeBytes(data() / "TESTS" / "SUBJECT.DAT", "another data directory");

    // Noon plus 12 minutes is 12:12, which gives the T1212 in the name.
    const BackupOutcome made = backUpFolder(data(), "before deleting subject B", at(24, 12));
    ASSERT_TRUE(made.made) << made.why;
    EXPECT_EQ(made.name, "2026-12-24T1212");
    auto copied = filesOf(store() / made.name);
    // The note with the reason is the one file a copy has beyond the data files. It is checked and
    // taken out, so that the rest can be compared as a whole.
    EXPECT_EQ(copied["BACKUP.TXT"], "before deleting subject B\n");
    copied.erase("BACKUP.TXT");
    EXPECT_EQ(copied, wanted);

    const std::vector<BackupCopy> listed = listBackups(data());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].reason, "before deleting subject B");
    // The listing leaves its own note out of both figures: 6 files, and 35 + 1472 + 736 + 55 + 3 +
    // 7 = 2308 bytes.
    EXPECT_EQ(listed[0].files, wanted.size());
    std::uintmax_t bytes = 0;
    for (const auto& [file, text] : wanted) bytes += text.size();
    EXPECT_EQ(listed[0].bytes, bytes);
    // Nothing is left under a temporary name.
    EXPECT_EQ(std::distance(fs::directory_iterator(store()), fs::directory_iterator()), 1);
}

TEST_F(BackupTest, TheNewestAreKeptToTheSettingAndNothingElseInTheFolderGoes) {
    // Two things pruning must pass over: a folder not named like a copy, and a plain file that is.
    // The file's name is older than that of every copy made here, so pruning by name alone would
    // take it first.
    fs::create_directories(store() / "my own copies");
    writeBytes(store() / "2026-12-01T0000", "a file, not a copy");
    // One setting of the count to keep, with the names that should remain, oldest first.
    struct Case {
        int keep;
        std::vector<std::string> kept;
    };
    for (const Case& c : {Case{3, {"2026-12-24T1202", "2026-12-24T1202-2", "2026-12-24T1203"}},
                          Case{1, {"2026-12-24T1203"}}}) {
        BackupOptions options;
        options.keep = c.keep;
        // Minute 2 comes twice, and the second copy of that minute gets the suffix -2. The five
        // names end in 1200, 1201, 1202, 1202-2 and 1203; keeping 3 drops the first two, keeping 1
        // leaves only 1203.
        for (const int minute : {0, 1, 2, 2, 3})
            ASSERT_TRUE(backUpFolder(data(), "by hand", at(24, minute), options).made);
        EXPECT_EQ(namesOf(listBackups(data())), c.kept) << "keep " << c.keep;
        EXPECT_TRUE(fs::is_directory(store() / "my own copies"));
        EXPECT_TRUE(fs::is_regular_file(store() / "2026-12-01T0000"));
        // Clears the copies kept, because the next case uses the same minutes again and a name
        // still taken would gain a suffix.
        for (const std::string& name : c.kept) fs::remove_all(store() / name);
    }
    // Keeping 0 turns backups off: no copy is made at all, rather than one made and then pruned.
    BackupOptions off;
    off.keep = 0;
    EXPECT_FALSE(backUpFolder(data(), "by hand", at(24), off).made);
    EXPECT_FALSE(fs::exists(store() / "2026-12-24T1200"));
}

TEST_F(BackupTest, TheDaysCopyIsMadeOnceADay) {
    EXPECT_FALSE(backedUpOn(data(), at(24)));
    ASSERT_TRUE(backUpFolder(data(), "by hand", at(24, 5)).made);
    // The copy was made at 12:05 and the question is asked for 17:00. Only the date counts, and a
    // copy made by hand serves as the day's copy.
    EXPECT_TRUE(backedUpOn(data(), at(24, 300)));
    EXPECT_FALSE(backedUpOn(data(), at(25)));
}

TEST_F(BackupTest, TooLittleRoomSkipsTheCopyWithANoticeForTheList) {
    BackupOptions options;
    // Asks for 2^62 bytes to stay free, more than a real disk has, so the room check fails without
    // a disk having to be filled.
    options.spareRoom = std::uintmax_t{1} << 62;
    const BackupOutcome skipped =
        backUpFolder(data(), "before merging subject B into A", at(24), options);
    EXPECT_FALSE(skipped.made);
    EXPECT_NE(skipped.why.find("too little room"), std::string::npos) << skipped.why;
    EXPECT_TRUE(listBackups(data()).empty());
    // The skipped copy is listed apart from the copies, under the minute it would have been named
    // for, with the same explanation the caller was given.
    const std::vector<SkippedBackup> notices = listSkippedBackups(data());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].when, "2026-12-24T1200");
    EXPECT_EQ(notices[0].reason, "before merging subject B into A");
    EXPECT_EQ(notices[0].why, skipped.why);
    // A skipped copy before a change is no day's copy.
    EXPECT_FALSE(backedUpOn(data(), at(24)));
}

TEST_F(BackupTest, ADiskFillingUpWhileTheCopyIsWrittenLeavesNoPartOfIt) {
    const fs::path disk = folder_.path() / "disk";
    fs::create_directories(disk);
    // Mounting needs a privilege that ordinary test runs lack, so the test is skipped there rather
    // than failed.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs the right to mount)";
    // Unmounts when the test body ends, also when an ASSERT leaves it early. That comes before the
    // fixture's folder_ is destroyed, so the mount is gone by then. It is created only once the
    // mount has succeeded.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    writeBytes(disk / "SUBJECT.DAT", "\"Big\",50\r\n");
    // 50 questions take 36800 bytes. The bank fits the disk once, but a second time would need
    // 73600 of the 65536 bytes, so the copy must run out of room part way.
    writeBytes(disk / "TEST.001", std::string(50 * 736, 'q'));  // 36 KB of 64
    const auto before = filesOf(disk);
    BackupOptions options;
    // With the room check on, the copy would be refused before a byte was written, and the failure
    // during writing would go untested.
    options.checkRoom = false;

    const BackupOutcome skipped = backUpFolder(disk, "before deleting subject A", at(24), options);
    EXPECT_FALSE(skipped.made);
    EXPECT_EQ(skipped.why, "the disk is full");
    EXPECT_EQ(filesOf(disk), before);
    // The backup folder is listed raw, since listBackups might pass over a half-written copy. Only
    // the notice may remain.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk / backupFolderName))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SKIPPED.TXT"});
    ASSERT_EQ(listSkippedBackups(disk).size(), 1u);
    EXPECT_EQ(listSkippedBackups(disk)[0].why, "the disk is full");
}

TEST_F(BackupTest, RestoreGivesBackTheFilesByteForByteAndKeepsWhatItReplaced) {
    writeBytes(data() / "notes.txt", "the user's own");
    // Includes notes.txt, which the backup does not hold; the expected result below corrects that
    // one entry.
    const auto saved = filesOf(data());
    const std::string name = backUpFolder(data(), "by hand", at(24)).name;
    ASSERT_FALSE(name.empty());

    // One change of each kind a restore has to handle: a catalogue and a bank rewritten, a bank
    // deleted, and four files written that the backup lacks or that are not the program's.
    writeBytes(data() / "SUBJECT.DAT", "\"Law\",1\r\n\"NO DATA\",0\r\n");
    writeBytes(data() / "TEST.001", std::string(736, 'l'));
    fs::remove(data() / "Test.002");
    writeBytes(data() / "TEST.003", "a bank made since");
    writeBytes(data() / "CHANGE.JNL", "a change cut short");
    // On a file system that tells case apart this is a second file beside SUBJECT.DAT. The backup
    // has no such file, so the restore must remove it.
    writeBytes(data() / "subject.dat", "a second spelling");
    writeBytes(data() / "notes.txt", "changed since");
    // What the copy made before the restore should hold: every file of the program as it stood,
    // the journal and the second spelling included, but not the user's notes.
    auto replaced = filesOf(data());
    replaced.erase("notes.txt");

    const RestoreOutcome restored = restore(name, at(24, 30));
    ASSERT_TRUE(restored.done) << restored.why;
    // The files come back as saved, and those made since are gone: TEST.003, CHANGE.JNL and
    // subject.dat are not in this map, so any of them left behind fails the comparison.
    auto expected = saved;
    expected["notes.txt"] = "changed since";  // not the program's: left as it is
    EXPECT_EQ(filesOf(data()), expected);
    EXPECT_EQ(restored.savedAs, "2026-12-24T1230");
    auto kept = filesOf(store() / restored.savedAs);
    EXPECT_EQ(kept["BACKUP.TXT"], "before restoring " + name + "\n");
    kept.erase("BACKUP.TXT");
    EXPECT_EQ(kept, replaced);
    // The copy restored stays for another time.
    EXPECT_EQ(namesOf(listBackups(data())), (std::vector<std::string>{name, restored.savedAs}));
}

TEST_F(BackupTest, ARestoreLeavesNoLogOfNowBesideTheHistoryGivenBack) {
    // The fixture has no log, so this backup holds none. SQLite treats a -wal file beside a
    // database as part of it, and a log left from the later history would then belong to the wrong
    // database.
    const std::string name = backUpFolder(data(), "by hand", at(24)).name;
    writeBytes(data() / "REVIEWS.DB", "history since");
    writeBytes(data() / "REVIEWS.DB-wal", "frames of the history since");

    const RestoreOutcome restored = restore(name, at(24, 30));
    ASSERT_TRUE(restored.done) << restored.why;
    EXPECT_EQ(readBytes(data() / "REVIEWS.DB"), "history");
    EXPECT_FALSE(fs::exists(data() / "REVIEWS.DB-wal"));
    // The log is not lost: it went into the copy made before the restore, together with the
    // history it belongs to.
    EXPECT_EQ(filesOf(store() / restored.savedAs)["REVIEWS.DB-wal"], "frames of the history since");
}

// A restore failing at each of its file operations in turn: before its journal nothing has
// changed; after it, the restore says it is under way and the next catalogue read finishes it.
TEST_F(BackupTest, ARestoreThatFailsPartWayIsFinishedByTheNextRead) {
    const std::string name = backUpFolder(data(), "by hand", at(24)).name;
    // The state a finished restore must reach. The note describes the copy and does not go back
    // into the data folder.
    auto backup = filesOf(store() / name);
    backup.erase("BACKUP.TXT");
    writeBytes(data() / "TEST.001", "changed since");
    writeBytes(data() / "TEST.003", "a bank made since");
    const auto before = filesOf(data());
    Settings settings;
    settings.drives['C'] = data();
    settings.dataHome = folder_.path() / "home";
    bool underWay = false;
    // Each round lets the nth file operation fail, for n = 1, 2, 3 and so on. The limit of 200
    // only keeps the loop from running on; the normal way out is the break below.
    for (int n = 1; n < 200; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        // Puts the changed state back, since the round before may have restored the folder.
        // filesOf returns a finished map, so removing files while going through it is fine.
        for (const auto& [file, bytes] : filesOf(data())) fs::remove(data() / file);
        for (const auto& [file, bytes] : before) writeBytes(data() / file, bytes);
        HeadlessApp headless(settings);
        headless.app.files.failOperation(n, errc::deviceIoError);
        const RestoreOutcome outcome = restoreBackup(headless.app.store(), name, at(24, 30));
        // The restore can succeed in two ways. If the fault is still pending, there were fewer
        // than n operations and all have been tried, so the loop ends. Otherwise the fault struck
        // a step the restore can do without.
        if (outcome.done) {
            EXPECT_EQ(filesOf(data()), backup);
            if (headless.app.files.faultPending()) break;
            continue;
        }
        // Failed without being under way: the data folder must be exactly as it was, with nothing
        // to finish later.
        if (!outcome.underWay) {
            EXPECT_EQ(filesOf(data()), before) << outcome.why;
            continue;
        }
        underWay = true;
        // A second program over the same folders stands for the next start. The fault was set on
        // the first one's files, so this one works undisturbed, and it knows of the restore only
        // through what is on disk.
        HeadlessApp next(settings);
        finishInterruptedChange(next.app.store());
        EXPECT_EQ(next.app.storeNotes.pendingError, errc::restoreFinished);
        EXPECT_EQ(filesOf(data()), backup);
    }
    // Without this the test would also pass if no failure ever fell between the journal and the
    // end.
    EXPECT_TRUE(underWay);
}

// Backups the program never makes, and a folder where a file is to go back: each refused
// before anything in the data folder changes.
TEST_F(BackupTest, RestoreRefusesABackupTheProgramNeverMakes) {
    const std::string name = backUpFolder(data(), "by hand", at(24)).name;
    writeBytes(data() / "TEST.001", "changed since");
    const auto before = filesOf(data());
    const fs::path copy = store() / name;
    // A full set of the backup's files. The case that links to it then has nothing wrong but the
    // link itself, so a refusal cannot come from missing contents.
    const fs::path elsewhere = folder_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy(copy, elsewhere);
    // A way to spoil the backup, the way to mend it again, and the end of the message expected.
    // Each case must undo all it did, as the next starts from the same backup.
    struct Case {
        const char* what;
        std::function<void()> make, undo;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"no catalogue", [&] { fs::rename(copy / "SUBJECT.DAT", folder_.path() / "kept"); },
         [&] { fs::rename(folder_.path() / "kept", copy / "SUBJECT.DAT"); },
         "it holds no catalogue (SUBJECT.DAT)"},
        {"a link in it",
         [&] {
             writeBytes(folder_.path() / "bank", "from elsewhere");
             fs::create_symlink(folder_.path() / "bank", copy / "TEST.003");
         },
         [&] { fs::remove(copy / "TEST.003"); }, "it holds a link (TEST.003)"},
        {"the copy a link to a folder elsewhere",
         [&] {
             fs::rename(copy, folder_.path() / "real");
             fs::create_directory_symlink(elsewhere, copy);
         },
         [&] {
             // Removes the link and not the folder it points to, which frees the name for the real
             // copy.
             fs::remove(copy);
             fs::rename(folder_.path() / "real", copy);
         },
         "it is a link to a folder elsewhere"},
        {"a journal in it", [&] { writeBytes(copy / "CHANGE.JNL", "a change under way"); },
         [&] { fs::remove(copy / "CHANGE.JNL"); }, "it holds CHANGE.JNL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const RestoreOutcome refused = restore(name, at(24, 30));
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.why, "backup " + name + " is none the program makes: " + c.why);
        EXPECT_EQ(filesOf(data()), before);
        c.undo();
    }
    // A folder in a bank's place: that bank could not be put back, so nothing is.
    fs::remove(data() / "Test.002");
    // The folder inside keeps this one from being empty, so it could not simply be removed as an
    // empty folder. filesOf skips folders, so the comparison below covers the files around it.
    fs::create_directories(data() / "Test.002" / "in the way");
    const auto withFolder = filesOf(data());
    const RestoreOutcome refused = restore(name, at(24, 30));
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.why, "Test.002: a folder of that name is in the way");
    EXPECT_EQ(filesOf(data()), withFolder);
    // Only the first backup is listed: the refusal came before a copy of the present files was
    // made.
    EXPECT_EQ(namesOf(listBackups(data())), std::vector<std::string>{name});
}

// A history of 1 GB that holds 8 KB: the copy takes what the history holds, not its length.
TEST_F(BackupTest, ASparseHistoryCopiesWhatItHolds) {
    // Bytes the file really takes on disk: st_blocks counts units of 512 whatever the file
    // system's block size. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    const auto onDisk = [](const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
        return static_cast<std::uintmax_t>(st.st_blocks) * 512;
    };
    const std::uintmax_t gigabyte = std::uintmax_t{1} << 30;
    // One SQLite cannot read: its bytes, with the holes kept.
    writeBytes(data() / "REVIEWS.DB", "not a database" + std::string(8192, 'x'));
    // Lengthens the 8206 bytes written to 1 GB with a hole, which takes no room on a file system
    // with sparse files.
    fs::resize_file(data() / "REVIEWS.DB", gigabyte);
    const BackupOutcome bytes = backUpFolder(data(), "by hand", at(24));
    ASSERT_TRUE(bytes.made) << bytes.why;
    const fs::path copied = store() / bytes.name / "REVIEWS.DB";
    // The length must match the original while the room taken stays below 1 MB: the holes were
    // carried over, not written out as zeros.
    EXPECT_EQ(fs::file_size(copied), gigabyte);
    EXPECT_LT(onDisk(copied), std::uintmax_t{1} << 20);
    std::ifstream head(copied, std::ios::binary);
    std::string start(14, '\0');
    head.read(start.data(), 14);
    EXPECT_EQ(start, "not a database");

    // A database grown past its pages, with what its log holds: SQLite's copy of its pages.
    fs::remove(data() / "REVIEWS.DB");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data() / "REVIEWS.DB").c_str(), &db), SQLITE_OK);
    // Without automatic checkpoints the new row stays in the log. The connection stays open during
    // the backup, because closing the last one would move the log into the database and delete it.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE t(x); INSERT INTO t VALUES ('kept');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(fs::exists(data() / "REVIEWS.DB-wal"));
    fs::resize_file(data() / "REVIEWS.DB", gigabyte);
    const BackupOutcome pages = backUpFolder(data(), "by hand", at(24, 1));
    sqlite3_close(db);
    ASSERT_TRUE(pages.made) << pages.why;
    const fs::path history = store() / pages.name / "REVIEWS.DB";
    // Here the length itself is small, unlike the copy by bytes above: only the database's own
    // pages are taken, not the tail added by the resize.
    EXPECT_LT(fs::file_size(history), std::uintmax_t{1} << 20);
    // With no log beside the copy, the row can be found below only if it was brought into the
    // copied database itself.
    EXPECT_FALSE(fs::exists(store() / pages.name / "REVIEWS.DB-wal"));
    ASSERT_EQ(sqlite3_open_v2(history.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string found;
    sqlite3_exec(
        db, "SELECT x FROM t",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &found, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(found, "kept");
}

TEST_F(BackupTest, RestoreRefusesWhatIsNoBackupAndAFolderItCannotCopyFirst) {
    const std::string name = backUpFolder(data(), "by hand", at(24)).name;
    fs::create_directories(store() / "2026-12-01T0000");  // no note: not a whole copy
    writeBytes(store() / "2026-12-01T0000" / "SUBJECT.DAT", "");
    writeBytes(data() / "TEST.001", "changed since");
    const auto before = filesOf(data());
    // A folder without a note, a well-formed name that does not exist, and three paths that lead
    // out of the backup folder or back into it. All get the same answer as an unknown name.
    for (const char* bad : {"2026-12-01T0000", "2026-12-24T1201", "..", "../data/BACKUP/x",
                            "2026-12-24T1200/../../data"}) {
        const RestoreOutcome refused = restore(bad, at(24, 30));
        EXPECT_FALSE(refused.done) << bad;
        EXPECT_EQ(refused.why, std::string("there is no backup named ") + bad);
    }
    BackupOptions noRoom;
    // The restore passes these options to the copy it makes first. That copy finds too little
    // room, and without it the restore must not touch a file.
    noRoom.spareRoom = std::uintmax_t{1} << 62;
    const RestoreOutcome refused = restore(name, at(24, 30), noRoom);
    EXPECT_FALSE(refused.done);
    EXPECT_NE(refused.why.find("no copy of the files there now could be made"), std::string::npos);
    EXPECT_EQ(filesOf(data()), before);
    EXPECT_EQ(namesOf(listBackups(data())), std::vector<std::string>{name});
}

}  // namespace
}  // namespace sk::test
