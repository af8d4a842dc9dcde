#pragma once
// The full-screen question editor: the eleven text lines of a question as a grid of 11 rows
// by 65 columns (screen rows 6 to 16 from column 9) with word wrap, insert and overwrite
// modes and a graphics mode for box-drawing characters, then the prompts for the answer
// letter, the reference and the randomize mark, the layout check and the changes prompt.
// It edits the question in place and never touches a file: saving is the caller's job.

#include <cstdint>
#include <string>

#include "console/console.h"
#include "store/question_record.h"

namespace sk {

enum class EditorResult {
    save = 0,     // finished with "N" to the changes prompt: the caller saves the question
    shown = 1,    // the show-only form drew the question
    abandon = 2,  // "N" to the invalid-question message: nothing is saved
    restart = 3,  // "Y" to the invalid-question message for an empty question: call again
};

// Draws the question's text lines and row 18 (answer letter, randomize flag, reference);
// with showOnly it returns at once, otherwise it runs the key loop until the user finishes.
// textColour and backgroundColour are the colours put back after the graphics label.
// Once the layout check has refused the question, Ctrl+C checks it again instead of taking it
// as ready; refusedBefore says the check refused it already, in the call that asked for a
// restart.
EditorResult editQuestion(Console& console, int textColour, int backgroundColour,
                          WorkingQuestion& question, bool showOnly, bool refusedBefore = false);

// The legend shown before a stored question is edited: a beep, the notice on row 22, the key
// legend on row 24, another beep.
void showEditLegend(Console& console);

// The key legend of row 24 (from column 3).
std::string editKeyLegend();

// The character graphics mode enters for a typed one (letters and some punctuation become
// box-drawing and other special characters; everything else is entered unchanged).
std::uint8_t graphicsCharacter(std::uint8_t typed);

}  // namespace sk
