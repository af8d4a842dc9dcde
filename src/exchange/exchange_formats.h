#pragma once
// The formats banks are exchanged in, and what reading one gives: the questions found, the
// ones refused, the kinds skipped and the warnings, each with its place in the file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/bank_question.h"
#include "exchange/exchange_text.h"

namespace sk {

enum class ExchangeFormat { gift, aiken, csv };

namespace exchange {
// Far beyond any file of questions: a question the program holds is under a thousand
// characters, and a whole bank of them in the largest file under a quarter of this.
inline constexpr std::uintmax_t maxFileBytes = std::uintmax_t{1} << 30;
// A line, and one question's text, longer than this is no question bank's.
inline constexpr std::size_t maxLineBytes = std::size_t{1} << 20;
inline constexpr std::size_t maxQuestionChars = std::size_t{1} << 20;
}  // namespace exchange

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

// A format's reader, told the file's lines (without their ends) one at a time, then the end.
// What it finds goes into the result it was made with.
class LineReader {
public:
    virtual ~LineReader() = default;
    virtual void line(const SourceText& text) = 0;
    virtual void end() = 0;
};

// Reads a UTF-8 file as its bytes come, in pieces of any size, holding no more than a line
// and the question being read; with replace, characters the code page lacks become '?'.
// The questions read so far are in result(), for the caller to take out as it goes.
class QuestionReader {
public:
    QuestionReader(ExchangeFormat format, bool replace);
    // False once the file as a whole cannot be read: result() then holds only the error, and
    // what follows is not looked at.
    bool feed(std::string_view bytes);
    // The end of the file.
    void finish();
    ReadResult& result() { return result_; }

private:
    void takeLine(std::string_view bytes);
    void keepOnlyTheError();
    bool failed() const { return result_.fileError.has_value(); }

    ReadResult result_;
    std::unique_ptr<LineReader> reader_;
    std::string pending_;  // the bytes of a line not yet ended
    SourceText line_;      // the line being read, its room kept for the next
    int lineNumber_ = 1;
    bool afterReturn_ = false;  // a CR ended the last line; an LF next belongs to it
};

// The whole file at once.
ReadResult readQuestions(ExchangeFormat format, std::string_view bytes, bool replace);

// Why a question would not come back from the format as the question it is (empty when it
// would): such a question is not exported.
std::string cannotHold(ExchangeFormat format, const BankQuestion& question);

// A bank written one question at a time, so that it is never held whole: every question is
// told to plan() first, then header() and each question's text() give the file in order.
// A question that does not read as stem plus alternatives is written as its stem alone.
class QuestionWriter {
public:
    QuestionWriter(ExchangeFormat format, std::string subjectName);
    void plan(const BankQuestion& question);
    std::string header() const;
    std::string text(const BankQuestion& question);
    // What the format loses of the planned questions (line 0: the bank as a whole).
    std::vector<Notice> warnings() const;

private:
    ExchangeFormat format_;
    std::string subjectName_;
    std::size_t count_ = 0;
    std::size_t widest_ = 1;  // alternatives of the question that has most
    int losing_ = 0;
    bool first_ = true;
};

// The questions as UTF-8 text of the format, all at once.
std::string writeQuestions(ExchangeFormat format, const std::vector<BankQuestion>& questions,
                           std::string_view subjectName, std::vector<Notice>& warnings);

}  // namespace sk
