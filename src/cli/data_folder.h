#pragma once
// The data folder a backup or a restore works on: the directory the settings name (drive C's
// root when none), as the host folder it is.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/settings.h"

namespace sk {

struct DataFolder {
    std::string dataPath;  // "C:\\TESTS\\", as the program spells it
    std::string shown;     // the same in UTF-8
    std::filesystem::path folder;
};

// The folder; nothing, said on err, when it is not a directory.
std::optional<DataFolder> dataFolderOf(const Settings& settings, std::ostream& err);

}  // namespace sk
