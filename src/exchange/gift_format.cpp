#include "exchange/gift_format.h"

#include <algorithm>

#include "console/cp437.h"

namespace sk {

namespace {

constexpr std::u32string_view gapMark = U"_____";
constexpr std::string_view keepOrderComment = "keep order";
constexpr std::u32string_view giftSpecials = U"~=#{}:\\";

bool plain(const SourceChar& c, char32_t ch) {
    return !c.escaped && c.ch == ch;
}

bool startsWith(const SourceText& text, std::size_t at, std::u32string_view what) {
    if (at + what.size() > text.size()) return false;
    for (std::size_t k = 0; k < what.size(); ++k) {
        if (!plain(text[at + k], what[k])) return false;
    }
    return true;
}

// Index of the first plain ch at or after from, or npos.
std::size_t findPlain(const SourceText& text, char32_t ch, std::size_t from = 0) {
    for (std::size_t k = from; k < text.size(); ++k) {
        if (plain(text[k], ch)) return k;
    }
    return std::string::npos;
}

std::size_t findPlain(const SourceText& text, std::u32string_view what, std::size_t from) {
    for (std::size_t k = from; k < text.size(); ++k) {
        if (startsWith(text, k, what)) return k;
    }
    return std::string::npos;
}

SourceText slice(const SourceText& text, std::size_t from, std::size_t to = std::string::npos) {
    to = std::min(to, text.size());
    if (from >= to) return {};
    return SourceText(text.begin() + static_cast<std::ptrdiff_t>(from),
                      text.begin() + static_cast<std::ptrdiff_t>(to));
}

std::string upperUtf8(const SourceText& text) {
    return upperText(utf8Of(text));
}

// The backslash escapes: \~ \= \# \{ \} \: \\ stand for the character itself, \n for a line
// break. Any other backslash is an ordinary character.
SourceText unescaped(const SourceText& text) {
    SourceText out;
    out.reserve(text.size());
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
    return out;
}

// A line break of the file is only where the writer's editor wrapped the text: it and the
// blanks around it become one blank. A break the text insists on is written \n; the line
// break after it is dropped and the next line keeps its leading blanks.
SourceText softened(const SourceText& text) {
    SourceText out;
    out.reserve(text.size());
    const auto isGap = [](const SourceChar& c) {
        return !c.escaped && (c.ch == U' ' || c.ch == U'\t');
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        const SourceChar& c = text[k];
        if (c.escaped || c.ch != U'\n') {
            out.push_back(c);
            continue;
        }
        while (!out.empty() && isGap(out.back())) out.pop_back();
        if (!out.empty() && out.back().escaped && out.back().ch == U'\n') continue;
        while (k + 1 < text.size() && isGap(text[k + 1])) ++k;
        out.push_back({U' ', c.line, c.column});
    }
    return out;
}

// A format marker such as [html] or [markdown] at the start of a text; it is dropped.
SourceText withoutFormatMarker(const SourceText& text) {
    static constexpr std::u32string_view markers[] = {U"[html]", U"[moodle]", U"[plain]",
                                                      U"[markdown]"};
    const SourceText trimmedText = trimmedLeft(text);
    for (const std::u32string_view marker : markers) {
        if (startsWith(trimmedText, 0, marker)) return slice(trimmedText, marker.size());
    }
    return trimmedText;
}

// A weight such as %50% or %-33.3% before an answer's text.
bool isWeight(const SourceText& text) {
    if (text.empty() || !plain(text.front(), U'%')) return false;
    for (std::size_t k = 1; k < text.size(); ++k) {
        const char32_t ch = text[k].ch;
        if (ch == U'%') return k > 1;
        if (!(ch >= U'0' && ch <= U'9') && ch != U'.' && ch != U'-') return false;
    }
    return false;
}

struct Answer {
    bool right = false;
    SourceText text;
    bool weighted = false;
};

struct Block {
    std::vector<SourceText> lines;
    bool keepOrder = false;
};

class GiftReader {
public:
    GiftReader(ReadResult& result, bool replace) : result_(result), replace_(replace) {}

