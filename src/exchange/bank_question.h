#pragma once
// A question as the exchange formats carry it: a stem, lettered alternatives, the right one,
// a reference and the keep-order mark. Imported questions are laid out into the record as the
// editor would have them typed; stored records are read back into this shape for export.

#include <optional>
#include <string>
#include <vector>

#include "store/question_record.h"

namespace sk {

namespace exchange {
// Below one stem line and the blank line, nine alternatives fit: A to I.
inline constexpr int maxAlternatives = 9;
inline constexpr const char* noReference = "None Listed.";
}  // namespace exchange

// One question read from a file, its texts in the code page. A '\n' is a line break the file
// insists on; the rest of each text is one paragraph, word-wrapped into the record.
struct ImportedQuestion {
    int line = 0;  // where it starts in the file
    std::string stem;
    std::vector<std::string> alternatives;
    int answer = 0;                        // index into alternatives
    std::optional<std::string> reference;  // none given: "None Listed.", as the editor does
    bool keepOrder = false;
};

struct LaidOutQuestion {
    std::optional<WorkingQuestion> record;  // nothing when refused
    std::string refusal;                    // why, when refused
    std::vector<std::string> warnings;
};

// The record of an imported question: the stem from line 1, word-wrapped as the editor's
// word wrap breaks a line; one blank line; each alternative as "A. text", its further lines
// below it from column 1 (three blanks in, where a line would read as a lettered one). Refused when
// it needs more than 11 lines, has more than nine alternatives, names no right one, or fails the
// editor's format check. A reference longer than 19 characters is cut, with a warning.
LaidOutQuestion layOutQuestion(const ImportedQuestion& question);

// A stored question read as stem plus alternatives, for export. Each text is a list of
// paragraphs: the lines that the word wrap joins again, each paragraph starting where the
// record has a line break that the word wrap would not have made. Laying the question out
// again gives back the same lines.
struct BankQuestion {
    std::vector<std::string> stem;
    std::vector<std::vector<std::string>> alternatives;  // without the "A. "
    int answer = 0;
    std::string reference;  // trailing blanks cut
    bool keepOrder = false;
    // Empty when the record reads as stem plus alternatives; else why not (the stem is then
    // all that is exported).
    std::string unreadable;
};

BankQuestion readBankQuestion(const WorkingQuestion& record);

// Whether the question names where it comes from: "None Listed." (or nothing) is what the
// editor and the readers give a question without one, so no format writes it out.
bool namesReference(const BankQuestion& question);

}  // namespace sk
