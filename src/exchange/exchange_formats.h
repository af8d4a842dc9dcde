#pragma once
// The formats banks are exchanged in, and what reading one gives: the questions found, the
// ones refused, the kinds skipped and the warnings, each with its place in the file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/bank_question.h"
#include "exchange/exchange_text.h"

namespace sk {

enum class ExchangeFormat { gift, aiken, csv };

// "gift", "aiken", "csv" (either case).
std::optional<ExchangeFormat> formatNamed(std::string_view name);
// From a file name's extension: .gift, .csv, .aiken or .txt (Aiken).
std::optional<ExchangeFormat> formatOfFile(std::string_view fileName);

struct ReadResult {
    std::vector<ImportedQuestion> questions;
    std::vector<Notice> refused;   // questions that cannot be imported, and why
    std::vector<Notice> skipped;   // kinds of question with no multiple-choice form here
    std::vector<Notice> warnings;  // imported, but not quite as written
    // The file as a whole cannot be read (not UTF-8, a CSV quote never closed, ...).
    std::optional<Notice> fileError;
};

// Reads a UTF-8 file; with replace, characters the code page lacks become '?'.
ReadResult readQuestions(ExchangeFormat format, std::string_view bytes, bool replace);

// The questions as UTF-8 text of the format. Warnings name the question's number in line
// (0 for the bank as a whole). A question that does not read as stem plus alternatives is
// written as its stem alone.
std::string writeQuestions(ExchangeFormat format, const std::vector<BankQuestion>& questions,
                           std::string_view subjectName, std::vector<Notice>& warnings);

}  // namespace sk
