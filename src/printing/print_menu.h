#pragma once
// The print menu of main-menu choice J: the whole-bank listing, a sequential or a random
// printed test, and the score log.

#include "app/app.h"

namespace sk {

// Shows the print menu (all files closed first) and runs the chosen printout, then shows it
// again, until Enter or Esc returns to the main menu.
void runPrintMenu(App& app);

// The menu screen: its frame with the date and the clock, the four choices and the path.
void drawPrintMenu(App& app);

}  // namespace sk
