#include "exchange/bank_question.h"

#include <algorithm>
#include <string_view>

#include "console/cp437.h"
#include "store/question_format.h"

namespace sk {

namespace {

constexpr std::size_t width = questionRecord::textLineWidth;
// The editor moves a word that would reach the last column down to the next line, so a
// wrapped line holds its words within the columns before it.
constexpr std::size_t wordColumns = width - 1;
// A further line of an alternative that would read as a lettered line stands this far in.
constexpr std::string_view guardIndent = "   ";

// The text without its trailing (or leading) blanks, where it stands.
std::string_view trimRight(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view trimLeft(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string cutRight(std::string_view text) {
    return std::string(trimRight(text));
}

std::string cutLeft(std::string_view text) {
    return std::string(trimLeft(text));
}

// The paragraphs of a text, each without its trailing blanks, where they stand.
void paragraphsOf(std::string_view text, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        out.push_back(trimRight(text.substr(start, end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

bool isLetteredLine(std::string_view line) {
    return line.size() >= 2 && line[1] == '.';
}

// A further line of an alternative that the study screens would take for the start of
// another alternative.
bool misreadInAlternative(std::string_view line) {
    return isLetteredLine(line);
}

// One paragraph broken into lines as the editor's word wrap breaks them: at the last blank
// before the last column, or, in a run without blanks, at the last column; the next line
// starts with the next word. The break never falls inside the first keep characters or the
// leading blanks. In an alternative, a further line that would be misread stands in. Only
// the columns of one line are looked at for each break, so a long text costs its length.
// No blank is lost where the line breaks, so that the lines join back into the same text:
// a break at blanks takes one of them, the others start the next line; after a cut in a run
// without blanks the blanks that follow start the next line (as they would after the cut in
// the editor), so a word that fills the line to its last column keeps the blank after it.
void wrapInto(std::vector<std::string>& out, std::string_view text, std::size_t keep,
              bool alternative) {
    std::string_view rest = text;
    std::string lead;  // the blanks a further line that would be misread stands in by
    const auto lineOf = [&](std::string_view words) {
        // Room for the whole field of the record, which the line is filled out to.
        std::string line;
        line.reserve(width + 1);
        return line.append(lead).append(words);
    };
    while (lead.size() + rest.size() > wordColumns) {
        std::string line = lineOf(rest.substr(0, width + 1 - lead.size()));
        const std::size_t first = std::min(line.find_first_not_of(' '), line.size());
        const std::size_t earliest = std::max(keep, first + 1);
        std::size_t blank = line.rfind(' ', wordColumns);
        const bool inWord = blank == std::string::npos || blank < earliest;
        if (!inWord) {
            // The first of the blanks between the words is the one the break takes.
            while (blank > earliest && line[blank - 1] == ' ') --blank;
        }
        const std::size_t end = inWord ? width : blank;
        line.resize(trimRight(std::string_view(line).substr(0, end)).size());
        out.push_back(std::move(line));
        rest.remove_prefix((inWord ? end : end + 1) - lead.size());
        const std::size_t next = rest.find_first_not_of(' ');
        if (next == std::string_view::npos) return;
        // Blanks that would fill a line of their own are only the end of this one.
        if (next >= wordColumns) rest.remove_prefix(next);
        keep = 0;
        lead.clear();
        if (alternative && misreadInAlternative(rest)) {
            lead = guardIndent;
            keep = guardIndent.size();
        }
    }
    std::string line = lineOf(rest);
    line.resize(trimRight(line).size());
    out.push_back(std::move(line));
}

// One paragraph of a text: the first starts with the prefix (an alternative's letter), a
// later one keeps its leading blanks, and in an alternative one that would be misread stands
// in. An empty later paragraph of an alternative is a blank line after it.
void layOutParagraph(std::vector<std::string>& out, std::string_view paragraph, bool first,
                     std::string_view prefix, bool alternative) {
    if (first) {
        wrapInto(out, std::string(prefix).append(trimLeft(paragraph)), prefix.size() + 1,
                 alternative);
    } else if (trimLeft(paragraph).empty()) {
        if (alternative) out.emplace_back();
    } else if (alternative && misreadInAlternative(paragraph)) {
        wrapInto(out, std::string(guardIndent) + cutLeft(paragraph), guardIndent.size(),
                 alternative);
    } else {
        wrapInto(out, paragraph, 0, alternative);
    }
}

// An empty paragraph among an alternative's texts would leave a blank line that ends it, so
// only those after its last text stay (as the blank lines after it).
void layOutText(std::vector<std::string>& out, const std::vector<std::string_view>& paragraphs,
                std::string_view prefix) {
    std::size_t last = 0;
    for (std::size_t k = 0; k < paragraphs.size(); ++k)
        if (!trimLeft(paragraphs[k]).empty()) last = k;
    for (std::size_t k = 0; k < paragraphs.size(); ++k) {
        if (k < last && k > 0 && trimLeft(paragraphs[k]).empty()) continue;
        layOutParagraph(out, paragraphs[k], k == 0, prefix, !prefix.empty());
    }
}

// The record's lines of one text as paragraphs: a line joins the paragraph before it when
// the word wrap, given the joined paragraph, would have broken it just there. After a line
// that fills every column the wrap cut a word, and the next line goes on from the cut as it
// stands; after any other the wrap took one blank. A line that stands in so as not to be
// misread joins without the blanks it stands in by.
std::vector<std::string> paragraphsFromLines(const std::vector<std::string>& lines,
                                             const std::string& prefix) {
    std::vector<std::string> paragraphs;
    std::vector<std::string> wanted;  // the lines of the paragraph being built
    const bool alternative = !prefix.empty();
    const auto wraps = [&](const std::string& paragraph) {
        std::vector<std::string> made;
        layOutParagraph(made, paragraph, paragraphs.empty(), prefix, alternative);
        return made == wanted;
    };
    std::string current;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (n > 0) {
            const bool cutWord = wanted.back().size() == width;
            wanted.push_back(line);
            const std::string_view stoodIn =
                std::string_view(line).substr(std::min(line.size(), guardIndent.size()));
            const bool guarded =
                alternative && line.starts_with(guardIndent) && misreadInAlternative(stoodIn);
            bool joined = false;
            for (const std::string_view words :
                 {guarded ? stoodIn : std::string_view(line), std::string_view(line)}) {
                const std::string candidate = current + (cutWord ? "" : " ") + std::string(words);
                if (!line.empty() && wraps(candidate)) {
                    current = candidate;
                    joined = true;
                    break;
                }
            }
            if (joined) continue;
            paragraphs.push_back(current);
            wanted.clear();
        }
        // A new paragraph: the first line of the text, or one the wrap would not have made.
        wanted.push_back(n == 0 ? prefix + cutLeft(line) : line);
        current = n == 0 ? cutLeft(line) : line;
    }
    paragraphs.push_back(current);
    return paragraphs;
}

}  // namespace

LaidOutQuestion layOutQuestion(const ImportedQuestion& question) {
    LaidOutQuestion result;
    const auto refuse = [&](std::string why) {
        result.refusal = std::move(why);
        return result;
    };
    const int count = static_cast<int>(question.alternatives.size());
    if (count == 0) return refuse("no alternatives");
    if (count > exchange::maxAlternatives) {
        return refuse(std::to_string(count) + " alternatives; at most " +
                      std::to_string(exchange::maxAlternatives) + " fit (A to I)");
    }
    if (question.answer < 0 || question.answer >= count) return refuse("no right answer");

    // The stem: an empty paragraph would leave a blank line that ends it early, so it goes.
    std::vector<std::string_view> paragraphs;
    paragraphsOf(question.stem, paragraphs);
    std::vector<std::string_view> stem;
    for (const std::string_view paragraph : paragraphs) {
        if (!trimLeft(paragraph).empty())
            stem.push_back(stem.empty() ? trimLeft(paragraph) : paragraph);
    }
    if (stem.empty()) return refuse("no question text");
    std::vector<std::string> lines;
    lines.reserve(questionRecord::textLineCount + 1);
    layOutText(lines, stem, "");
    lines.emplace_back();

    for (int k = 0; k < count; ++k) {
        paragraphsOf(question.alternatives[static_cast<std::size_t>(k)], paragraphs);
        const std::string letter(1, static_cast<char>('A' + k));
        if (trimLeft(paragraphs.front()).empty())
            return refuse("alternative " + letter + " is empty");
        layOutText(lines, paragraphs, letter + ". ");
    }
    while (lines.back().empty()) lines.pop_back();
    const auto used = static_cast<int>(lines.size());
    if (used > questionRecord::textLineCount) {
        return refuse("the question needs " + std::to_string(used) + " lines; " +
                      std::to_string(questionRecord::textLineCount) + " fit");
    }

    WorkingQuestion record;
    for (int n = 1; n <= questionRecord::textLineCount; ++n) {
        std::string& text = record[static_cast<std::size_t>(n)];
        if (n <= used) text = std::move(lines[static_cast<std::size_t>(n - 1)]);
        text.resize(width, ' ');
    }
    record[questionRecord::answerEntry] = std::string(1, static_cast<char>('A' + question.answer));
    std::string reference = question.reference ? cutRight(trimLeft(*question.reference))
                                               : std::string(exchange::noReference);
    std::replace(reference.begin(), reference.end(), '\n', ' ');
    if (reference.empty()) reference = exchange::noReference;
    if (reference.size() > questionRecord::referenceTextWidth) {
        reference.resize(questionRecord::referenceTextWidth);
        result.warnings.push_back("reference cut to " +
                                  std::to_string(questionRecord::referenceTextWidth) +
                                  " characters: \"" + cp437ToUtf8(cutRight(reference)) + "\"");
    }
    record[questionRecord::referenceEntry] = makeReferenceField(reference, question.keepOrder);
    if (checkQuestionFormat(record) != QuestionFormat::correct) {
        return refuse("the question does not have the layout the editor accepts");
    }
    result.record = std::move(record);
    return result;
}

BankQuestion readBankQuestion(const WorkingQuestion& record) {
    BankQuestion q;
    std::vector<std::string> lines;
    for (int n = 1; n <= questionRecord::textLineCount; ++n) {
        lines.push_back(cutRight(record[static_cast<std::size_t>(n)]));
    }
    const std::string& field = record[questionRecord::referenceEntry];
    q.reference = cutRight(std::string_view(field).substr(
        0, std::min(field.size(), questionRecord::referenceTextWidth)));
    q.keepOrder = keepsOrder(field);

    std::size_t blank = 1;
    while (blank < lines.size() && !lines[blank].empty()) ++blank;
    if (lines[0].empty()) {
        q.unreadable = "it has no question text on its first line";
        return q;
    }
    q.stem = paragraphsFromLines(
        {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(blank)}, "");

    std::size_t last = lines.size();
    while (last > blank && lines[last - 1].empty()) --last;
    if (blank >= last) {
        q.unreadable = "it has no alternatives";
        return q;
    }
    const std::string& answerEntry = record[questionRecord::answerEntry];
    const char answer = answerEntry.empty() ? ' ' : upperLetter(answerEntry[0]);
    int found = 0;
    // As the study screens read them: an alternative runs from its lettered line to the next
    // one, and a blank line only ends it; the blank lines stay with it, as empty paragraphs.
    std::vector<std::vector<std::string>> alternativeLines;
    bool ended = false;
    for (std::size_t n = blank + 1; n < last; ++n) {
        const std::string& line = lines[n];
        if (isLetteredLine(line)) {
            if (upperLetter(line[0]) == answer) {
                q.answer = static_cast<int>(alternativeLines.size());
                ++found;
            }
            alternativeLines.push_back({cutLeft(std::string_view(line).substr(2))});
            ended = false;
        } else if (alternativeLines.empty()) {
            q.unreadable =
                "line " + std::to_string(n + 1) + " after the blank line is no alternative";
        } else if (line.empty()) {
            alternativeLines.back().push_back(line);
            ended = true;
        } else if (ended) {
            q.unreadable = "line " + std::to_string(n + 1) + " belongs to no alternative";
        } else {
            alternativeLines.back().push_back(line);
        }
        if (!q.unreadable.empty()) return q;
    }
    if (found != 1) {
        q.unreadable = found == 0 ? "its answer letter names no alternative"
                                  : "its answer letter names more than one alternative";
        return q;
    }
    for (std::size_t k = 0; k < alternativeLines.size(); ++k) {
        const std::string letter(1, static_cast<char>('A' + k));
        q.alternatives.push_back(paragraphsFromLines(alternativeLines[k], letter + ". "));
    }
    return q;
}

bool namesReference(const BankQuestion& question) {
    return !question.reference.empty() && question.reference != exchange::noReference;
}

}  // namespace sk
