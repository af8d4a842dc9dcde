/*
 * Reduces a question to a normalised text and hashes that text; a change to either step would cut
 * stored reviews off from their questions.
 */
#include "history/question_identity.h"

#include "console/cp437.h"

namespace sk {

std::string identityText(const WorkingQuestion& question) {
    std::string text;
    bool blank = false;
    for (int n = 1; n <= questionRecord::textLineCount; ++n) {
        for (char ch : question[static_cast<std::size_t>(n)]) {
            if (ch == ' ' || ch == '\t') {
                blank = true;
                continue;
            }
            // A blank is written only once another character follows, so leading, trailing and
            // repeated ones vanish: the lines "a  b " and "c" give "a b c".
            if (blank && !text.empty()) text += ' ';
            blank = false;
            text += ch;
        }
        blank = true;
    }
    const std::string& answer = question[questionRecord::answerEntry];
    text += '\n';
    if (!answer.empty()) text += upperLetter(answer[0]);
    return text;
}

QuestionId questionIdentity(const WorkingQuestion& question) {
    // 64-bit FNV-1a, kept to 53 bits.
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char ch : identityText(question)) {
        hash ^= ch;
        hash *= 1099511628211ULL;
    }
    return static_cast<QuestionId>(hash & ((1ULL << 53) - 1));
}

}  // namespace sk
