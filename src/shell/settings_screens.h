#pragma once
// The screens that change what the whole program depends on: colours, date and time, and the
// data directory.

#include <optional>
#include <string>

#include "app/app.h"

namespace sk {

enum class ColourExit { finished, escaped };

// T and B cycle the colours over the title screen; F saves them (finished), Esc keeps them
// for this run only (escaped). The caller decides where the program goes on.
ColourExit runColourScreen(App& app);
// The colour file ZEB.CRT in the current folder, replaced whole. Failures propagate.
void saveColourFile(App& app);

// The next text colour (0 to 15) and background colour (0 to 7), each skipping the other's
// value.
int nextTextColour(int textColour, int backgroundColour);
int nextBackgroundColour(int textColour, int backgroundColour);

// Shows the date and time, takes new ones (a refused entry asks again) and waits for a key.
void runDateTimeScreen(App& app);

// Asks whether to name a new data directory; a good one becomes dataPath, with a fresh
// catalogue where it has none. Returns when the main menu is due.
void runDriveDirectoryScreen(App& app);

// A typed drive and path made into a data directory: capitals, a bare drive completed, a
// missing or mistyped colon and a missing backslash after it put right, a final "\".
// nullopt when the first character is not a drive letter.
std::optional<std::string> repairDrivePath(std::string_view typed);

}  // namespace sk
