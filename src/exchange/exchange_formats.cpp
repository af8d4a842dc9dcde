/*
 * Cuts the bytes of a bank file into lines for one format's reader, and builds a format's text
 * from questions. On reading, feed() splits at line ends, takeLine() decodes a line and hands it
 * to the LineReader, and finish() delivers an unended last line and then the end. The reader and
 * QuestionReader share result_, where an error for the whole file stops the flow and displaces all
 * else. On writing, the questions must go through plan() before header() and text(), which use its
 * totals.
 */
#include "exchange/exchange_formats.h"

#include <algorithm>
#include <filesystem>

#include "console/cp437.h"
#include "exchange/aiken_format.h"
#include "exchange/csv_format.h"
#include "exchange/gift_format.h"

namespace sk {

std::optional<ExchangeFormat> formatNamed(std::string_view name) {
    const std::string upper = upperText(name);
    if (upper == "GIFT") return ExchangeFormat::gift;
    if (upper == "AIKEN") return ExchangeFormat::aiken;
    if (upper == "CSV") return ExchangeFormat::csv;
    return std::nullopt;
}

// The comparison is in capitals, so "Bank.Gift" is GIFT. A file named just ".gift" has no
// extension for std::filesystem and gives nullopt.
std::optional<ExchangeFormat> formatOfFile(std::string_view fileName) {
    const std::string extension =
        upperText(std::filesystem::path(std::string(fileName)).extension().string());
    if (extension == ".GIFT") return ExchangeFormat::gift;
    if (extension == ".CSV") return ExchangeFormat::csv;
    if (extension == ".AIKEN" || extension == ".TXT") return ExchangeFormat::aiken;
    return std::nullopt;
}

namespace {

std::unique_ptr<LineReader> readerFor(ExchangeFormat format, ReadResult& result, bool replace) {
    switch (format) {
        case ExchangeFormat::gift:
            return giftReader(result, replace);
        case ExchangeFormat::aiken:
            return aikenReader(result, replace);
        case ExchangeFormat::csv:
            return csvReader(result, replace);
    }
    return nullptr;
}

}  // namespace

// The reader is given result_ by reference, so result_ has to stand before reader_ in the class to
// be constructed first.
QuestionReader::QuestionReader(ExchangeFormat format, bool replace)
    : reader_(readerFor(format, result_, replace)) {}

// The state between calls is pending_ and afterReturn_. Fed "a\r" and then "\nb", it takes line
// "a" at once, drops the LF of the second piece and leaves "b" pending.
bool QuestionReader::feed(std::string_view bytes) {
    std::size_t start = 0;
    std::size_t lineFeed = std::min(bytes.find('\n'), bytes.size());  // the next LF or the end
    while (!failed() && start < bytes.size()) {
        if (afterReturn_) {
            afterReturn_ = false;
            if (bytes[start] == '\n') {
                ++start;
                continue;
            }
        }
        // The line ends at the first LF or CR: the LF is looked for first, then a CR before it.
        // Lines ended by a lone CR all lie before the same LF, which is looked for only once.
        if (lineFeed < start) lineFeed = std::min(bytes.find('\n', start), bytes.size());
        // The CR is searched for only before the LF. With neither left, end is bytes.size(). In
        // "a\rb\nc" the ends are 1, 3 and 5, the last being the end of the piece.
        const std::size_t end = std::min(bytes.substr(0, lineFeed).find('\r', start), lineFeed);
        const std::size_t piece = end - start;
        // Checked before anything is appended, so pending_ stays within the limit even if no line
        // end ever comes.
        if (pending_.size() + piece > exchange::maxLineBytes) {
            result_.fileError = {lineNumber_, 0,
                                 "the line is longer than " +
                                     std::to_string(exchange::maxLineBytes) +
                                     " bytes, which no question bank has"};
            break;
        }
        if (end == bytes.size()) {
            pending_.append(bytes.substr(start, piece));
            break;
        }
        // A line that ends in this piece and began in it is read where it stands.
        if (pending_.empty()) {
            takeLine(bytes.substr(start, piece));
        } else {
            pending_.append(bytes.substr(start, piece));
            takeLine(pending_);
            // Cleared only after takeLine(), which reads from a view into pending_.
            pending_.clear();
        }
        afterReturn_ = bytes[end] == '\r';
        start = end + 1;
    }
    if (failed()) keepOnlyTheError();
    return !failed();
}

// Called only after failed(), since fileError is dereferenced. The error is copied out first
// because the assignment wipes it, and result_ is emptied in place because the reader still refers
// to it.
void QuestionReader::keepOnlyTheError() {
    // The file as a whole is refused: nothing of it counts.
    const Notice error = *result_.fileError;
    result_ = {};
    result_.fileError = error;
}

void QuestionReader::takeLine(std::string_view bytes) {
    // A mark split between two pieces is whole again here, as pending_ has joined them.
    if (lineNumber_ == 1 && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    Notice malformed;
    if (!decodeSource(bytes, line_, malformed, lineNumber_)) {
        result_.fileError = malformed;
        return;
    }
    reader_->line(line_);
    ++lineNumber_;
}

void QuestionReader::finish() {
    if (failed()) return;
    // Bytes are pending only if the file does not end with a line end, so a closing LF makes no
    // extra empty line.
    if (!pending_.empty()) takeLine(pending_);
    pending_.clear();
    if (!failed()) reader_->end();
    // The reader can refuse the file at its end too, for instance over a CSV quote still open.
    if (failed()) keepOnlyTheError();
}

ReadResult readQuestions(ExchangeFormat format, std::string_view bytes, bool replace) {
    QuestionReader reader(format, replace);
    if (reader.feed(bytes)) reader.finish();
    return std::move(reader.result());
}

// A question without alternatives passes, as does one with a single alternative in CSV.
std::string cannotHold(ExchangeFormat format, const BankQuestion& question) {
    if (!question.unreadable.empty()) return question.unreadable;
    if (question.alternatives.size() == 1) {
        if (format == ExchangeFormat::gift)
            return "it has one alternative, which GIFT reads as a short-answer question";
        if (format == ExchangeFormat::aiken)
            return "it has one alternative; Aiken takes a question with two or more";
    }
    return {};
}

QuestionWriter::QuestionWriter(ExchangeFormat format, std::string subjectName)
    : format_(format), subjectName_(std::move(subjectName)) {}

void QuestionWriter::plan(const BankQuestion& question) {
    ++count_;
    widest_ = std::max(widest_, question.alternatives.size());
    if (format_ == ExchangeFormat::aiken && aikenLoses(question)) ++losing_;
}

// Meant for after the last plan(): with questions of 2, 5 and 4 alternatives, the CSV header and
// each row get 5 alternative columns.
std::string QuestionWriter::header() const {
    switch (format_) {
        case ExchangeFormat::gift:
            return giftHeader(subjectName_, count_);
        case ExchangeFormat::aiken:
            return {};
        case ExchangeFormat::csv:
            return csvHeader(widest_);
    }
    return {};
}

std::string QuestionWriter::text(const BankQuestion& question) {
    const bool first = first_;
    first_ = false;
    switch (format_) {
        case ExchangeFormat::gift:
            return giftQuestion(question);
        case ExchangeFormat::aiken:
            // The blank line goes between Aiken questions, so the first has none before it.
            return (first ? "" : "\n") + aikenQuestion(question);
        case ExchangeFormat::csv:
            return csvRow(question, widest_);
    }
    return {};
}

std::vector<Notice> QuestionWriter::warnings() const {
    if (losing_ == 0) return {};
    return {{0, 0, aikenLossWarning(losing_)}};
}

// Goes through the questions twice, as the header needs totals from all of them. Warnings are
// added after those the caller already has.
std::string writeQuestions(ExchangeFormat format, const std::vector<BankQuestion>& questions,
                           std::string_view subjectName, std::vector<Notice>& warnings) {
    QuestionWriter writer(format, std::string(subjectName));
    for (const BankQuestion& q : questions) writer.plan(q);
    std::string out = writer.header();
    for (const BankQuestion& q : questions) out += writer.text(q);
    for (const Notice& w : writer.warnings()) warnings.push_back(w);
    return out;
}

}  // namespace sk
