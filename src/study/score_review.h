#pragma once
// The score review: the score log on screen, twenty lines a page, oldest first.

#include "app/app.h"

namespace sk {

// From the main menu; changes nothing and returns to the main menu.
void reviewScores(App& app);

}  // namespace sk
