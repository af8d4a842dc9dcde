#pragma once
// The subject selection screen, where nearly every flow of the main menu begins.

#include <functional>
#include <string>

#include "app/app.h"
#include "store/catalogue.h"

namespace sk {

// Reads the score counter and the catalogue afresh, lists the subjects and waits for the
// letter of one. Returns with subjectIndex, testFileName, subjectName and bankCount set (with
// listOnly: at once after the listing, subjectIndex = firstFreeSlot, the list left on
// screen). Throws GoToMainMenu for Enter, for a catalogue without subjects and for a name
// that starts with a blank; for a missing catalogue, after a fresh one is made, GoToMainMenu
// (drive A or B, or a score counter that had to be recreated) or GoToDriveDirectory.
// With notes, the list starts a row higher and the note of each slot stands under its count,
// its end under the count's.
using SubjectNotes = std::function<std::string(int slot)>;
void selectSubject(App& app, const SubjectNotes& notes = {});

// Rewrites the selection screen's header line (date, title, time) at row 2, so that a box drawn
// over the screen keeps its clock running.
void drawSelectionHeader(Console& console);

}  // namespace sk
