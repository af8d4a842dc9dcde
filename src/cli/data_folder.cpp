/*
 * Resolves the data directory of the settings to a host folder and checks that it exists, so that
 * a caller gets either a usable DataFolder or nothing, with the message already on err.
 */
#include "cli/data_folder.h"

#include <ostream>

#include "console/cp437.h"
#include "files/data_directory.h"
#include "files/errors.h"
#include "shell/start_up.h"

namespace sk {

std::optional<DataFolder> dataFolderOf(const Settings& settings, std::ostream& err) {
    DataFolder data;
    data.dataPath = settings.commandLine.empty() ? std::string("C:\\")
                                                 : dataPathFromCommandLine(settings.commandLine);
    data.shown = cp437ToUtf8(data.dataPath);
    try {
        // A DeviceError leaves the folder empty, which the test below reports like a missing
        // directory.
        data.folder =
            DataDirectory(settings.drives, settings.dataHome).resolveFolder(data.dataPath);
    } catch (const DeviceError&) {
    }
    // With an error code, is_directory returns false on failure instead of throwing.
    std::error_code ec;
    if (data.folder.empty() || !std::filesystem::is_directory(data.folder, ec)) {
        err << "scholarkeep: " << data.shown << ": no such directory\n";
        return std::nullopt;
    }
    return data;
}

}  // namespace sk
