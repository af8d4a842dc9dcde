#pragma once
// The subcommands beside the interactive program, in one table: to find a command, open its
// file (cli/cmd_NAME.cpp), which holds its entry, its help and what runs it. They run
// without a terminal, print to standard output, report errors on standard error and end
// with the statuses of app/exit_status.h.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace sk {

// Every command, in the order the main help lists them.
std::span<const Command* const> commands();

// The command of that name, or null.
const Command* findCommand(std::string_view name);

// The command line as a subcommand (arguments[0] its name) runs it; nothing when arguments[0]
// names no command, and the interactive program runs. `--list-commands` alone prints the
// table's names, one a line, for the completion and the manual's check.
std::optional<int> runCommandLine(const std::vector<std::string>& arguments, const Getenv& getenv,
                                  std::ostream& out, std::ostream& err);

// arguments[0] names a command of the table: its run.
int runSubcommand(const std::vector<std::string>& arguments, const Getenv& getenv,
                  std::ostream& out, std::ostream& err);

// What `scholarkeep --help` shows: the usage lines, the options, and each command's line.
std::string mainHelpText();

// For a command line the program refuses: where a subcommand's name stands among the words
// after the options, the hint that it comes first.
std::string subcommandOrderHint(const std::vector<std::string>& arguments);

// The entries, one in each command's file.
extern const Command cmdSubjects, cmdImport, cmdExport, cmdBackup, cmdRestore, cmdPrintTest, cmdDue,
    cmdStats, cmdHistory, cmdItems, cmdOptimize, cmdConfig;

}  // namespace sk
