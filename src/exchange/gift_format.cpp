#include "exchange/gift_format.h"

#include <algorithm>
#include <cstdlib>

#include "console/cp437.h"

namespace sk {

namespace {

constexpr std::u32string_view gapMark = U"_____";
constexpr std::string_view keepOrderComment = "keep order";
constexpr std::u32string_view giftSpecials = U"~=#{}:\\";

bool plain(const SourceChar& c, char32_t ch) {
    return !c.escaped && c.ch == ch;
}

bool startsWith(SourceSpan text, std::size_t at, std::u32string_view what) {
    if (at + what.size() > text.size()) return false;
    for (std::size_t k = 0; k < what.size(); ++k) {
        if (!plain(text[at + k], what[k])) return false;
    }
    return true;
}

// Index of the first plain ch at or after from, or npos.
std::size_t findPlain(SourceSpan text, char32_t ch, std::size_t from = 0) {
    for (std::size_t k = from; k < text.size(); ++k) {
        if (plain(text[k], ch)) return k;
    }
    return std::string::npos;
}

std::size_t findPlain(SourceSpan text, std::u32string_view what, std::size_t from) {
    for (std::size_t k = from; k < text.size(); ++k) {
        if (startsWith(text, k, what)) return k;
    }
    return std::string::npos;
}

SourceSpan slice(SourceSpan text, std::size_t from, std::size_t to = std::string::npos) {
    to = std::min(to, text.size());
    if (from >= to) return {};
    return text.subspan(from, to - from);
}

std::string upperUtf8(SourceSpan text) {
    return upperText(utf8Of(text));
}

// The backslash escapes: \~ \= \# \{ \} \: \\ stand for the character itself, \n for a line
// break. Any other backslash is an ordinary character. An escape never reaches past the end
// of a line, so the lines of a question can be read one by one.
void appendUnescaped(SourceSpan text, SourceText& out) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const SourceChar& c = text[k];
        if (c.ch == U'\\' && k + 1 < text.size()) {
            const char32_t next = text[k + 1].ch;
            if (giftSpecials.find(next) != std::u32string_view::npos || next == U'n') {
                out.push_back({next == U'n' ? U'\n' : next, c.line, c.column, true});
                ++k;
                continue;
            }
        }
        out.push_back(c);
    }
}

constexpr std::u32string_view formatMarkers[] = {U"[html]", U"[moodle]", U"[plain]", U"[markdown]"};

// A format marker such as [html] or [markdown] at the start of a text; it is dropped.
SourceSpan withoutFormatMarker(SourceSpan text) {
    text = trimmedLeftSpan(text);
    for (const std::u32string_view marker : formatMarkers) {
        if (startsWith(text, 0, marker)) return slice(text, marker.size());
    }
    return text;
}

// The length of a weight such as %50% or %-33.3% before an answer's text, or 0.
std::size_t weightLength(SourceSpan text) {
    if (text.empty() || !plain(text.front(), U'%')) return 0;
    for (std::size_t k = 1; k < text.size(); ++k) {
        const char32_t ch = text[k].ch;
        if (ch == U'%') return k > 1 ? k + 1 : 0;
        if (!(ch >= U'0' && ch <= U'9') && ch != U'.' && ch != U'-') return 0;
    }
    return 0;
}

bool startsWithWeight(std::string_view text) {
    if (!text.starts_with('%')) return false;
    const std::size_t close = text.find('%', 1);
    return close != std::string_view::npos && close > 1 &&
           text.substr(1, close - 1).find_first_not_of("0123456789.-") == std::string_view::npos;
}

// What a weight says of its answer: %100% before a right one and %0% before a wrong one say
// what = and ~ say already; any other is a share of the marks.
bool weightAgrees(SourceSpan weight, bool right) {
    const std::string number = utf8Of(slice(weight, 1, weight.size() - 1));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    return end != number.c_str() && *end == '\0' && value == (right ? 100.0 : 0.0);
}

