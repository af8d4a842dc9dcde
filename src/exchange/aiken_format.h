#pragma once
// Aiken: a question line, its alternatives as "A. text" or "A) text", one a line, then
// "ANSWER: X". Blank lines may stand between questions.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_formats.h"

namespace sk {

// The question text may run over several lines before the first alternative; its first line
// is question text even when it looks like an alternative or the ANSWER: line.
std::unique_ptr<LineReader> aikenReader(ReadResult& result, bool replace);

// One line for the question and one for each alternative, then the ANSWER: line; questions
// stand a blank line apart.
std::string aikenQuestion(const BankQuestion& question);
// The format has no place for the reference, the keep-order mark or line breaks: whether the
// question loses any of them, and the warning that counts the questions that do.
bool aikenLoses(const BankQuestion& question);
std::string aikenLossWarning(int losing);

}  // namespace sk
