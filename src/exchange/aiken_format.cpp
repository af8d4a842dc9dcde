#include "exchange/aiken_format.h"

#include "console/cp437.h"

namespace sk {

namespace {

bool isLetter(char32_t ch) {
    return ch >= U'A' && ch <= U'Z';
}

// "B. text", "B) text" or "B)text": the letter and the text, else nothing. After a full stop
// the blank is needed, so that a line of the question such as "U.S. states" stays one.
std::optional<std::pair<char32_t, SourceText>> alternativeOf(const SourceText& line) {
    if (line.size() < 3 || !isLetter(line[0].ch) || (line[1].ch != U'.' && line[1].ch != U')'))
        return std::nullopt;
    const bool blank = line[2].ch == U' ' || line[2].ch == U'\t';
    if (!blank && line[1].ch == U'.') return std::nullopt;
    return std::pair{line[0].ch, trimmed(SourceText(line.begin() + 2, line.end()))};
}

// "ANSWER: B" (either case, blanks allowed around the letter): the letter, in capitals, or 0
// when the line is an answer line without a single letter; nothing when it is no answer line.
std::optional<char32_t> answerOf(const SourceText& line) {
    const std::string text = upperText(utf8Of(line));
    if (!text.starts_with("ANSWER")) return std::nullopt;
    std::size_t k = 6;
    while (k < text.size() && text[k] == ' ') ++k;
    if (k >= text.size() || text[k] != ':') return std::nullopt;
    ++k;
    while (k < text.size() && text[k] == ' ') ++k;
    std::size_t end = text.size();
    while (end > k && text[end - 1] == ' ') --end;
    if (end != k + 1 || text[k] < 'A' || text[k] > 'Z') return U'\0';
    return static_cast<char32_t>(text[k]);
}

struct Pending {
    int line = 0;
    SourceText stem;
    std::vector<std::pair<char32_t, SourceText>> alternatives;
    bool refused = false;  // the rest of the question is passed over
    std::size_t held = 0;  // characters of its lines
};

class AikenReader : public LineReader {
public:
    AikenReader(ReadResult& result, bool replace) : result_(result), replace_(replace) {}

    void line(const SourceText& raw) override;
    void end() override;

private:
    void refuse(int line, std::string why) {
        result_.refused.push_back({line, 0, std::move(why)});
        q_.refused = true;
    }
    void finish(int answerLine, char32_t letter);

    ReadResult& result_;
    bool replace_;
    Pending q_;
    bool open_ = false;
};

void AikenReader::line(const SourceText& raw) {
    const SourceText text = trimmed(raw);
    if (text.empty()) {
        end();
        return;
    }
    const int number = text.front().line;
    if (!open_) {
        q_ = {};
        q_.line = number;
        open_ = true;
    }
    if (q_.refused) return;
    q_.held += text.size();
    if (q_.held > exchange::maxQuestionChars) {
        result_.fileError = {q_.line, 0,
                             "the question is longer than " +
                                 std::to_string(exchange::maxQuestionChars) +
                                 " characters, which no question bank has"};
        q_.refused = true;
        return;
    }
    // A question starts with its text, whatever that looks like: a question that begins
    // "A. " or "Answer: B" is written so by the export, and must read back.
    if (q_.stem.empty()) {
        q_.stem = text;
        return;
    }
    if (const std::optional<char32_t> letter = answerOf(text)) {
        if (*letter == U'\0') {
            refuse(number, "ANSWER: must be followed by one letter");
        } else {
            finish(number, *letter);
        }
        open_ = false;
        return;
    }
    if (auto alternative = alternativeOf(text)) {
        q_.alternatives.push_back(std::move(*alternative));
        return;
    }
    if (!q_.alternatives.empty()) {
        refuse(number, "neither an alternative (\"A. text\") nor the ANSWER: line");
        return;
    }
    // The lines of the question are one text, as the other readers take a line break of
    // the file.
    q_.stem.push_back({U' ', number, 0});
    q_.stem.insert(q_.stem.end(), text.begin(), text.end());
}

void AikenReader::end() {
    if (open_ && !q_.refused) refuse(q_.line, "no right answer: the question has no ANSWER: line");
    open_ = false;
}

void AikenReader::finish(int answerLine, char32_t letter) {
    if (q_.alternatives.empty()) {
        refuse(q_.line, "no alternatives before the ANSWER: line");
        return;
    }
    if (q_.alternatives.size() < 2) {
        refuse(q_.line, "one alternative; a question needs at least two");
        return;
    }
    CodePageConverter convert(replace_);
    ImportedQuestion q;
    q.line = q_.line;
    q.stem = convert(q_.stem);
    q.answer = -1;
    for (const auto& [name, text] : q_.alternatives) {
        if (name == letter) {
            if (q.answer >= 0) {
                refuse(answerLine, "two alternatives are lettered " + utf8Of(SourceText{{letter}}));
                return;
            }
            q.answer = static_cast<int>(q.alternatives.size());
        }
        q.alternatives.push_back(convert(text));
    }
    if (convert.refusal()) {
        result_.refused.push_back(*convert.refusal());
        q_.refused = true;
        return;
    }
    if (q.answer < 0) {
        refuse(answerLine, "no right answer: ANSWER: " + utf8Of(SourceText{{letter}}) +
                               " names no alternative");
        return;
    }
    result_.questions.push_back(std::move(q));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (!out.empty()) out += ' ';
        out += line.substr(first);
    }
    return cp437ToUtf8(out);
}

}  // namespace

std::unique_ptr<LineReader> aikenReader(ReadResult& result, bool replace) {
    return std::make_unique<AikenReader>(result, replace);
}

bool aikenLoses(const BankQuestion& q) {
    bool loses = q.keepOrder || q.stem.size() > 1 || namesReference(q);
    for (const std::vector<std::string>& lines : q.alternatives) loses = loses || lines.size() > 1;
    return loses;
}

std::string aikenQuestion(const BankQuestion& q) {
    std::string out = joined(q.stem) + '\n';
    for (std::size_t k = 0; k < q.alternatives.size(); ++k) {
        out += static_cast<char>('A' + k);
        out += ". " + joined(q.alternatives[k]) + '\n';
    }
    if (!q.alternatives.empty()) {
        out += "ANSWER: ";
        out += static_cast<char>('A' + q.answer);
        out += '\n';
    }
    return out;
}

std::string aikenLossWarning(int losing) {
    return "Aiken has no place for references, keep-order marks or line breaks; " +
           std::to_string(losing) + " of the questions lose some of them";
}

}  // namespace sk
