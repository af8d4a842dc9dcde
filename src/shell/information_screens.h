#pragma once
// Screens without data of their own: the title, the splash and about text, the attract screen
// and the hand-over to the command interpreter.

#include <array>
#include <string_view>

#include "app/app.h"

namespace sk {

// 40 columns where the display has them, else the same rows and columns on 80. The title is
// left on screen; rows 23 to 25 stay free for the caller's questions.
void showTitleScreen(App& app);
// The splash screen with its three beeps, then the about text; each waits for any key.
void showSplashAndAbout(App& app);
// The fifteen lines of the about text, as written from row 7, column 5 (row 15 blank).
const std::array<std::string_view, 15>& aboutLines();
// The wandering feature box on a black screen, with the date and a running clock on row 25.
// Runs until a key is pressed; the key is consumed.
void runAttractScreen(App& app);
// The ten feature texts the attract screen's box shows in turn, 24 characters each.
const std::array<std::string_view, 10>& attractFeatures();
// Bright white on black, three lines of explanation, then the command interpreter.
void runCommandShellScreen(App& app);

}  // namespace sk
