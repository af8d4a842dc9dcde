// scholarkeep optimize [LETTER]: the memory model's weights fitted to the review history.

#include <unistd.h>

#include "cli/commands.h"
#include "cli/headless_app.h"
#include "history/optimize_command.h"
#include "history/review_history.h"

namespace sk {
namespace {

// The synopsis shows --dry-run and --reset as alternatives; the function check enforces that.
const char* const optimizeHelp =
    "Usage: scholarkeep optimize [LETTER] [--dry-run | --reset] [options] [/DRIVE:\\DIRECTORY]\n"
    "\n"
    "Fits the memory model's weights to the review history of the data directory (drive C's\n"
    "root when none is named): to every subject's answers, or to those of the subject LETTER.\n"
    "Prints how well the default and the fitted weights predict the recorded answers (the\n"
    "log-loss and the RMSE over bins of like reviews; lower is better) and stores the fitted\n"
    "weights with the date. The scheduler uses them from then on, a subject's own before those\n"
    "fitted to every subject. Too little history leaves the weights as they are.\n"
    "\n"
    "  --dry-run   fit and report, store nothing\n"
    "  --reset     remove every set of fitted weights: the defaults are used again\n"
    "\n"
    "Exit status: 0 done, 1 refused, 2 usage.\n";

const Option options[] = {{.name = "--dry-run"}, {.name = "--reset"}};

// Refuses the combinations that a test of a single option cannot see. An empty string lets the
// line through to run.
std::string check(const CommandLine& line) {
    if (line.has("--reset") && line.has("--dry-run"))
        return "--reset and --dry-run do not go together";
    // A reset covers every set of weights, so "optimize B --reset" is stopped here lest it be
    // taken for a reset of B alone.
    if (line.has("--reset") && !line.operands.empty())
        return "--reset removes the weights of every subject; it takes no letter";
    return {};
}

ExitStatus run(const CommandLine& line, CommandIo& io) {
    OptimizeRequest request;
    // The operand is optional, so it is tested before it is read; without it the letter stays
    // unset and the fit covers every subject.
    if (!line.operands.empty()) request.letter = line.operands[0][0];
    request.dryRun = line.has("--dry-run");
    request.reset = line.has("--reset");
    // The time is read once and travels in the request, so the whole command can work from one
    // moment.
    request.nowMs = systemUtcMs();
    // The bar is wanted only when standard error is a terminal, so that a log file the errors are
    // sent to does not fill with it.
    request.progressBar = ::isatty(STDERR_FILENO) == 1;
    HeadlessApp headless(line.settings.settings);
    return optimizeCommand(headless.app, request, io.out, io.err);
}

}  // namespace

// mostOperands without fewestOperands is what makes the letter optional.
const Command cmdOptimize{
    .name = "optimize",
    .summary = "fit the scheduler to your answers",
    .synopsis = "optimize [LETTER] [--dry-run | --reset] [/DRIVE:\\DIR]",
    .help = optimizeHelp,
    .options = options,
    .mostOperands = 1,
    .letterOperand = true,
    .check = check,
    .run = run,
};

}  // namespace sk
