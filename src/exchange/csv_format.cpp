/*
 * Reads question banks from CSV text and writes them back out as CSV. Reading is pushed line by
 * line: lines gather until no quoted cell is open, then are split into cells. The first row with
 * content fixes which column holds what, and each later one becomes an imported question or a
 * refusal with its line number. A broken quote or header ends up as the file error instead, after
 * which rows are passed over. Writing builds a header and rows that must be given the same
 * alternative count.
 */
#include "exchange/csv_format.h"

#include <algorithm>
#include <map>
#include <utility>

#include "console/cp437.h"

namespace sk {

namespace {

// The line is that of the row's first character, so a row whose quoted cells span several lines is
// reported where it starts.
struct Row {
    int line = 0;
    std::vector<SourceText> cells;
};

bool isEmptyRow(const Row& row) {
    for (const SourceText& cell : row.cells) {
        if (!isBlank(cell)) return false;
    }
    return true;
}

// Splits the text into rows of cells by RFC 4180. A malformed quote stops the reading: what
// follows it cannot be told apart from the cells around it.
std::optional<std::vector<Row>> parseRows(const SourceText& text, Notice& error) {
    std::vector<Row> rows;
    Row row;
    SourceText cell;
    bool rowOpen = false;
    std::size_t k = 0;
    const auto endCell = [&] {
        row.cells.push_back(std::move(cell));
        // An empty cell is how the loop below knows that a quote stands at a cell's start, so it
        // must be empty again after the move.
        cell.clear();
    };
    while (k < text.size()) {
        const SourceChar& c = text[k];
        if (!rowOpen) {
            row = {};
            row.line = c.line;
            rowOpen = true;
        }
        // A blank before the quote already fills the cell, so such a quote falls to the error
        // further down. CsvLines::line applies the same rule when it decides whether a row is
        // complete; the two must agree.
        if (c.ch == U'"' && cell.empty()) {
            const SourceChar& opening = c;
            ++k;
            bool closed = false;
            while (k < text.size()) {
                if (text[k].ch == U'"') {
                    // Two quotes stand for one: "a""b" gives a"b. Only a quote without a second
                    // one behind it closes the cell.
                    if (k + 1 < text.size() && text[k + 1].ch == U'"') {
                        cell.push_back(text[k]);
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                cell.push_back(text[k++]);
            }
            if (!closed) {
                error = {opening.line, opening.column,
                         "the quoted cell opened here is never closed"};
                return std::nullopt;
            }
            if (k < text.size() && text[k].ch != U',' && text[k].ch != U'\n') {
                error = {text[k].line, text[k].column,
                         "text after the closing quote of a cell; a quote inside a quoted cell "
                         "is written twice"};
                return std::nullopt;
            }
            // The index already stands on the comma or line break after the closing quote; the
            // next pass ends the cell there.
            continue;
        }
        if (c.ch == U'"') {
            error = {c.line, c.column,
                     "a quote inside a cell that does not start with one; such a cell is "
                     "written in quotes with the quote doubled"};
            return std::nullopt;
        }
        if (c.ch == U',') {
            endCell();
        } else if (c.ch == U'\n') {
            endCell();
            rows.push_back(std::exchange(row, {}));
            rowOpen = false;
        } else {
            cell.push_back(c);
        }
        ++k;
    }
    // A last row without a line break still counts. Text that ends in a break has closed its row
    // already, so no empty row is added.
    if (rowOpen) {
        endCell();
        rows.push_back(std::move(row));
    }
    return rows;
}

// A column number of -1 means the header does not name it. The map keeps the letters in order, so
// readRow meets A before B wherever their columns stand.
struct Columns {
    int question = -1;
    int answer = -1;
    int reference = -1;
    int shuffle = -1;
    std::map<int, int> alternatives;  // letter number (0 = A) -> column
};

std::string quoted(const std::string& cp437) {
    std::string out = "\"";
    for (const char c : cp437) {
        if (c == '"') {
            out += "\"\"";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            // The cast keeps code page bytes above 127 from turning negative where char is signed.
            appendUtf8(out, cp437ToUnicode(static_cast<unsigned char>(c)));
        }
    }
    return out + "\"";
}

std::string linesText(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) out += '\n';
        out += lines[n];
    }
    return out;
}

// One row at a time: a line ends a row unless a quoted cell is still open at its end. The
// first row that is not empty is the header.
class CsvLines : public LineReader {
public:
    CsvLines(ReadResult& result, bool replace) : result_(result), replace_(replace) {}

