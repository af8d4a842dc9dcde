// scholarkeep items LETTER: the item analysis of a subject's answers.

#include "cli/commands.h"
#include "cli/history_report.h"

namespace sk {
namespace {

// The limits 0.9 and 0.2, the five questions and the five runs are quoted from the analysis, which
// is not done here; a change there has to be carried into this text.
const char* const itemsHelp =
    "Usage: scholarkeep items LETTER [--format text|csv|json] [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Item analysis of the subject LETTER from the answers at the first try in the practice\n"
    "test and in learn: per question the attempts, the facility index (the share right), the\n"
    "discrimination index (the correlation of the question's score with the score of the\n"
    "rest of the same run, over runs of five questions or more; n/a with fewer than five such\n"
    "runs), the share choosing each alternative (* marks the key) and flags: facility above\n"
    "0.9 or below 0.2, negative discrimination, an alternative nobody chose, a wrong one\n"
    "chosen more often than the key. The most flagged come first.\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

// The check is the one that stats uses too, so both reports take the same formats.
const Option options[] = {{.name = "--format", .takesValue = true, .check = reportFormatRefusal}};

}  // namespace

// One letter is required, unlike in stats, because the analysis is of a single subject. The report
// itself comes from runHistoryReport.
const Command cmdItems{
    .name = "items",
    .summary = "item analysis of a subject's answers",
    .synopsis = "items LETTER [--format text|csv|json] [/DRIVE:\\DIR]",
    .help = itemsHelp,
    .options = options,
    .fewestOperands = 1,
    .mostOperands = 1,
    .missingOperand = "which subject LETTER?",
    .letterOperand = true,
    .run = runHistoryReport,
};

}  // namespace sk