struct Answer {
    bool right = false;
    SourceSpan text;
    bool weighted = false;
};

// A question's lines as one text, its escapes read. A line break of the file is only where
// the writer's editor wrapped the text: it and the blanks around it become one blank. A break
// the text insists on is written \n; the line break after it is dropped and the next line
// keeps its leading blanks.
struct Block {
    SourceText text;
    std::size_t fileChars = 0;  // of its lines as the file has them, and the breaks between
    int firstLine = 0;
    SourceChar lineBreak;  // where the last line ends
    bool keepOrder = false;

    void append(const SourceText& line);
    void clear() {
        text.clear();
        fileChars = 0;
        keepOrder = false;
    }
};

void Block::append(const SourceText& line) {
    std::size_t first = 0;
    if (fileChars == 0) {
        firstLine = line.front().line;
    } else {
        ++fileChars;
        while (!text.empty() && isSpace(text.back(), false)) text.pop_back();
        if (text.empty() || !text.back().escaped || text.back().ch != U'\n') {
            while (first < line.size() && isSpace(line[first], false)) ++first;
            text.push_back({U' ', lineBreak.line, lineBreak.column});
        }
    }
    fileChars += line.size();
    lineBreak = {U'\n', line.back().line, line.back().column + 1};
    const SourceSpan rest = SourceSpan(line).subspan(first);
    if (std::any_of(rest.begin(), rest.end(), [](const SourceChar& c) { return c.ch == U'\\'; }))
        appendUnescaped(rest, text);
    else
        text.insert(text.end(), rest.begin(), rest.end());
}

class GiftReader {
public:
    GiftReader(ReadResult& result, bool replace) : result_(result), replace_(replace) {}

    void read(const Block& block);

private:
    // Why a question is not taken: refused (the file is wrong) or skipped (a kind of question
    // with no multiple-choice form), and where.
    struct SetAside {
        bool refused = true;
        int line = 0;
        std::string why;
    };
    using Step = std::optional<SetAside>;
    static SetAside refuse(int line, std::string why) { return {true, line, std::move(why)}; }
    static SetAside skip(int line, std::string why) { return {false, line, std::move(why)}; }

    Step readQuestion(const Block& block);
    Step splitAnswerBlock(SourceSpan text, int line, SourceSpan& stem, SourceSpan& answers);
    Step splitAnswers(SourceSpan answers);
    Step readAnswerMarks(int line);
    Step collectAlternatives(int line, int& right);
    void add(int line, SourceSpan stem, const std::vector<SourceSpan>& alternatives, int answer,
             const std::optional<SourceSpan>& title, bool keepOrder);

    ReadResult& result_;
    bool replace_;
    // The room of one question's parts, kept for the next; the title and the answers are
    // runs of the block's text, the stem too unless it has a gap.
    SourceText stem_;
    std::vector<Answer> list_;
    std::vector<SourceSpan> alternatives_;
};

void GiftReader::add(int line, SourceSpan stem, const std::vector<SourceSpan>& alternatives,
                     int answer, const std::optional<SourceSpan>& title, bool keepOrder) {
    CodePageConverter convert(replace_);
    ImportedQuestion q;
    q.line = line;
    q.stem = convert(stem);
    q.alternatives.reserve(alternatives.size());
    for (const SourceSpan alternative : alternatives)
        q.alternatives.push_back(convert(alternative));
    q.answer = answer;
    if (title) q.reference = convert(*title);
    q.keepOrder = keepOrder;
    if (convert.refusal()) {
        result_.refused.push_back(*convert.refusal());
        return;
    }
    result_.questions.push_back(std::move(q));
}

void GiftReader::read(const Block& block) {
    if (Step setAside = readQuestion(block))
        (setAside->refused ? result_.refused : result_.skipped)
            .push_back({setAside->line, 0, std::move(setAside->why)});
}

