// scholarkeep due: the questions due now, per subject.

#include "cli/commands.h"
#include "cli/history_report.h"

namespace sk {
namespace {

// The two options named here are not in a table of this command; they are described as the
// program's own.
const char* const dueHelp =
    "Usage: scholarkeep due [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "For each subject of the data directory (drive C's root when none is named): how many\n"
    "questions are due for review now, how many were never reviewed, how many there are in\n"
    "all, and the day the next one falls due.\n"
    "\n"
    "  --desired-retention R, --maximum-interval DAYS   as for the program\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

}  // namespace

// Takes no options table and no operand settings. The work is done by runHistoryReport, which also
// serves history, items and stats.
const Command cmdDue{
    .name = "due",
    .summary = "questions due now, per subject",
    .synopsis = "due [/DRIVE:\\DIR]",
    .summaryColumn = 45,
    .help = dueHelp,
    .run = runHistoryReport,
};

}  // namespace sk
