#pragma once
// A question's identity in the review history, made from what the question says: its eleven
// text lines and its answer letter. So it stays the same when the record moves (an insert, a
// delete, a subject deleted before it, a merge into another bank, an export and import) and
// changes when the question is changed.

#include "history/review_store.h"
#include "store/question_record.h"

namespace sk {

// Blanks at the line ends and the line breaks count as one blank, so that a question laid out
// anew by an import keeps its identity; the letter's case does not count. The reference and
// the keep-order mark are no part of it. A number from 0 to 2^53 - 1, exact in JSON too.
QuestionId questionIdentity(const WorkingQuestion& question);

// The text the identity is made from, for the tests.
std::string identityText(const WorkingQuestion& question);

}  // namespace sk
