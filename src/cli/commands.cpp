/*
 * Holds the table of commands and all that is derived from it: lookup by name, the main help and
 * the hint about word order. runCommandLine and runSubcommand both find the entry by the first
 * argument and pass the whole line to runCommand; they differ in what an unknown name means. The
 * help is built from the entries on each call, so a command added to the table appears there
 * without further work.
 */
#include "cli/commands.h"

#include <algorithm>
#include <ostream>

namespace sk {

namespace {

// The order here is the order of the usage lines, the command list, --list-commands and the hints.
const Command* const table[] = {
    &cmdSubjects, &cmdImport, &cmdExport,  &cmdBackup, &cmdRestore,  &cmdPrintTest,
    &cmdDue,      &cmdStats,  &cmdHistory, &cmdItems,  &cmdOptimize, &cmdConfig,
};

// The usage lines' names: "       scholarkeep a|b|c ..." while a line stays within this.
constexpr std::size_t usageWidth = 72;

std::string usageLines() {
    std::string text;
    std::string names;
    const auto endLine = [&] {
        text += "       scholarkeep " + names + " ...";
        names.clear();
    };
    for (const Command* command : table) {
        const std::string name(command->name);
        // The 19 is the indent of 7 and "scholarkeep " of 12, the 1 is the bar and the 4 is "
        // ...". With 40 characters of names, one of 8 more gives 72 and stays; with 41 it gives 73
        // and starts a new line. The first name on a line is never broken off, however long.
        if (!names.empty() && 19 + names.size() + 1 + name.size() + 4 > usageWidth) {
            endLine();
            text += '\n';
        }
        names += (names.empty() ? "" : "|") + name;
    }
    // The loop leaves the last line unwritten. It gets no line break, so that the closing remark
    // follows on it; that remark is not counted in the width.
    endLine();
    return text + " (see below)\n";
}

std::string commandList() {
    std::string text;
    for (const Command* command : table) {
        // Its later lines under the first one's words.
        std::string synopsis(command->synopsis);
        const bool below = synopsis.ends_with('\n');  // the summary on a line of its own
        if (below) synopsis.pop_back();
        const std::size_t lastBreak = synopsis.rfind('\n');
        // The width that the last line will have once indented: 2 blanks before a synopsis of one
        // line, 9 before the later lines of a longer one. It is worked out before the blanks go
        // in, as they would shift lastBreak.
        const std::size_t lastLine = lastBreak == std::string::npos
                                         ? 2 + synopsis.size()
                                         : 9 + synopsis.size() - lastBreak - 1;
        for (std::size_t at = synopsis.find('\n'); at != std::string::npos;
             at = synopsis.find('\n', at + 1))
            synopsis.insert(at + 1, std::string(9, ' '));
        const auto column = static_cast<std::size_t>(command->summaryColumn);
        text += "  " + synopsis;
        // The subjects synopsis has 22 characters, so lastLine is 24 and 21 blanks reach column
        // 45. A line that ends at the column or beyond it puts the summary on the next line, as
        // there would be no gap between them.
        text += !below && lastLine < column ? std::string(column - lastLine, ' ')
                                            : "\n" + std::string(column, ' ');
        text += std::string(command->summary) + "\n";
    }
    return text;
}

}  // namespace

std::span<const Command* const> commands() {
    return table;
}

const Command* findCommand(std::string_view name) {
    for (const Command* command : table)
        if (command->name == name) return command;
    return nullptr;
}

std::optional<int> runCommandLine(const std::vector<std::string>& arguments, const Getenv& getenv,
                                  std::ostream& out, std::ostream& err) {
    // Counts only as the sole argument; with more words it is looked up as a command name like any
    // other.
    if (arguments.size() == 1 && arguments[0] == "--list-commands") {
        for (const Command* command : table) out << command->name << '\n';
        return exitStatus::ok;
    }
    const Command* command = arguments.empty() ? nullptr : findCommand(arguments[0]);
    // Nothing, rather than an error status, lets the caller tell "not a subcommand" from one that
    // ran and failed.
    if (!command) return std::nullopt;
    CommandIo io{getenv, out, err};
    return runCommand(*command, arguments, io);
}

int runSubcommand(const std::vector<std::string>& arguments, const Getenv& getenv,
                  std::ostream& out, std::ostream& err) {
    const Command* command = arguments.empty() ? nullptr : findCommand(arguments[0]);
    if (!command) {
        err << "scholarkeep: no such subcommand\n";
        return exitStatus::usage;
    }
    CommandIo io{getenv, out, err};
    return runCommand(*command, arguments, io);
}

std::string mainHelpText() {
    return "Usage: scholarkeep [options] [/DRIVE:\\DIRECTORY | FOLDER]\n" + usageLines() + "\n" +
           optionsHelpText() +
           "\n"
           "Subcommands, without a terminal. The options above apply; the data directory is\n"
           "named as above, else the settings' data directory, else drive C's root is used:\n" +
           commandList() + "'scholarkeep import --help' and the like tell more.\n";
}

std::string subcommandOrderHint(const std::vector<std::string>& arguments) {
    std::string hint;
    // Looks at every word, so a line that holds two command names gets two hints, in table order.
    for (const Command* command : table)
        if (std::find(arguments.begin(), arguments.end(), command->name) != arguments.end())
            hint += "The subcommand comes first, its options after it: scholarkeep " +
                    std::string(command->name) + " ... [options]\n";
    return hint;
}

}  // namespace sk