    void read(const Block& block);

private:
    void refuse(int line, std::string why) { result_.refused.push_back({line, 0, std::move(why)}); }
    void skip(int line, std::string why) { result_.skipped.push_back({line, 0, std::move(why)}); }
    void add(int line, const SourceText& stem, const std::vector<SourceText>& alternatives,
             int answer, const std::optional<SourceText>& title, bool keepOrder);

    ReadResult& result_;
    bool replace_;
};

void GiftReader::add(int line, const SourceText& stem, const std::vector<SourceText>& alternatives,
                     int answer, const std::optional<SourceText>& title, bool keepOrder) {
    CodePageConverter convert(replace_);
    ImportedQuestion q;
    q.line = line;
    q.stem = convert(stem);
    for (const SourceText& alternative : alternatives)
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
    // One text for the whole question, its lines joined again.
    SourceText raw;
    for (const SourceText& line : block.lines) {
        if (!raw.empty()) raw.push_back({U'\n', raw.back().line, raw.back().column + 1});
        raw.insert(raw.end(), line.begin(), line.end());
    }
    SourceText text = trimmed(softened(unescaped(raw)));
    if (text.empty()) return;
    const int line = text.front().line;

    std::optional<SourceText> title;
    if (startsWith(text, 0, U"::")) {
        const std::size_t close = findPlain(text, U"::", 2);
        if (close == std::string::npos) {
            refuse(line, "the title after :: is never closed with ::");
            return;
        }
        title = trimmed(slice(text, 2, close));
        text = slice(text, close + 2);
    }
    text = withoutFormatMarker(text);

    const std::size_t open = findPlain(text, U'{');
    if (open == std::string::npos) {
        skip(line, "a description without answers has no multiple-choice form here");
        return;
    }
    const std::size_t close = findPlain(text, U'}', open + 1);
    if (close == std::string::npos) {
        refuse(text[open].line, "the answers after { are never closed with }");
        return;
    }
    const SourceText before = trimmedRight(slice(text, 0, open));
    const SourceText after = trimmedRight(slice(text, close + 1));
    if (const std::size_t again = findPlain(after, U'{'); again != std::string::npos) {
        refuse(after[again].line, "a second answer block; questions are separated by a blank line");
        return;
    }
    SourceText stem = before;
    if (!isBlank(after)) {
        // A missing word: the answers stood inside the sentence, which now shows a gap.
        stem = slice(text, 0, open);
        for (const char32_t ch : gapMark) stem.push_back({ch, text[open].line, text[open].column});
        stem.insert(stem.end(), after.begin(), after.end());
    }
    const SourceText answers = trimmed(slice(text, open + 1, close));

    if (answers.empty()) {
        skip(line, "an essay question has no multiple-choice form here");
        return;
    }
    if (plain(answers.front(), U'#')) {
        skip(line, "a numerical question has no multiple-choice form here");
        return;
    }
    const std::string truth = upperUtf8(trimmed(slice(answers, 0, findPlain(answers, U'#'))));
    if (truth == "T" || truth == "TRUE" || truth == "F" || truth == "FALSE") {
        const auto word = [&](std::u32string_view w) {
            SourceText t;
            for (const char32_t ch : w)
                t.push_back({ch, answers.front().line, answers.front().column});
            return t;
        };
        add(line, stem, {word(U"True"), word(U"False")}, truth[0] == 'T' ? 0 : 1, title,
            block.keepOrder);
        return;
    }

    std::vector<Answer> list;
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const SourceChar& c = answers[k];
        if (plain(c, U'=') || plain(c, U'~')) {
            list.push_back({plain(c, U'='), {}, false});
        } else if (list.empty()) {
            if (c.ch != U' ' && c.ch != U'\t' && c.ch != U'\n') {
                refuse(c.line, "text before the first answer; each answer starts with = or ~");
                return;
            }
        } else {
            list.back().text.push_back(c);
        }
    }
    bool anyWrong = false;
    bool matching = false;
    int rights = 0;
    for (Answer& answer : list) {
        SourceText t = trimmedLeft(answer.text);
        answer.weighted = isWeight(t);
        t = slice(t, 0, findPlain(t, U'#'));  // feedback
        if (findPlain(t, U"->", 0) != std::string::npos) matching = true;
        answer.text = trimmed(withoutFormatMarker(t));
        anyWrong = anyWrong || !answer.right;
        if (answer.right) ++rights;
    }
    // Pairs are given with = answers only; "->" among ~ answers is just text.
    if (matching && !anyWrong) {
        skip(line, "a matching question has no multiple-choice form here");
        return;
    }
    if (std::any_of(list.begin(), list.end(), [](const Answer& a) { return a.weighted; })) {
        skip(line, "weighted answers (%...%) have no multiple-choice form here");
        return;
    }
    if (!anyWrong) {
        skip(line, "a short-answer question has no multiple-choice form here");
        return;
    }
    if (rights == 0) {
        refuse(line, "no right answer: no answer starts with =");
        return;
    }
    if (rights > 1) {
        skip(line, "several right answers have no multiple-choice form here");
        return;
    }
    std::vector<SourceText> alternatives;
    int right = 0;
    for (const Answer& answer : list) {
        if (answer.text.empty()) {
            refuse(line, "an empty answer");
            return;
        }
        if (answer.right) right = static_cast<int>(alternatives.size());
        alternatives.push_back(answer.text);
    }
    add(line, stem, alternatives, right, title, block.keepOrder);
}

bool isComment(const SourceText& line) {
    const SourceText t = trimmedLeft(line);
    return t.size() >= 2 && t[0].ch == U'/' && t[1].ch == U'/';
}

bool isKeepOrderComment(const SourceText& line) {
    return upperText(utf8Of(trimmed(slice(trimmedLeft(line), 2)))) == upperText(keepOrderComment);
}

bool isCategory(const SourceText& line) {
    return upperUtf8(trimmedLeft(line)).starts_with("$CATEGORY:");
}

// Escapes the characters GIFT gives a meaning to.
std::string giftText(std::string_view cp437) {
    std::string out;
    for (const char c : cp437) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 128 &&
            giftSpecials.find(static_cast<char32_t>(code)) != std::u32string_view::npos)
            out += '\\';
        appendUtf8(out, cp437ToUnicode(code));
    }
    return out;
}

}  // namespace

