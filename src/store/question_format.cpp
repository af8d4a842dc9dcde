#include "store/question_format.h"

#include <algorithm>
#include <string_view>

#include "console/cp437.h"

namespace sk {

namespace {

bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

}  // namespace

QuestionFormat checkQuestionFormat(const WorkingQuestion& question) {
    const auto line = [&](int n) -> const std::string& {
        return question[static_cast<std::size_t>(n)];
    };
    if (isBlankLine(std::string_view(line(1)).substr(0, 10))) return QuestionFormat::empty;

    int blankLine = 0;
    for (int n = 2; n <= questionRecord::textLineCount && blankLine == 0; ++n) {
        if (isBlankLine(line(n))) blankLine = n;
    }
    if (blankLine == 0) return QuestionFormat::incorrect;
    if (blankLine == questionRecord::textLineCount) return QuestionFormat::correct;

    bool anyAlternative = false;
    for (int n = blankLine + 1; n <= questionRecord::textLineCount; ++n) {
        if (!isBlankLine(line(n))) anyAlternative = true;
    }
    if (!anyAlternative) return QuestionFormat::incorrect;

    // The answer letter must start one of the lines below the blank line, as "B." or "b.".
    const std::string& answer = line(questionRecord::answerEntry);
    // Only the line's side is upper-cased below, so the stored answer must already be a capital:
    // "B" finds "b. Paris".
    const std::string wanted = std::string(1, answer.empty() ? ' ' : answer[0]) + ".";
    for (int n = blankLine + 1; n <= questionRecord::textLineCount; ++n) {
        if (upperText(line(n).substr(0, 2)) == wanted) return QuestionFormat::correct;
    }
    return QuestionFormat::incorrect;
}

}  // namespace sk
