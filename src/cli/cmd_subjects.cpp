// scholarkeep subjects: the letter, name and question count of each subject.

#include "cli/commands.h"
#include "cli/headless_app.h"
#include "exchange/subcommands.h"

namespace sk {
namespace {

const char* const subjectsHelp =
    "Usage: scholarkeep subjects [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Lists the subjects of the data directory (drive C's root when none is named) with\n"
    "their letters and question counts.\n";

// runCommand calls this only once the line has parsed without error, so the settings are complete
// here.
ExitStatus run(const CommandLine& line, CommandIo& io) {
    HeadlessApp headless(line.settings.settings);
    return listSubjects(headless.app, io.out, io.err);
}

}  // namespace

// mostOperands stays 0: parseCommandLine takes a host folder named last as the data directory, and
// refuses an operand left after that as unexpected.
const Command cmdSubjects{
    .name = "subjects",
    .summary = "list the subjects",
    .synopsis = "subjects [/DRIVE:\\DIR]",
    .summaryColumn = 45,
    .help = subjectsHelp,
    .run = run,
};

}  // namespace sk
