// scholarkeep backup: a copy of the data directory now, or --list the copies kept.

#include <algorithm>
#include <ctime>
#include <ostream>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "console/visible_text.h"
#include "files/directory_lock.h"
#include "store/backup.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// The default of 10 and the exit statuses are plain text here: a change to the settings' default
// or to what run returns has to be made in these words too.
const char* const backupHelp =
    "Usage: scholarkeep backup [--list] [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Copies the data files of the data directory (drive C's root when none is named) into\n"
    "its BACKUP folder now, as the program does before deleting a subject, merging, importing\n"
    "into a subject and once a day; the newest copies are kept (--backups, default 10).\n"
    "\n"
    "  --list                   list the copies kept and the ones skipped, make none\n"
    "\n"
    "A copy is refused while Scholarkeep PLUS runs on the same data directory.\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

// Works from the right end to the left, so a comma put in does not shift the places still to come.
// 1234567 gets commas at 4 and then at 1, giving 1,234,567; 123456 stops at 0 and so has no comma
// in front. The index is signed because a short number starts below zero: one digit gives -2.
std::string thousands(std::uintmax_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// Text as long as the width or longer comes back whole, not cut. The width counts bytes.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Reads and prints without taking the folder's lock; run calls it before it tries to hold one.
void listAll(const fs::path& folder, const std::string& shownPath, int keep, std::ostream& out) {
    // Nothing here sorts: the "oldest first" of the heading rests on the order in which
    // listBackups returns the copies.
    const std::vector<BackupCopy> copies = listBackups(folder);
    const std::vector<SkippedBackup> skipped = listSkippedBackups(folder);
    if (copies.empty()) {
        out << "No backups of " << shownPath << " yet.\n";
    } else {
        out << "Backups of " << shownPath << ", the oldest first (" << keep << " are kept):\n";
        // Each column as wide as its widest entry and a blank, never narrower than it was made
        // for ordinary sizes, so that a big count or size never runs into the next column.
        const auto filesText = [](const BackupCopy& c) {
            return std::to_string(c.files) + (c.files == 1 ? " file" : " files");
        };
        const auto bytesText = [](const BackupCopy& c) { return thousands(c.bytes) + " bytes"; };
        // The least widths hold "999 files" and "99,999,999 bytes" with a blank after them. "1000
        // files" has 10 characters and so widens its column to 11.
        std::size_t filesWidth = 10, bytesWidth = 17;
        for (const BackupCopy& c : copies) {
            filesWidth = std::max(filesWidth, filesText(c).size() + 1);
            bytesWidth = std::max(bytesWidth, bytesText(c).size() + 1);
        }
        for (const BackupCopy& c : copies) {
            out << "  " << padded(c.name, 19) << padded(filesText(c), filesWidth)
                << padded(bytesText(c), bytesWidth) << visibleText(c.reason) << '\n';
        }
    }
    // Stands outside the branch above, so skipped entries are shown even when there is no copy to
    // list.
    if (!skipped.empty()) {
        out << "Skipped:\n";
        for (const SkippedBackup& s : skipped)
            out << "  " << padded(visibleText(s.when), 19) << visibleText(s.reason) << ": "
                << visibleText(s.why) << '\n';
    }
}

const Option options[] = {{.name = "--list"}};

ExitStatus run(const CommandLine& line, CommandIo& io) {
    const Settings& settings = line.settings.settings;
    // dataFolderOf is handed the error stream, so run adds no message of its own when no folder
    // comes back.
    const std::optional<DataFolder> data = dataFolderOf(settings, io.err);
    if (!data) return exitStatus::refused;
    // Listing comes before the lock and the --backups test, so it works while the program runs and
    // with backups turned off.
    if (line.has("--list")) {
        listAll(data->folder, data->shown, settings.backupsKept, io.out);
        return exitStatus::ok;
    }
    // Copies may be made side by side, but not beside the running program, which holds its
    // folder alone: a copy taken while a flow writes would not be whole.
    DirectoryLock lock;
    // The false asks for a hold that other copies can share; restore passes true here. The lock is
    // a local of run, so it lives until the copy has been made and reported.
    if (!lock.tryHold(data->folder, false, DirectoryLock::Holder::backup)) {
        io.err << "scholarkeep: " << data->shown << ' ' << inUseText(data->folder)
               << ". No backup made.\n";
        return exitStatus::refused;
    }
    // With a count of 0 there would be no copy to keep, so the command refuses instead of
    // reporting success.
    if (settings.backupsKept <= 0) {
        io.err << "scholarkeep: backups are turned off (--backups 0 or SCHOLARKEEP_BACKUPS=0)\n";
        return exitStatus::refused;
    }
    BackupOptions kept;
    kept.keep = settings.backupsKept;
    const BackupOutcome made = backUpFolder(data->folder, "made by hand", std::time(nullptr), kept);
    if (!made.made) {
        io.err << "scholarkeep: " << data->shown << ": " << visibleText(made.why)
               << "; no backup made\n";
        return exitStatus::refused;
    }
    io.out << "Backed up " << data->shown << " as " << made.name << ".\n";
    return exitStatus::ok;
}

}  // namespace

// Designated initializers have to follow the order in which Command declares its members, so a new
// one cannot be added just anywhere in the list.
const Command cmdBackup{
    .name = "backup",
    .summary = "make a backup now, or list them",
    .synopsis = "backup [--list] [/DRIVE:\\DIR]",
    .summaryColumn = 45,
    .help = backupHelp,
    .options = options,
    .run = run,
};

}  // namespace sk
