#pragma once
// The question as the user sees it: the display copy of the working question (with its
// alternatives shuffled where the question allows it), the question on the subject screen,
// the answer prompt and the check with its panels.

#include <string>
#include <vector>

#include "app/app.h"
#include "store/question_record.h"

namespace sk {

// Display lines 1 to 13 = working lines 1 to 13, then countAlternatives.
void copyPlain(App& app);
// The display copy with the alternatives (each with its continuation lines) in a fresh random
// order, lettered "a.", "b." ... in lower case, and line 12 the letter the correct one now
// has. A question whose alternatives cannot be found as lettered lines is copied plainly.
void copyShuffled(App& app);
// Where a question's alternatives stand: the lettered lines after its first blank line, each
// of the letters A, B ... up to their count heading one of them (lineOf[m] for letter m).
// None (count 0) when they cannot be found so.
struct AlternativeLines {
    int first = 0;
    std::vector<int> lineOf;
    int count() const { return lineOf.empty() ? 0 : static_cast<int>(lineOf.size()) - 1; }
};
AlternativeLines findAlternatives(const WorkingQuestion& q);
// The question with its alternatives (each with its continuation lines) in the order given,
// order[m] being the stored letter number of the m-th (entries 1 .. count), lettered anew in
// lower case, or in the case each stored letter had; the answer letter follows its
// alternative.
WorkingQuestion reorderAlternatives(const WorkingQuestion& q, const AlternativeLines& at,
                                    const std::vector<int>& order, bool lowerCaseLetters);
// copyShuffled, or copyPlain when the question's mark keeps the stored order.
void copyForStudy(App& app);
// alternativeCount: the letter number of the last lettered line among display lines 3 to 11.
void countAlternatives(App& app);

// A display line with ten blanks in columns 1 to 10 (it ends an alternative's text).
bool startsWithTenBlanks(const std::string& line);
// A lettered line: "." in column 2.
bool isLetteredLine(const std::string& line);

// A line that continues an alternative's text: neither lettered nor begun with ten blanks.
bool continuesAlternative(const std::string& line);

// The text without the blanks at both ends.
std::string trimBlanks(const std::string& text);

// The display lines in the question area, displayNumber in front of the first.
void showStudyQuestion(App& app);

// Reads the next question ahead (record currentRecord), then asks for and checks the answer
// to the question on screen. True when the question is finished; false when the run ends
// (Escape, or a timed test out of time) and the final score follows.
bool answerQuestion(App& app);

// Row 3 during a wait: the minutes left of a timed test, else the subject and the clock.
// False once a timed test's deadline has passed.
bool showRunningHeader(App& app);

}  // namespace sk
