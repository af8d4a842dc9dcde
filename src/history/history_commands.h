#pragma once
// What the subcommands that tell what the review history holds do: "scholarkeep due", "stats",
// "history" and "items" (their command lines are read in cli/). Refused: no such subject, a
// database that cannot be read. They only read REVIEWS.DB, so they run beside a running
// program.

#include <array>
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

// What a learner reads of the review history: what falls due over the next 30 days, how many
// questions are new, learning (due again within a day), young (an interval under 21 days) and
// mature, the recall reached by month beside the one aimed at, the hardest questions, the
// reviews a day.
struct HardQuestion {
    char letter = 'A';
    long record = 0;
    double difficulty = 0;
    double right = 0;        // the share of its reviews answered right
    double memoryDays = 0;   // stability
    double recallToday = 0;  // retrievability
    std::string firstLine;   // UTF-8
};

struct MonthRecall {
    int year = 0, month = 0;
    long reviews = 0;   // later reviews (a question's first one tests nothing remembered)
    long recalled = 0;  // of them rated better than Again
};

struct LearnerStats {
    int today = 0;
    std::array<long, 30> dueAhead{};  // entry 0 today (with those overdue), 1 tomorrow ...
    long fresh = 0, learning = 0, young = 0, mature = 0;
    std::vector<MonthRecall> months;  // the last six, this month last
    double desiredRetention = 0.9;
    std::vector<HardQuestion> hardest;  // up to ten, the hardest first
    std::map<int, int> reviewsByDay;
    long reviewCount = 0;
};

// The figures of every subject of app.shell.dataPath's folder on the day of nowMs; nothing
// (and why on err) when the catalogue or the history cannot be read.
std::optional<LearnerStats> learnerStats(App& app, std::int64_t nowMs, std::ostream& err);
// Text lines of the parts (UTF-8; block characters or plain ones):
// the bar chart of the next 30 days, `height` rows of bars, an axis and the day marks.
std::vector<std::string> dueChartLines(const LearnerStats& stats, bool utf8, int height);
// "New 40   Learning 3   Young 12   Mature 5".
std::string questionCountsLine(const LearnerStats& stats);
// The head and a line a month.
std::vector<std::string> monthRecallLines(const LearnerStats& stats, std::size_t months);
// The head and a line a question.
std::vector<std::string> hardestLines(const LearnerStats& stats, std::size_t count,
                                      std::size_t lineWidth);

// "2026-12-24" for a day number (days since 1970-01-01).
std::string dayText(int day);

}  // namespace sk