GiftReader::Step GiftReader::readQuestion(const Block& block) {
    SourceSpan text = trimmedSpan(block.text);
    if (text.empty()) return std::nullopt;
    const int line = text.front().line;

    std::optional<SourceSpan> title;
    if (startsWith(text, 0, U"::")) {
        const std::size_t close = findPlain(text, U"::", 2);
        if (close == std::string::npos)
            return refuse(line, "the title after :: is never closed with ::");
        title = trimmedSpan(slice(text, 2, close));
        text = slice(text, close + 2);
    }
    text = withoutFormatMarker(text);

    SourceSpan stem, answers;
    if (Step setAside = splitAnswerBlock(text, line, stem, answers)) return setAside;
    if (answers.empty()) return skip(line, "an essay question has no multiple-choice form here");
    if (plain(answers.front(), U'#'))
        return skip(line, "a numerical question has no multiple-choice form here");
    const SourceSpan truthWord = trimmedRightSpan(slice(answers, 0, findPlain(answers, U'#')));
    // Only a word as short as TRUE or FALSE can be one.
    const std::string truth = truthWord.size() <= 5 ? upperUtf8(truthWord) : "";
    if (truth == "T" || truth == "TRUE" || truth == "F" || truth == "FALSE") {
        const auto word = [&](std::u32string_view w) {
            SourceText t;
            for (const char32_t ch : w)
                t.push_back({ch, answers.front().line, answers.front().column});
            return t;
        };
        const SourceText yes = word(U"True");
        const SourceText no = word(U"False");
        alternatives_.assign({yes, no});
        add(line, stem, alternatives_, truth[0] == 'T' ? 0 : 1, title, block.keepOrder);
        return std::nullopt;
    }
    if (findPlain(answers, U'=') == std::string::npos &&
        findPlain(answers, U'~') == std::string::npos) {
        // One answer with no mark before it is the right text to type in.
        return skip(line, "a short-answer question has no multiple-choice form here");
    }
    int right = 0;
    if (Step setAside = splitAnswers(answers)) return setAside;
    if (Step setAside = readAnswerMarks(line)) return setAside;
    if (Step setAside = collectAlternatives(line, right)) return setAside;
    add(line, stem, alternatives_, right, title, block.keepOrder);
    return std::nullopt;
}

// The question's text before, inside and after its one { } block; a missing word's stem shows
// a gap where the answers stood.
GiftReader::Step GiftReader::splitAnswerBlock(SourceSpan text, int line, SourceSpan& stem,
                                              SourceSpan& answers) {
    const std::size_t open = findPlain(text, U'{');
    if (open == std::string::npos)
        return skip(line, "a description without answers has no multiple-choice form here");
    const std::size_t close = findPlain(text, U'}', open + 1);
    if (close == std::string::npos)
        return refuse(text[open].line, "the answers after { are never closed with }");
    const SourceSpan before = trimmedRightSpan(slice(text, 0, open));
    const SourceSpan after = trimmedRightSpan(slice(text, close + 1));
    if (const std::size_t again = findPlain(after, U'{'); again != std::string::npos)
        return refuse(after[again].line,
                      "a second answer block; questions are separated by a blank line");
    stem = before;
    if (!isBlank(after)) {
        // A missing word: the answers stood inside the sentence, which now shows a gap.
        stem_.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(open));
        for (const char32_t ch : gapMark) stem_.push_back({ch, text[open].line, text[open].column});
        stem_.insert(stem_.end(), after.begin(), after.end());
        stem = stem_;
    }
    answers = trimmedSpan(slice(text, open + 1, close));
    return std::nullopt;
}

