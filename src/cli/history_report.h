#pragma once
// What due, stats, history and items share: their reports of the review history, asked for
// by a command line once read.

#include <string>

#include "cli/command_line.h"

namespace sk {

// --format of stats and items: text, csv or json.
std::string reportFormatRefusal(const std::string& value);

// The report the line asks for, of the data directory it names, for now.
ExitStatus runHistoryReport(const CommandLine& line, CommandIo& io);

}  // namespace sk
