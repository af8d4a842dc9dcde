#pragma once
// "scholarkeep optimize": fits the memory model's weights to the review history of a data
// directory (every subject, or one), reports how well the defaults and the fitted weights
// predict the recorded answers, and stores the fitted ones for the scheduler (its command line
// is read in cli/).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/exit_status.h"

namespace sk {

struct OptimizeRequest {
    std::optional<char> letter;  // fit one subject's history only
    bool dryRun = false;         // fit and report, store nothing
    bool reset = false;          // remove every fitted set of weights
    std::int64_t nowMs = 0;      // when the fit is made (UTC)
    bool progressBar = false;    // draw a progress bar on `err` while fitting
};

// The work itself, over an App whose dataPath names the data directory.
ExitStatus optimizeCommand(App& app, const OptimizeRequest& request, std::ostream& out,
                           std::ostream& err);

}  // namespace sk
