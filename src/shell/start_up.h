#pragma once
// Start-up: the data directory from the command line or the drive question, the colours from
// the colour file or the colour questions, the catalogue and the score counter.

#include <string>
#include <string_view>

#include "app/app.h"

namespace sk {

enum class StartUpFrom {
    commandLine,  // the first start: the command line is read
    colours,      // again after a write-protected disk: from the colours on, dataPath empty
};

// Returns when the main menu is due (the drive and directory screen, where start-up shows
// it, has already run then). Esc at the first drive question ends the run (ProgramExit).
void startUp(App& app, StartUpFrom from);

// The drive question and what follows it; used when the colour screen is left with F while no
// data directory is set.
void continueStartUpAtDriveQuestion(App& app);

// The directory named after the first "/" of a command line, with its final "\", in
// capitals, blanks around it removed; "" when there is none. Not yet proved writable.
std::string dataPathFromCommandLine(std::string_view commandLine);

}  // namespace sk
