// scholarkeep restore NAME: a backup put back into the data directory.

#include <ctime>
#include <ostream>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/headless_app.h"
#include "console/visible_text.h"
#include "files/directory_lock.h"
#include "store/backup.h"

namespace sk {
namespace {

// The copy made beforehand depends on --backups, which run passes on as the number to keep.
const char* const restoreHelp =
    "Usage: scholarkeep restore NAME [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Puts the backup NAME (as 'scholarkeep backup --list' shows it) back into the data\n"
    "directory: the catalogue, the banks and the other data files become those of the copy,\n"
    "byte for byte, after a copy of what is there now has been made (none with --backups 0).\n"
    "Refused while Scholarkeep PLUS runs on the same data directory.\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

// The order matters: the folder is found, then held, and only then is the app set up and the
// backup put back.
ExitStatus run(const CommandLine& line, CommandIo& io) {
    const Settings& settings = line.settings.settings;
    const std::optional<DataFolder> data = dataFolderOf(settings, io.err);
    if (!data) return exitStatus::refused;
    // A restore is made alone, as is any change, and never beside the running program, which
    // would write its memory over it.
    DirectoryLock lock;
    // The true asks for the folder alone, where backup passes false and allows others. The lock
    // lives until run returns, so it covers the whole restore.
    if (!lock.tryHold(data->folder, true, DirectoryLock::Holder::restore)) {
        io.err << "scholarkeep: " << data->shown << ' ' << inUseText(data->folder)
               << ". Nothing restored.\n";
        return exitStatus::refused;
    }
    BackupOptions options;
    options.keep = settings.backupsKept;
    HeadlessApp headless(settings);
    // Points the app at the folder that was found and locked above, so that the store restores
    // into that same one.
    headless.app.shell.dataPath = data->dataPath;
    const std::string& name = line.operands[0];
    const RestoreOutcome restored =
        restoreBackup(headless.app.store(), name, std::time(nullptr), options);
    // With underWay set, the words "nothing restored" are left out, because the message could not
    // promise that the data is as it was.
    if (!restored.done) {
        io.err << "scholarkeep: " << visibleText(restored.why)
               << (restored.underWay ? "" : "; nothing restored");
        // The name of the copy made beforehand is told after a failure too, since it is the way
        // back to the earlier data. It is empty when there is no such copy to name.
        if (!restored.savedAs.empty())
            io.err << " (what was there is in backup " << restored.savedAs << ")";
        io.err << '\n';
        return exitStatus::refused;
    }
    io.out << "Restored backup " << name << " into " << data->shown << '.';
    if (!restored.savedAs.empty())
        io.out << " What was there is in backup " << restored.savedAs << '.';
    io.out << '\n';
    return exitStatus::ok;
}

}  // namespace

// The operand is a backup's name, so letterOperand is not set; the message for a missing one tells
// where the names can be found.
const Command cmdRestore{
    .name = "restore",
    .summary = "put a backup back",
    .synopsis = "restore NAME [/DRIVE:\\DIR]",
    .summaryColumn = 45,
    .help = restoreHelp,
    .fewestOperands = 1,
    .mostOperands = 1,
    .missingOperand = "which backup NAME? ('scholarkeep backup --list' lists them)",
    .run = run,
};

}  // namespace sk
