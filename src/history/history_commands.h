#pragma once
// What the subcommands that tell what the review history holds do: "scholarkeep due", "stats",
// "history" and "items" (their command lines are read in cli/). Refused: no such subject, a
// database that cannot be read. They only read REVIEWS.DB, so they run beside a running
// program.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/exit_status.h"
#include "history/review_store.h"
#include "history/scheduler.h"

namespace sk {

enum class ReportFormat { text, csv, json, fsrsCsv };

struct HistoryRequest {
    std::string command;         // "due", "stats" or "history"
    std::optional<char> letter;  // stats of one subject
    ReportFormat format = ReportFormat::text;
    std::int64_t nowMs = 0;  // the moment the report is for (UTC)
    bool utf8 = true;        // block characters in the chart
};

// The work itself, over an App whose dataPath names the data directory.
ExitStatus historyCommand(App& app, const HistoryRequest& request, std::ostream& out,
                          std::ostream& err);

// The calendar heat map of reviews a day over the twelve weeks up to `today`: a row for each
// weekday (Monday first), a column of two cells for each week, shaded by the day's share of
// the busiest day; blocks, or plain characters where the terminal may lack them.
std::string heatMap(const std::map<int, int>& reviewsByDay, int today, bool utf8);

// Why a database the command could not open is not read, after its name.
std::string storeRefusal(const StoreError& error);

// "2026-12-24" for a day number (days since 1970-01-01).
std::string dayText(int day);

}  // namespace sk
