#pragma once
// "scholarkeep print-test": several versions of a random printed test from the command line,
// without a terminal, printed to the program's printer setting.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace sk {

// Whether the command line starts with "print-test".
bool isPrintTestCommand(const std::vector<std::string>& arguments);

// Parses its options (and the program's settings), builds the services, prints and returns
// the exit status: 0 printed, 1 refused (no such subject, the printer failed), 2 usage.
int runPrintTestCommand(const std::vector<std::string>& arguments,
                        const std::function<const char*(const char*)>& getenv, std::ostream& out,
                        std::ostream& err);

}  // namespace sk