ReadResult readGift(const SourceText& text, bool replace) {
    ReadResult result;
    GiftReader reader(result, replace);
    Block block;
    const auto finish = [&] {
        if (!block.lines.empty()) reader.read(block);
        block = {};
    };
    for (const SourceText& line : splitLines(text)) {
        if (isComment(line)) {
            if (isKeepOrderComment(line)) block.keepOrder = true;
        } else if (isBlank(line)) {
            finish();
        } else if (!isCategory(line)) {
            block.lines.push_back(line);
        }
    }
    finish();
    return result;
}

std::string writeGift(const std::vector<BankQuestion>& questions, std::string_view subjectName,
                      std::vector<Notice>& warnings) {
    (void)warnings;
    // The category line is read as it stands, without escapes.
    std::string out = "// " + cp437ToUtf8(subjectName) + ": " + std::to_string(questions.size()) +
                      " questions from Scholarkeep PLUS\n$CATEGORY: " + cp437ToUtf8(subjectName) +
                      "\n";

    // Paragraphs one a line, each after the first behind a \n.
    const auto paragraphs = [](const std::vector<std::string>& text) {
        std::string joined;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (k > 0) joined += "\\n\n";
            joined += giftText(text[k]);
        }
        return joined;
    };
    for (const BankQuestion& q : questions) {
        out += '\n';
        if (q.keepOrder) out += "// " + std::string(keepOrderComment) + "\n";
        if (!q.reference.empty() && q.reference != exchange::noReference)
            out += "::" + giftText(q.reference) + "::";
        out += paragraphs(q.stem);
        if (q.alternatives.empty()) {
            out += '\n';
            continue;
        }
        out += " {\n";
        for (std::size_t k = 0; k < q.alternatives.size(); ++k) {
            out += static_cast<int>(k) == q.answer ? "\t=" : "\t~";
            out += paragraphs(q.alternatives[k]) + '\n';
        }
        out += "}\n";
    }
    return out;
}

}  // namespace sk