    // Follows the quotes only far enough to tell whether the row goes on in the next line;
    // malformed quotes are left for parseRows to report.
    void line(const SourceText& text) override {
        for (std::size_t k = 0; k < text.size(); ++k) {
            const char32_t ch = text[k].ch;
            if (quoted_) {
                if (ch != U'"') continue;
                if (k + 1 < text.size() && text[k + 1].ch == U'"') {
                    ++k;
                } else {
                    quoted_ = false;
                }
            } else {
                // In a,"b the comma marks a cell start and the quote opens a cell; in a"b it does
                // not, so the row ends with this line and parseRows refuses it.
                quoted_ = ch == U'"' && cellStart_;
                cellStart_ = ch == U',';
            }
        }
        pending_.insert(pending_.end(), text.begin(), text.end());
        const int number = text.empty() ? lastLine_ + 1 : text.back().line;
        lastLine_ = number;
        pending_.push_back({U'\n', number, static_cast<int>(text.size()) + 1});
        // The added line breaks count too. A quote that is never closed would otherwise gather the
        // whole rest of the file before anything is reported.
        if (pending_.size() > exchange::maxQuestionChars) {
            result_.fileError = {pending_.front().line, 0,
                                 "the row is longer than " +
                                     std::to_string(exchange::maxQuestionChars) +
                                     " characters, which no question bank has"};
            return;
        }
        if (!quoted_) takeRows();
    }

    // A quoted cell still open at the end of the input has its lines pending; parsing them gives
    // the error that it is never closed.
    void end() override { takeRows(); }

private:
    void takeRows() {
        if (pending_.empty()) return;
        Notice error;
        const std::optional<std::vector<Row>> rows = parseRows(pending_, error);
        pending_.clear();
        // The last cell of a row usually leaves this false; unless it is set again, a quote
        // opening the next row would not be seen as one.
        cellStart_ = true;
        quoted_ = false;
        if (!rows) {
            result_.fileError = error;
            return;
        }
        for (const Row& row : *rows) {
            // A failed header has already set headerCells_, so the file error is what keeps later
            // rows from being read with incomplete columns.
            if (result_.fileError || isEmptyRow(row)) continue;
            if (headerCells_ == 0) {
                readHeader(row);
            } else {
                readRow(row);
            }
        }
    }
    void readHeader(const Row& header);
    void readRow(const Row& row);

