#pragma once
// Aiken: a question line, its alternatives as "A. text" or "A) text", one a line, then
// "ANSWER: X". Blank lines may stand between questions.

#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_formats.h"

namespace sk {

// The question text may run over several lines before the first alternative.
ReadResult readAiken(const SourceText& text, bool replace);

// One line for the question and one for each alternative; the format has no place for the
// reference, the keep-order mark or line breaks, so a warning counts the questions that lose
// any of them.
std::string writeAiken(const std::vector<BankQuestion>& questions, std::vector<Notice>& warnings);

}  // namespace sk
