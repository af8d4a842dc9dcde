#pragma once
// The free-text answer box of perfect match: five lines of 65 characters on rows 15 to 19,
// typed in overwrite mode with word wrap, ended by Enter (or Escape).

#include <string>

#include "app/app.h"

namespace sk {

struct TypedAnswer {
    std::string text;  // lines 1 to 5, each trimmed, joined by one blank, trimmed
    bool escaped = false;
};

// Draws the box, reads the answer and leaves its lines in answerLines.
TypedAnswer typeAnswer(App& app);

}  // namespace sk
