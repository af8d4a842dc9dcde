/*
 * Turns the words of one command into a CommandLine and runs the command with it. runCommand
 * drives this: an entry with runWhole gets the raw words, and for the others parseCommandLine
 * picks out the command's own options, hands the remaining words to parseSettings and checks the
 * operands that come back. A refusal travels as a non-empty string, which usageError prints; help
 * and version are answered next, and run sees only a line that passed every check.
 */
#include "cli/command_line.h"

#include <exception>
#include <ostream>

#include "cli/headless_app.h"

namespace sk {

// An option that was not given yields nothing, while a flag that was given yields an empty string,
// so the two stay distinct.
std::optional<std::string> CommandLine::value(std::string_view option) const {
    const auto found = given.find(option);
    if (found == given.end()) return std::nullopt;
    return found->second;
}

namespace {

// The whole word must match: "--format=csv" does not find "--format" and passes on with the
// remaining words. An empty alias is skipped so that an empty argument cannot match it.
const Option* optionNamed(const Command& command, const std::string& word) {
    for (const Option& option : command.options)
        if (word == option.name || (!option.alias.empty() && word == option.alias)) return &option;
    return nullptr;
}

}  // namespace

std::string parseCommandLine(const Command& command, const std::vector<std::string>& arguments,
                             const Getenv& getenv, CommandLine& line) {
    line.command = std::string(command.name);
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const Option* option = optionNamed(command, arg);
        if (!option) {
            rest.push_back(arg);
            continue;
        }
        std::string value;
        if (option->takesValue) {
            if (i + 1 >= arguments.size()) return arg + " needs a value";
            // The next word is the value whatever it looks like, and the step of i keeps it from
            // being read again as an option.
            value = arguments[++i];
            if (option->check)
                if (std::string why = option->check(value); !why.empty()) return why;
        }
        // Stored under the full name even when the alias was typed, so lookups need only one
        // spelling; a repeated option keeps its last value.
        line.given[std::string(option->name)] = value;
    }
    line.settings = parseSettings(rest, getenv, &line.operands);
    if (!line.settings.error.empty()) return line.settings.error;
    // Help and version win over a wrong operand count, but not over an error found above.
    if (line.settings.showHelp || line.settings.showVersion) return {};
    std::vector<std::string>& operands = line.operands;
    // A host folder named last is the data directory where it cannot be the command's own
    // operand: one more than the command takes, or in place of a subject's letter.
    if (!operands.empty() && (operands.size() > command.mostOperands || command.letterOperand) &&
        !isSubjectLetter(operands.back()) && isHostFolder(operands.back())) {
        if (!takeDataDirectory(line.settings, operands.back())) return line.settings.error;
        // Taken off before the counts below: with mostOperands 1, a file and a host folder leave
        // one operand, which passes.
        operands.pop_back();
    }
    if (operands.size() < command.fewestOperands) return std::string(command.missingOperand);
    // Operands count from 0, so index mostOperands is the first one too many.
    if (operands.size() > command.mostOperands)
        return "unexpected argument: " + operands[command.mostOperands];
    if (command.letterOperand && !operands.empty() && !isSubjectLetter(operands[0]))
        return std::string(command.name) + " takes the letter of a subject, not \"" + operands[0] +
               "\"";
    return command.check ? command.check(line) : std::string();
}

ExitStatus usageError(std::string_view command, const std::string& error, std::ostream& err) {
    err << "scholarkeep " << command << ": " << error << "\nTry 'scholarkeep " << command
        << " --help'.\n";
    return exitStatus::usage;
}

ExitStatus runCommand(const Command& command, const std::vector<std::string>& arguments,
                      CommandIo& io) {
    try {
        // Comes before parsing, since such a command's words need not fit the common rules.
        if (command.runWhole) return command.runWhole(arguments, io);
        CommandLine line;
        if (const std::string error = parseCommandLine(command, arguments, io.getenv, line);
            !error.empty())
            return usageError(command.name, error, io.err);
        if (line.settings.showHelp) {
            io.out << command.help;
            return exitStatus::ok;
        }
        if (line.settings.showVersion) {
            io.out << versionText();
            return exitStatus::ok;
        }
        return command.run(line, io);
    } catch (const std::exception& error) {
        // An exception from parsing or from the command's work ends here as a message and the
        // refused status.
        io.err << "scholarkeep: " << error.what() << "\n";
        return exitStatus::refused;
    }
}

}  // namespace sk
