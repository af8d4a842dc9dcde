#pragma once
// The opening every subcommand shares: its own options (with or without a value), the
// program's settings, the count of its operands, the usage error ("scholarkeep NAME: ...",
// then where to look, status 2), --help and --version. A command is one entry of the table
// in commands.cpp; its file holds the entry and what runs it.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_status.h"
#include "app/settings.h"

namespace sk {

using Getenv = std::function<const char*(const char*)>;

struct CommandIo {
    const Getenv& getenv;
    std::ostream& out;
    std::ostream& err;
};

// One of a command's own options.
struct Option {
    std::string_view name{};   // "--format"
    std::string_view alias{};  // "-o", or empty
    bool takesValue = false;
    // Why a value is refused ("--format takes gift, aiken or csv"), or empty.
    std::string (*check)(const std::string& value) = nullptr;
};

// A command's line once read.
struct CommandLine {
    std::string command;
    std::map<std::string, std::string, std::less<>> given;  // by option name; "" for a flag
    std::vector<std::string> operands;
    SettingsResult settings;

    bool has(std::string_view option) const { return given.find(option) != given.end(); }
    std::optional<std::string> value(std::string_view option) const;
};

struct Command {
    std::string_view name{};
    std::string_view summary{};  // its line in the main help's list
    // Its usage in that list, '\n' between its lines; a '\n' at its end puts the summary on a
    // line of its own, as it goes where the synopsis reaches summaryColumn.
    std::string_view synopsis{};
    int summaryColumn = 46;   // where the summary starts in that list
    std::string_view help{};  // its --help text
    std::span<const Option> options{};
    std::size_t fewestOperands = 0;
    std::size_t mostOperands = 0;
    std::string_view missingOperand{};  // the usage error with too few operands
    bool letterOperand = false;         // its first operand names a subject by its letter
    // Why the line is refused when all else is right, or empty.
    std::string (*check)(const CommandLine& line) = nullptr;
    ExitStatus (*run)(const CommandLine& line, CommandIo& io) = nullptr;
    // A command that reads its line its own way (config) runs this instead of the above.
    ExitStatus (*runWhole)(const std::vector<std::string>& arguments, CommandIo& io) = nullptr;
};

// Reads arguments (arguments[0] the command's name) as the command takes them; the usage
// error's text, or empty. With --help or --version the operands are not counted.
std::string parseCommandLine(const Command& command, const std::vector<std::string>& arguments,
                             const Getenv& getenv, CommandLine& line);

// "scholarkeep NAME: ERROR", then "Try 'scholarkeep NAME --help'."; the usage status.
ExitStatus usageError(std::string_view command, const std::string& error, std::ostream& err);

// The command's whole run: its line read, its help or the version shown, or its work done.
ExitStatus runCommand(const Command& command, const std::vector<std::string>& arguments,
                      CommandIo& io);

}  // namespace sk
