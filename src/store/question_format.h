#pragma once
// The layout a question must have before it is saved: a stem from line 1, a blank line after
// it, and below that blank line an alternative that starts with the answer letter and a full
// stop. A stem that fills lines 1 to 10 with line 11 blank needs no alternatives.

#include "store/question_record.h"

namespace sk {

// The outcome, valued as the editor's check state.
enum class QuestionFormat { incorrect = 0, correct = 1, empty = 2 };

// Checks the eleven text lines and the answer letter (entry 12) of a question.
QuestionFormat checkQuestionFormat(const WorkingQuestion& question);

}  // namespace sk
