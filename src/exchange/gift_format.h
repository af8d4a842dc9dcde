#pragma once
// GIFT, the learning platforms' text format for question banks: "::title::" before the
// question, the answers in braces with "=" before the right one and "~" before the others,
// "//" comment lines, blank lines between questions, a backslash before ~ = # { } : to take
// them literally.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_formats.h"

namespace sk {

// Multiple-choice questions (the answers after or inside the sentence, "_____" where a
// missing word stood) and true/false questions (A. True / B. False). Feedback after '#' is
// dropped, $CATEGORY lines are passed over, and a "// keep order" comment marks a question
// whose alternatives must not be shuffled. The other kinds are skipped by line.
std::unique_ptr<LineReader> giftReader(ReadResult& result, bool replace);

// The comment and the category line before the questions.
std::string giftHeader(std::string_view subjectName, std::size_t count);
// One question after a blank line. The title carries the reference (none for "None
// Listed."), and "// keep order" the mark.
std::string giftQuestion(const BankQuestion& question);

}  // namespace sk