    // Held by reference: the caller's result must outlive the reader.
    ReadResult& result_;
    bool replace_;
    SourceText pending_;  // the lines of the row being read
    bool quoted_ = false;
    bool cellStart_ = true;
    int lastLine_ = 0;
    Columns columns_;
    std::size_t headerCells_ = 0;
};

void CsvLines::readHeader(const Row& header) {
    headerCells_ = header.cells.size();
    for (std::size_t k = 0; k < header.cells.size(); ++k) {
        const std::string name = upperText(utf8Of(trimmed(header.cells[k])));
        const int column = static_cast<int>(k);
        int* slot = name == "QUESTION"    ? &columns_.question
                    : name == "ANSWER"    ? &columns_.answer
                    : name == "REFERENCE" ? &columns_.reference
                    : name == "SHUFFLE"   ? &columns_.shuffle
                                          : nullptr;
        const bool letter = name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
        // Only names the program reads can clash; an unknown column may be repeated and is warned
        // about each time.
        const bool twice =
            letter ? columns_.alternatives.contains(name[0] - 'A') : slot && *slot >= 0;
        if (twice) {
            result_.fileError = {header.line, 0, "the header names the column " + name + " twice"};
            return;
        }
        if (letter) {
            columns_.alternatives[name[0] - 'A'] = column;
        } else if (slot) {
            *slot = column;
        } else if (!name.empty()) {
            result_.warnings.push_back({header.line, 0,
                                        "the column \"" + utf8Of(trimmed(header.cells[k])) +
                                            "\" is not one this program reads; ignored"});
        }
    }
    // Only A is required of the letters. A header with A and C but no B passes here, and readRow
    // then refuses the rows that fill C.
    if (columns_.question < 0 || columns_.answer < 0 || !columns_.alternatives.contains(0)) {
        result_.warnings.clear();
        result_.fileError = {header.line, 0,
                             "the header row must name the columns Question, Answer and A (and "
                             "may name Reference, Shuffle and B, C ...)"};
        return;
    }
}

void CsvLines::readRow(const Row& row) {
    // A column the header lacks and a cell missing from a short row both read as empty.
    const auto cell = [&](int column) {
        return column >= 0 && static_cast<std::size_t>(column) < row.cells.size()
                   ? trimmed(row.cells[static_cast<std::size_t>(column)])
                   : SourceText{};
    };
    const auto refuse = [&](std::string why) {
        result_.refused.push_back({row.line, 0, std::move(why)});
    };
    bool extra = false;
    // Blank cells beyond the header are let through; one with content belongs to no column and
    // refuses the row.
    for (std::size_t k = headerCells_; k < row.cells.size(); ++k)
        extra = extra || !isBlank(row.cells[k]);
    if (extra) {
        refuse("more cells than the header row names");
        return;
    }

    std::vector<SourceText> alternatives;
    int gap = -1;
    std::string refusal;
    for (const auto& [letter, column] : columns_.alternatives) {
        // Line breaks at the end of an alternative are the blank lines after it.
        SourceText t =
            static_cast<std::size_t>(column) < row.cells.size()
                ? trimmedRight(trimmedLeft(row.cells[static_cast<std::size_t>(column)]), false)
                : SourceText{};
        if (t.empty()) continue;
        // Filled alternatives must follow on from A. With A and C filled and B empty, C has letter
        // 2 while one alternative is stored, so B is named as the gap. Empty ones after the last
        // filled letter are simply dropped, and only the first gap is reported.
        if (letter != static_cast<int>(alternatives.size()) && refusal.empty()) {
            gap = static_cast<int>(alternatives.size());
            refusal = std::string("alternative ") + static_cast<char>('A' + gap) +
                      " is empty, but " + static_cast<char>('A' + letter) + " is not";
        }
        alternatives.push_back(std::move(t));
    }
    if (!refusal.empty()) {
        refuse(refusal);
        return;
    }
    const std::string answer = upperText(utf8Of(cell(columns_.answer)));
    if (answer.empty()) {
        refuse("no right answer: the Answer cell is empty");
        return;
    }
    // The size is in UTF-8 bytes, so a single letter outside ASCII is refused here as well.
    if (answer.size() != 1 || answer[0] < 'A' || answer[0] > 'Z') {
        refuse("the Answer \"" + answer + "\" is not a letter");
        return;
    }
    if (answer[0] - 'A' >= static_cast<int>(alternatives.size())) {
        refuse("no right answer: Answer " + answer + " names no alternative");
        return;
    }
    const std::string shuffle = upperText(utf8Of(cell(columns_.shuffle)));
    bool keepOrder = false;
    // The column says the opposite of keepOrder: no keeps the order, while yes, an empty cell or a
    // missing column leaves it free.
    if (shuffle == "NO" || shuffle == "N" || shuffle == "FALSE" || shuffle == "0") {
        keepOrder = true;
    } else if (!shuffle.empty() && shuffle != "YES" && shuffle != "Y" && shuffle != "TRUE" &&
               shuffle != "1") {
        refuse("Shuffle must be yes or no, not \"" + utf8Of(cell(columns_.shuffle)) + "\"");
        return;
    }

    // One converter takes all texts of the row, so its refusal is looked at once, after the last
    // of them and before the question is stored.
    CodePageConverter convert(replace_);
    ImportedQuestion q;
    q.line = row.line;
    // An empty stem passes here; layOutQuestion is what refuses it.
    q.stem = convert(cell(columns_.question));
    for (const SourceText& t : alternatives) q.alternatives.push_back(convert(t));
    q.answer = answer[0] - 'A';
    const SourceText reference = cell(columns_.reference);
    if (!reference.empty()) q.reference = convert(reference);
    q.keepOrder = keepOrder;
    if (convert.refusal()) {
        result_.refused.push_back(*convert.refusal());
        return;
    }
    result_.questions.push_back(std::move(q));
}

}  // namespace

std::unique_ptr<LineReader> csvReader(ReadResult& result, bool replace) {
    return std::make_unique<CsvLines>(result, replace);
}

// Starts with the UTF-8 byte order mark. For 3 alternatives the names end in A,B,C; with 0 there
// is no A column, and readHeader would refuse the file.
std::string csvHeader(std::size_t alternatives) {
    std::string out =
        "\xEF\xBB\xBF"
        "Question,Answer,Reference,Shuffle";
    for (std::size_t k = 0; k < alternatives; ++k) {
        out += ',';
        out += static_cast<char>('A' + k);
    }
    return out + "\r\n";
}

// The count must be the header's and at least that of the longest question, as alternatives beyond
// it are not written; shorter questions are filled up with empty cells.
std::string csvRow(const BankQuestion& q, std::size_t alternatives) {
    std::string out = quoted(linesText(q.stem)) + ',';
    // A question that could not be read has no alternatives, so its answer index means nothing and
    // the cell stays empty.
    if (!q.alternatives.empty()) out += static_cast<char>('A' + q.answer);
    // An empty cell reads back as "None Listed.", as a GIFT question without a title does.
    out += ',' + (namesReference(q) ? quoted(q.reference) : std::string()) + ',' +
           (q.keepOrder ? "no" : "yes");
    for (std::size_t k = 0; k < alternatives; ++k) {
        out += ',';
        if (k < q.alternatives.size()) out += quoted(linesText(q.alternatives[k]));
    }
    return out + "\r\n";
}

}  // namespace sk
