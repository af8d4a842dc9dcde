// scholarkeep stats [LETTER]: what the review history tells of the subjects.

#include "cli/commands.h"
#include "cli/history_report.h"

namespace sk {
namespace {

// The formats stand here as text, while reportFormatRefusal decides which are accepted, so the two
// have to be kept in step.
const char* const statsHelp =
    "Usage: scholarkeep stats [LETTER] [--format text|csv|json] [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "What the review history tells of every subject, or of the subject LETTER: per subject\n"
    "and per question the reviews, the share answered right, the recall expected now, the\n"
    "stability in days and the day it falls due; the ten hardest questions; the reviews a\n"
    "day over the last twelve weeks; and anything that kept answers out of the history.\n"
    "\n"
    "  --format text|csv|json   text for reading (the default), one CSV row a question,\n"
    "                           or all of it as JSON\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

// Shares its check with items, so a format added there is accepted by both commands.
const Option options[] = {{.name = "--format", .takesValue = true, .check = reportFormatRefusal}};

}  // namespace

// No least number of operands is set, so the letter may be left out and the report then covers
// every subject; items, which runs the same runHistoryReport, demands one.
const Command cmdStats{
    .name = "stats",
    .summary = "what the review history tells",
    .synopsis = "stats [LETTER] [--format text|csv|json] [/DRIVE:\\DIR]",
    .help = statsHelp,
    .options = options,
    .mostOperands = 1,
    .letterOperand = true,
    .run = runHistoryReport,
};

}  // namespace sk
