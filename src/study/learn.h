#pragma once
// Learn: a block of consecutive questions in their stored order, each asked until it is
// answered right, scored and logged as "Learn".

#include "app/app.h"

namespace sk {

// From the main menu to the final score (or back to the menu when the set-up is abandoned).
void runLearn(App& app);

}  // namespace sk