// The answers of the block, each from its = or ~ to the next, into list_.
GiftReader::Step GiftReader::splitAnswers(SourceSpan answers) {
    std::vector<Answer>& list = list_;
    list.clear();
    std::size_t from = 0;  // where the text of the last answer found starts
    const auto endAnswer = [&](std::size_t to) {
        if (!list.empty()) list.back().text = slice(answers, from, to);
    };
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const SourceChar& c = answers[k];
        if (plain(c, U'=') || plain(c, U'~')) {
            endAnswer(k);
            list.push_back({plain(c, U'='), {}, false});
            from = k + 1;
        } else if (list.empty()) {
            if (c.ch != U' ' && c.ch != U'\t' && c.ch != U'\n')
                return refuse(c.line,
                              "text before the first answer; each answer starts with = or ~");
        }
    }
    endAnswer(answers.size());
    return std::nullopt;
}

// Each answer's weight and feedback taken off its text; a kind of question the marks show
// (matching, weighted, short answer, several right) is skipped.
GiftReader::Step GiftReader::readAnswerMarks(int line) {
    bool anyWrong = false;
    bool matching = false;
    int rights = 0;
    for (Answer& answer : list_) {
        SourceSpan t = trimmedLeftSpan(answer.text);
        // Only the first weight is one; an answer whose text starts like a weight is written
        // behind a weight that agrees with its = or ~.
        if (const std::size_t weight = weightLength(t); weight > 0) {
            answer.weighted = !weightAgrees(slice(t, 0, weight), answer.right);
            t = slice(t, weight);
        }
        t = slice(t, 0, findPlain(t, U'#'));  // feedback
        if (findPlain(t, U"->", 0) != std::string::npos) matching = true;
        answer.text = trimmedSpan(withoutFormatMarker(t));
        anyWrong = anyWrong || !answer.right;
        if (answer.right) ++rights;
    }
    // Pairs are given with = answers only; "->" among ~ answers is just text.
    if (matching && !anyWrong)
        return skip(line, "a matching question has no multiple-choice form here");
    if (std::any_of(list_.begin(), list_.end(), [](const Answer& a) { return a.weighted; }))
        return skip(line, "weighted answers (%...%) have no multiple-choice form here");
    if (!anyWrong) return skip(line, "a short-answer question has no multiple-choice form here");
    if (rights == 0) return refuse(line, "no right answer: no answer starts with =");
    if (rights > 1) return skip(line, "several right answers have no multiple-choice form here");
    return std::nullopt;
}

// The answers' texts as the alternatives, into alternatives_, and which one is right.
GiftReader::Step GiftReader::collectAlternatives(int line, int& right) {
    std::vector<SourceSpan>& alternatives = alternatives_;
    alternatives.clear();
    for (const Answer& answer : list_) {
        if (answer.text.empty()) return refuse(line, "an empty answer");
        if (answer.right) right = static_cast<int>(alternatives.size());
        alternatives.push_back(answer.text);
    }
    return std::nullopt;
}

// Where a line's text starts after its blanks and tabs.
std::size_t textStart(const SourceText& line) {
    return line.size() - trimmedLeftSpan(line, false).size();
}

bool isComment(const SourceText& line) {
    const std::size_t k = textStart(line);
    return k + 1 < line.size() && line[k].ch == U'/' && line[k + 1].ch == U'/';
}

bool isKeepOrderComment(const SourceText& line) {
    return upperText(utf8Of(trimmedSpan(slice(trimmedLeftSpan(line), 2)))) ==
           upperText(keepOrderComment);
}

bool isCategory(const SourceText& line) {
    constexpr std::u32string_view category = U"$CATEGORY:";
    const std::size_t k = textStart(line);
    if (k + category.size() > line.size()) return false;
    for (std::size_t n = 0; n < category.size(); ++n) {
        const char32_t ch = line[k + n].ch;
        if ((ch >= U'a' && ch <= U'z' ? ch - 32 : ch) != category[n]) return false;
    }
    return true;
}

bool startsLikeComment(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string_view::npos && text.substr(first).starts_with("//");
}

