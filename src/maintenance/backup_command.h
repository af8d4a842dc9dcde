#pragma once
// The subcommands "scholarkeep backup" (make a copy of a data directory now, or --list the
// copies kept) and "scholarkeep restore NAME" (put one back), without a terminal. Like the
// other subcommands they print to standard output, report errors on standard error and end
// with 0 (done), 1 (refused) or 2 (usage).

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace sk {

// Whether the command line starts with "backup" or "restore".
bool isBackupCommand(const std::vector<std::string>& arguments);

int runBackupCommand(const std::vector<std::string>& arguments,
                     const std::function<const char*(const char*)>& getenv, std::ostream& out,
                     std::ostream& err);

}  // namespace sk
