#pragma once
// GIFT, the learning platforms' text format for question banks: "::title::" before the
// question, the answers in braces with "=" before the right one and "~" before the others,
// "//" comment lines, blank lines between questions, a backslash before ~ = # { } : to take
// them literally.

#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_formats.h"

namespace sk {

// Multiple-choice questions (the answers after or inside the sentence, "_____" where a
// missing word stood) and true/false questions (A. True / B. False). Feedback after '#' is
// dropped, $CATEGORY lines are passed over, and a "// keep order" comment marks a question
// whose alternatives must not be shuffled. The other kinds are skipped by line.
ReadResult readGift(const SourceText& text, bool replace);

// The title carries the reference (none for "None Listed."), and "// keep order" the mark.
std::string writeGift(const std::vector<BankQuestion>& questions, std::string_view subjectName,
                      std::vector<Notice>& warnings);

}  // namespace sk
