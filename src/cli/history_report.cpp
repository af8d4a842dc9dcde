/*
 * Translates a parsed command line into a HistoryRequest and hands it to historyCommand with a
 * headless program. The command's name travels in the request, and it also decides how --format is
 * read.
 */
#include "cli/history_report.h"

#include <algorithm>
#include <cctype>

#include "cli/headless_app.h"
#include "history/history_commands.h"
#include "history/review_history.h"

namespace sk {

namespace {

// The first variable that is set and not empty decides alone: with LC_ALL=C and LANG=en_US.UTF-8
// the answer is false. Case is folded first, so "UTF-8" and "utf8" both match.
bool localeIsUtf8(const Getenv& getenv) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(name);
        if (!value || !*value) continue;
        std::string v = value;
        std::transform(v.begin(), v.end(), v.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return false;
}

}  // namespace

std::string reportFormatRefusal(const std::string& value) {
    return value == "text" || value == "csv" || value == "json"
               ? std::string()
               : "--format takes text, csv or json";
}

ExitStatus runHistoryReport(const CommandLine& line, CommandIo& io) {
    HistoryRequest request;
    request.command = line.command;
    if (!line.operands.empty()) request.letter = line.operands[0][0];
    if (line.command == "history") {
        // For history the presence of the option is enough; its value is not looked at.
        if (line.has("--format")) request.format = ReportFormat::fsrsCsv;
    } else if (const auto format = line.value("--format")) {
        // The last case takes whatever is neither csv nor json, so a bad value must be refused
        // earlier, as reportFormatRefusal does.
        request.format = *format == "csv"    ? ReportFormat::csv
                         : *format == "json" ? ReportFormat::json
                                             : ReportFormat::text;
    }
    request.nowMs = systemUtcMs();
    request.utf8 = localeIsUtf8(io.getenv);
    HeadlessApp headless(line.settings.settings);
    return historyCommand(headless.app, request, io.out, io.err);
}

}  // namespace sk
