#pragma once
// The final score screen that ends every scored run (learn, perfect match, practice test).

#include "app/app.h"

namespace sk {

// Shows the answers given, the right ones and the percentage, logs the score under scoreMode
// and waits for a key; the main menu follows when it returns. A run without an answer shows
// and logs nothing.
void finalScore(App& app);

// The percentage: right answers over the answers given, or in a timed test over all the
// questions of the test. In single precision.
float scorePercent(float asked, float wrong, float over);

}  // namespace sk
