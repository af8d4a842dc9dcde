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

// The program works on a data directory only while it holds the folder's lock for itself, so
// that no other program (a second one, an import) changes its files meanwhile, nor finishes a
// change that is this one's own. A folder held by another is waited for a few seconds (an
// import is soon done); still held then, the run ends with a message naming the folder
// (ProgramExit, status 1), before anything there is changed. A folder newly held has a change
// a crash cut short finished and the leftovers of a killed program removed. Nothing for an
// empty dataPath, or a drive or folder that is not there (reading it fails as before). A
// printer whose file is one of the folder's own ends the run (ProgramExit, status 2, as a
// setting refused), before anything there is changed.
void claimDataDirectory(App& app);

// readCatalogue during start-up and a change of directory: a change journal set aside is
// kept in storeNotes.pendingError for the error screen that the next menu entry shows, and the
// catalogue is read all the same.
int readCatalogueSettingAside(App& app);

}  // namespace sk
