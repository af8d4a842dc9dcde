#pragma once
// Copies of a data directory's files in its BACKUP folder, one folder a copy named by the
// local time it was made ("2026-12-24T0712", "2026-12-24T0712-2" for a second one in the same
// minute). They are made before every change that can lose a bank and once a day, and the
// newest few are kept. A copy is written under a temporary name, put on the disk and only then
// renamed, so a listed copy is always whole. A copy that cannot be made (a full disk) is
// skipped with a notice kept for the list: the change it came before goes on all the same.
// Nothing in the program reads the BACKUP folder but this unit.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_context.h"

namespace sk {

inline constexpr const char* backupFolderName = "BACKUP";
inline constexpr int defaultBackupsKept = 10;

struct BackupOptions {
    int keep = defaultBackupsKept;  // 0 makes none
    // Room that must stay free once a copy is made, beyond as much again as the data holds,
    // so that a copy never takes the room the change after it needs.
    std::uintmax_t spareRoom = std::uintmax_t{1} << 20;
    // Off, the copy is tried whatever the room, as when the disk fills while it is written.
    bool checkRoom = true;
    // Called before each file a copy writes and before it is named, so that a test can stop a
    // copy there (FileRegistry::checkOperation); a DeviceError from it fails the copy.
    std::function<void()> beforeOperation;
};

struct BackupCopy {
    std::string name;
    std::string reason;
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
};

struct SkippedBackup {
    std::string when;  // as a backup would have been named
    std::string reason;
    std::string why;
};

struct BackupOutcome {
    bool made = false;
    std::string name;  // of the copy made
    std::string why;   // why none was
};

// The program's own files in folder: the catalogue, the banks, the score log and counter, the
// change journal and the review history. Scratch files are left out. A copy holds the history
// as SQLite's backup interface gives it (its pages, what its write-ahead log holds included,
// without the log); a history SQLite cannot read is copied as its bytes, holes kept as holes.
std::vector<std::filesystem::path> dataFilesIn(const std::filesystem::path& folder);
// Whether name (in any case) is one of those files' names.
bool isBackedUpFileName(std::string_view name);

// Copies the data files of folder into a new backup, then removes the oldest beyond
// options.keep. Never throws: what a failed copy wrote is removed, a notice is kept, and the
// outcome says why.
BackupOutcome backUpFolder(const std::filesystem::path& folder, std::string_view reason,
                           std::time_t now, const BackupOptions& options = {});

// The whole copies of folder, oldest first, and the notices of those skipped, oldest first.
std::vector<BackupCopy> listBackups(const std::filesystem::path& folder);
std::vector<SkippedBackup> listSkippedBackups(const std::filesystem::path& folder);

// Whether a copy was made, or a daily one skipped, on the local day of now.
bool backedUpOn(const std::filesystem::path& folder, std::time_t now);

struct RestoreOutcome {
    bool done = false;
    std::string savedAs;  // the backup of what the restore replaced, when one was made
    std::string why;
    bool underWay = false;  // begun and stopped: the journal finishes it at the next start
};

// Gives back the data files of backup name of store.dataPath byte for byte, as a change of
// the journal (see change_journal.h): each is copied beside its place as ".NAME.restoring"
// and synced, a copy of what is there now is made (the restore is refused when it cannot be,
// unless options.keep is 0), then the journal is written, listing the program's files that
// the backup does not hold (and other spellings of those it does) to remove and the staged
// copies to put in place, the catalogue last. Cut short anywhere after that (a kill, a power
// cut, a failed rename), the next catalogue read carries it through. A backup the program
// never makes is refused: one that is a link, holds a link, lacks the catalogue or holds a
// journal. The caller holds the data directory's lock.
RestoreOutcome restoreBackup(const StoreContext& store, std::string_view name, std::time_t now,
                             const BackupOptions& options = {});

// Removes what a killed backup left in folder's BACKUP folder (a copy under its temporary
// name "<stamp>.partial", a list of skipped copies half written).
void removeBackupLeftovers(const std::filesystem::path& folder) noexcept;

// Whether name is that of a data file staged by a restore (".NAME.restoring"), as a restore
// that was killed leaves it in the data folder.
bool isRestoreStaging(std::string_view name);

// Whether name has the form of a backup's name (and so names nothing outside BACKUP).
bool isBackupName(std::string_view name);

// The program's calls: a copy of store.dataPath before a change (reason says which), and
// the day's copy at a main-menu entry. Nothing without a data directory or with backups off.
void backUpDataDirectory(const StoreContext& store, std::string_view reason);
void backUpOncePerDay(const StoreContext& store);

}  // namespace sk
