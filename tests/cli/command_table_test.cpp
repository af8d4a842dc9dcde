// The one table of subcommands is what the main help, --list-commands (which the manual's
// check reads) and the bash completion offer: each names the same commands.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "terminal/tmux_session.h"

namespace sk::test {
namespace {

// Keeps the order of the table, which the help and --list-commands are compared against as well.
std::vector<std::string> tableNames() {
    std::vector<std::string> names;
    for (const Command* command : commands()) names.emplace_back(command->name);
    return names;
}

// Empty lines are dropped. This matters for the completion, since printf prints one empty line
// when there is nothing to offer.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(CommandTableTest, TheMainHelpNamesEachCommandInItsUsageLinesAndItsList) {
    const std::string help = mainHelpText();
    std::vector<std::string> usage;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        // Seven blanks stand where "Usage: " would be, so the usage line that carries that word
        // itself is passed over.
        const std::string lead = "       scholarkeep ";
        if (!line.starts_with(lead)) continue;
        // Takes the word after the lead, up to the next blank, and splits it at each bar, so one
        // usage line can name several commands. If no blank follows, the length comes out larger
        // than the text and substr takes the rest of the line.
        std::istringstream words(
            line.substr(lead.size(), line.find(' ', lead.size()) - lead.size()));
        for (std::string name; std::getline(words, name, '|');) usage.push_back(name);
    }
    // Compared as lists, so a command that is missing, named twice or out of order fails.
    EXPECT_EQ(usage, tableNames());
    // The searches below start from this heading; otherwise a name in the usage lines above could
    // pass for an entry of the list.
    const std::size_t list = help.find("Subcommands, without a terminal.");
    ASSERT_NE(list, std::string::npos);
    for (const Command* command : commands()) {
        const std::string name(command->name);
        // The line break and two blanks before the name and the blank after it make sure that a
        // whole entry is found, not a part of a longer word.
        EXPECT_NE(help.find("\n  " + name + " ", list), std::string::npos) << name;
        EXPECT_NE(help.find(std::string(command->summary) + "\n", list), std::string::npos) << name;
        EXPECT_TRUE(std::string(command->help).starts_with("Usage: scholarkeep " + name + " "))
            << name;
    }
}

// Asks the built program and not only the table linked into this test, so the two are checked
// against each other.
TEST(CommandTableTest, ListCommandsAndTheCompletionOfferTheTable) {
    const CommandResult listed = runCommand({SCHOLARKEEP_BINARY, "--list-commands"}, {});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(linesOf(listed.out), tableNames());
    // Hidden: --help never shows it.
    EXPECT_EQ(mainHelpText().find("--list-commands"), std::string::npos);

    const std::string script = std::string(SCHOLARKEEP_SOURCE_DIR) + "/packaging/scholarkeep.bash";
    // Sets the variables bash fills when Tab is pressed after "scholarkeep ", then calls the
    // completion function as bash does, with the command, the word being typed (empty) and the
    // word before it. The binary under test is given as the command, so an installed one is not
    // needed.
    const std::string program = "source '" + script +
                                "'\nCOMP_WORDS=(scholarkeep '')\nCOMP_CWORD=1\n"
                                "COMP_LINE='scholarkeep '\nCOMP_POINT=${#COMP_LINE}\n"
                                "_scholarkeep '" SCHOLARKEEP_BINARY
                                "' '' scholarkeep\n"
                                "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const CommandResult completed = runCommand({"bash", "--norc", "-c", program}, {});
    ASSERT_EQ(completed.status, 0) << completed.err;
    // Options are left out, and sets are compared because the order in which the completion offers
    // its words is not fixed here.
    std::set<std::string> offered;
    for (const std::string& word : linesOf(completed.out))
        if (!word.starts_with("-")) offered.insert(word);
    const std::vector<std::string> names = tableNames();
    EXPECT_EQ(offered, std::set<std::string>(names.begin(), names.end()));
}

// The one reading of a command's line: an option's value missing or refused, too few or too
// many operands, a word that is no subject letter, options that exclude each other, an
// option of another command; each the command's own usage error, status 2, and no work done.
TEST(CommandTableTest, EveryCommandsLineIsReadTheOneWay) {
    const struct {
        // The first word is the command, which the loop also uses to build the start of the
        // message and the --help hint around the error.
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"import", "x.gift", "--format"}, "--format needs a value"},
        {{"export", "A", "-o"}, "-o needs a value"},
        {{"import", "x.gift", "--format", "xml"}, "--format takes gift, aiken or csv"},
        {{"import", "x.gift", "--into", "12"}, "--into takes the letter of a subject"},
        {{"import"}, "which FILE?"},
        {{"subjects", "extra"}, "unexpected argument: extra"},
        {{"export", "12"}, "export takes the letter of a subject, not \"12\""},
        {{"import", "x.gift", "--subject", "S", "--into", "B"},
         "--subject and --into exclude each other"},
        {{"restore"}, "which backup NAME? ('scholarkeep backup --list' lists them)"},
        {{"items"}, "which subject LETTER?"},
        {{"optimize", "--reset", "A"},
         "--reset removes the weights of every subject; it takes no letter"},
        {{"print-test", "A", "--count", "3"}, "how many versions? give --versions V"},
        {{"print-test", "A", "--count", "3", "--versions", "0"},
         "--versions takes a number from 1 to 9999"},
        {{"stats", "--format", "xml"}, "--format takes text, csv or json"},
        {{"history", "--format", "csv"}, "--format takes fsrs-csv"},
        {{"due", "--format", "csv"}, "unknown option: --format"},
        {{"backup", "--list", "--list", "X"}, "unexpected argument: X"},
        {{"config", "set"}, "config set takes NAME VALUE"},
    };
    // Nothing is set, so no drive or option from the tester's own environment can change an
    // outcome.
    const auto noEnvironment = [](const char*) -> const char* { return nullptr; };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        // x.gift need not exist: the line is judged before a file is opened, or the message would
        // be about the file instead.
        EXPECT_EQ(runSubcommand(c.arguments, noEnvironment, out, err), exitStatus::usage)
            << c.arguments[0];
        EXPECT_EQ(err.str(), "scholarkeep " + c.arguments[0] + ": " + c.error +
                                 "\nTry 'scholarkeep " + c.arguments[0] + " --help'.\n");
        EXPECT_EQ(out.str(), "");
    }
}

// The hint has to name export and not csv, so the word after --format must be recognised as its
// value while the subcommand is looked for.
TEST(CommandTableTest, AnUnknownOptionBeforeASubcommandNamesWhereItGoes) {
    const CommandResult r = runCommand({SCHOLARKEEP_BINARY, "--format", "csv", "export"}, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("The subcommand comes first, its options after it: scholarkeep export ... "
                         "[options]\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace sk::test
