#pragma once
// Comma-separated values (RFC 4180) for spreadsheets: a header row naming the columns
// Question, Answer, Reference, Shuffle and A, B, C ... for the alternatives, then one question
// a row. Cells in double quotes may hold commas, line breaks and doubled quotes.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_formats.h"

namespace sk {

// Columns are found by their names in the header, in any order, without regard to case;
// columns with other names are ignored with a warning. Shuffle is yes or no (empty: yes).
std::unique_ptr<LineReader> csvReader(ReadResult& result, bool replace);

// The header row: Question, Answer, Reference, Shuffle, then as many alternative columns as
// the bank uses; a byte order mark first so spreadsheets take it as UTF-8.
std::string csvHeader(std::size_t alternatives);
// One question a row, every text quoted, CR LF line ends.
std::string csvRow(const BankQuestion& question, std::size_t alternatives);

}  // namespace sk