bool startsWithMarker(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    for (const std::u32string_view marker : formatMarkers) {
        const std::string ascii(marker.begin(), marker.end());  // the markers are ASCII
        if (text.substr(first).starts_with(ascii)) return true;
    }
    return false;
}

// Escapes the characters GIFT gives a meaning to.
std::string giftText(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size() + cp437.size() / 8);
    for (const char c : cp437) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 128 &&
            giftSpecials.find(static_cast<char32_t>(code)) != std::u32string_view::npos)
            out += '\\';
        // The printable ASCII characters stand for themselves.
        if (code >= 32 && code < 127) {
            out += c;
        } else {
            appendUtf8(out, cp437ToUnicode(code));
        }
    }
    return out;
}

// Questions are blocks of lines between blank lines; comment and category lines are passed
// over wherever they stand.
class GiftLines : public LineReader {
public:
    GiftLines(ReadResult& result, bool replace) : result_(result), reader_(result, replace) {}

    void line(const SourceText& text) override {
        if (isComment(text)) {
            if (isKeepOrderComment(text)) block_.keepOrder = true;
        } else if (isBlank(text)) {
            end();
        } else if (!isCategory(text)) {
            if (block_.fileChars + text.size() > exchange::maxQuestionChars) {
                const int first = block_.fileChars == 0 ? text.front().line : block_.firstLine;
                result_.fileError = {first, 0,
                                     "the question is longer than " +
                                         std::to_string(exchange::maxQuestionChars) +
                                         " characters, which no question bank has; questions "
                                         "are separated by a blank line"};
                return;
            }
            block_.append(text);
        }
    }

    void end() override {
        if (block_.fileChars > 0) reader_.read(block_);
        block_.clear();
    }

private:
    ReadResult& result_;
    GiftReader reader_;
    Block block_;
};

}  // namespace

std::unique_ptr<LineReader> giftReader(ReadResult& result, bool replace) {
    return std::make_unique<GiftLines>(result, replace);
}

std::string giftHeader(std::string_view subjectName, std::size_t count) {
    // The category line is read as it stands, without escapes.
    return "// " + cp437ToUtf8(subjectName) + ": " + std::to_string(count) +
           " questions from Scholarkeep PLUS\n$CATEGORY: " + cp437ToUtf8(subjectName) + "\n";
}

std::string giftQuestion(const BankQuestion& q) {
    // Paragraphs one a line, each after the first behind a \n; one that would read as a
    // comment line, and an empty one (a blank line would end the question), stays on the
    // line of the \n instead.
    const auto paragraphs = [](const std::vector<std::string>& text) {
        std::string joined;
        for (std::size_t k = 0; k < text.size(); ++k) {
            const std::string paragraph = giftText(text[k]);
            if (k > 0)
                joined += paragraph.empty() || startsLikeComment(paragraph) ? "\\n" : "\\n\n";
            joined += paragraph;
        }
        return joined;
    };
    std::string out = "\n";
    if (q.keepOrder) out += "// " + std::string(keepOrderComment) + "\n";
    if (namesReference(q)) out += "::" + giftText(q.reference) + "::";
    // A marker first keeps a question that starts like a comment or a marker as it is.
    const std::string stem = paragraphs(q.stem);
    if (startsLikeComment(stem) || startsWithMarker(stem)) out += "[plain]";
    out += stem;
    if (q.alternatives.empty()) return out + '\n';
    out += " {\n";
    for (std::size_t k = 0; k < q.alternatives.size(); ++k) {
        const bool right = static_cast<int>(k) == q.answer;
        const std::string text = paragraphs(q.alternatives[k]);
        out += right ? "\t=" : "\t~";
        // A weight that says what the mark says keeps a text that starts like one, and a
        // marker one that starts like a marker.
        if (startsWithWeight(text)) out += right ? "%100%" : "%0%";
        if (startsWithMarker(text)) out += "[plain]";
        out += text + '\n';
    }
    return out + "}\n";
}

}  // namespace sk
