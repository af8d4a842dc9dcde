#pragma once
// Comma-separated values (RFC 4180) for spreadsheets: a header row naming the columns
// Question, Answer, Reference, Shuffle and A, B, C ... for the alternatives, then one question
// a row. Cells in double quotes may hold commas, line breaks and doubled quotes.

#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_formats.h"

namespace sk {

// Columns are found by their names in the header, in any order, without regard to case;
// columns with other names are ignored with a warning. Shuffle is yes or no (empty: yes).
ReadResult readCsv(const SourceText& text, bool replace);

// Question, Answer, Reference, Shuffle, then as many alternative columns as the bank uses;
// every text quoted, CR LF line ends, a byte order mark first so spreadsheets take it as
// UTF-8.
std::string writeCsv(const std::vector<BankQuestion>& questions, std::vector<Notice>& warnings);

}  // namespace sk
