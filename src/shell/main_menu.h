#pragma once
// The main menu: the program's only resting state and its only loop.

#include "app/app.h"

namespace sk {

// Start-up, then main-menu entries until the user quits (ProgramExit).
void runProgram(App& app);

// One main-menu entry: the resets, the menu drawn, the key loop and the chosen flow. Returns
// when the next entry is due.
void mainMenuEntry(App& app);

// The menu screen with its frame, the date, the clock and the seventeen choices.
void drawMainMenu(App& app);

// Q: every file closed, bright white on black, the screen blank; the run ends.
[[noreturn]] void quitProgram(App& app);

}  // namespace sk
