/*
 * Runs the backup and restore subcommands from argument parsing to exit status. The arguments are
 * checked first, then the data path is resolved to an existing folder. Listing ends there, before
 * the lock is tried, so it also works while the program holds the folder. Making or restoring a
 * copy goes on with a lock object that lives until the function returns.
 */
#include "maintenance/backup_command.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "app/settings.h"
#include "console/cp437.h"
#include "console/visible_text.h"
#include "files/data_directory.h"
#include "files/directory_lock.h"
#include "files/errors.h"
#include "shell/headless_app.h"
#include "shell/start_up.h"
#include "store/backup.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

constexpr const char* defaultDataPath = "C:\\";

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

const char* const restoreHelp =
    "Usage: scholarkeep restore NAME [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Puts the backup NAME (as 'scholarkeep backup --list' shows it) back into the data\n"
    "directory: the catalogue, the banks and the other data files become those of the copy,\n"
    "byte for byte, after a copy of what is there now has been made (none with --backups 0).\n"
    "Refused while Scholarkeep PLUS runs on the same data directory.\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

// Works from the right, so that an insertion does not shift the places still to come. For 1234567
// the commas go in at 4 and then at 1, giving 1,234,567; for 123 the start is 0, so no comma leads
// the number.
std::string thousands(std::uintmax_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// Never cuts: text already as long as the width comes back unchanged, with no blank after it, so a
// caller who needs a gap must ask for one more than the longest text.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

void listAll(const fs::path& folder, const std::string& shownPath, int keep, std::ostream& out) {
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
        // The starting widths just fit "100 files" and "12,345,678 bytes" with a blank; "1000
        // files" widens its column to 11. Every copy is measured before the first is printed,
        // hence two loops.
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
    if (!skipped.empty()) {
        out << "Skipped:\n";
        for (const SkippedBackup& s : skipped)
            out << "  " << padded(visibleText(s.when), 19) << visibleText(s.reason) << ": "
                << visibleText(s.why) << '\n';
    }
}

}  // namespace

// The test for an empty list must come first, as arguments[0] would not exist. runBackupCommand
// takes front() untested and treats any word but "restore" as a backup, so it relies on this
// having returned true.
bool isBackupCommand(const std::vector<std::string>& arguments) {
    return !arguments.empty() && (arguments[0] == "backup" || arguments[0] == "restore");
}

int runBackupCommand(const std::vector<std::string>& arguments,
                     const std::function<const char*(const char*)>& getenv, std::ostream& out,
                     std::ostream& err) {
    const std::string& command = arguments.front();
    const bool restoring = command == "restore";
    bool list = false;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // Taken out before parseSettings sees the rest; after "restore" it is passed on like any
        // other argument.
        if (!restoring && arguments[i] == "--list") {
            list = true;
        } else {
            rest.push_back(arguments[i]);
        }
    }
    std::vector<std::string> operands;
    const SettingsResult parsed = parseSettings(rest, getenv, &operands);
    std::string error = parsed.error;
    // Help and version need no NAME, so the operands are not counted for them. An error from
    // parseSettings still comes before both.
    if (error.empty() && !parsed.showHelp && !parsed.showVersion) {
        const std::size_t wanted = restoring ? 1 : 0;
        if (operands.size() < wanted) {
            error = "which backup NAME? ('scholarkeep backup --list' lists them)";
        } else if (operands.size() > wanted) {
            // The first operand too many: "restore A B" wants 1 and names B, "backup A" wants 0
            // and names A.
            error = "unexpected argument: " + operands[wanted];
        }
    }
    if (!error.empty()) {
        err << "scholarkeep " << command << ": " << error << "\nTry 'scholarkeep " << command
            << " --help'.\n";
        return 2;
    }
    if (parsed.showHelp) {
        out << (restoring ? restoreHelp : backupHelp);
        return 0;
    }
    if (parsed.showVersion) {
        out << versionText();
        return 0;
    }

    const Settings& settings = parsed.settings;
    const std::string dataPath = settings.commandLine.empty()
                                     ? std::string(defaultDataPath)
                                     : dataPathFromCommandLine(settings.commandLine);
    const std::string shownPath = cp437ToUtf8(dataPath);
    DataDirectory directory(settings.drives, settings.dataHome);
    fs::path folder;
    try {
        // A DeviceError leaves the folder empty, which the test below refuses with the same
        // message as a path that is no directory. With an error code passed in, is_directory
        // answers false instead of throwing on a file system error.
        folder = directory.resolveFolder(dataPath);
    } catch (const DeviceError&) {
    }
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        err << "scholarkeep: " << shownPath << ": no such directory\n";
        return 1;
    }
    if (list) {
        listAll(folder, shownPath, settings.backupsKept, out);
        return 0;
    }

    BackupOptions options;
    options.keep = settings.backupsKept;
    // Copies may be made side by side; a restore is made alone, as is any change. The running
    // program holds its folder alone too, so neither is made beside it: a copy taken while a
    // flow writes would not be whole, and the program would write its memory over a restore.
    DirectoryLock lock;
    if (!lock.tryHold(folder, restoring,
                      restoring ? DirectoryLock::Holder::restore : DirectoryLock::Holder::backup)) {
        err << "scholarkeep: " << shownPath << ' ' << inUseText(folder)
            << (restoring ? ". Nothing restored.\n" : ". No backup made.\n");
        return 1;
    }
    const std::time_t now = std::time(nullptr);
    if (restoring) {
        // restoreBackup works on an App rather than a folder, so one is built from the same
        // settings and given the data path whose folder was checked and locked above.
        HeadlessApp headless(settings);
        headless.app.shell.dataPath = dataPath;
        const RestoreOutcome restored = restoreBackup(headless.app, operands[0], now, options);
        if (!restored.done) {
            // Once a restore is under way, "nothing restored" can no longer be claimed. The name
            // in savedAs is given on failure too, so that the user can find the earlier data.
            err << "scholarkeep: " << visibleText(restored.why)
                << (restored.underWay ? "" : "; nothing restored");
            if (!restored.savedAs.empty())
                err << " (what was there is in backup " << restored.savedAs << ")";
            err << '\n';
            return 1;
        }
        out << "Restored backup " << operands[0] << " into " << shownPath << '.';
        if (!restored.savedAs.empty())
            out << " What was there is in backup " << restored.savedAs << '.';
        out << '\n';
        return 0;
    }
    // Asked only for a backup: a restore with 0 goes ahead without first copying what is there.
    // The lock was tried earlier, so a folder in use is reported before this.
    if (settings.backupsKept <= 0) {
        err << "scholarkeep: backups are turned off (--backups 0 or SCHOLARKEEP_BACKUPS=0)\n";
        return 1;
    }
    const BackupOutcome made = backUpFolder(folder, "made by hand", now, options);
    if (!made.made) {
        err << "scholarkeep: " << shownPath << ": " << visibleText(made.why)
            << "; no backup made\n";
        return 1;
    }
    out << "Backed up " << shownPath << " as " << made.name << ".\n";
    return 0;
}

}  // namespace sk
