// scholarkeep history: every review recorded, in the columns the FSRS optimizers read.

#include "cli/commands.h"
#include "cli/history_report.h"

namespace sk {
namespace {

const char* const historyHelp =
    "Usage: scholarkeep history --format fsrs-csv [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Writes every review recorded in the data directory to standard output, one a line, in\n"
    "the columns the FSRS optimizers read: card_id, review_time (milliseconds since 1970,\n"
    "UTC), review_rating (1 Again, 3 Good), review_state (0 new, 2 review) and\n"
    "review_duration (milliseconds).\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

// Takes this one spelling, in small letters; an empty result means accepted.
std::string formatRefusal(const std::string& value) {
    return value == "fsrs-csv" ? std::string() : "--format takes fsrs-csv";
}

// The check judges a value that was given. Nothing in this table or in cmdHistory demands that
// --format be there.
const Option options[] = {{.name = "--format", .takesValue = true, .check = formatRefusal}};

}  // namespace

// Shares runHistoryReport with due, items and stats; what sets this command apart there is the
// command line it is handed.
const Command cmdHistory{
    .name = "history",
    .summary = "the review log for FSRS optimizers",
    .synopsis = "history --format fsrs-csv [/DRIVE:\\DIR]",
    .summaryColumn = 45,
    .help = historyHelp,
    .options = options,
    .run = runHistoryReport,
};

}  // namespace sk
