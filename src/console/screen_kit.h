#pragma once
// Screen elements that recur across flows: the message box, the subject screen, the START/
// FINISH progress line and the common key waits.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace sk {

namespace glyph {
inline constexpr std::uint8_t doubleTopLeft = 201, doubleTopRight = 187, doubleBottomLeft = 200,
                              doubleBottomRight = 188, doubleHorizontal = 205, doubleVertical = 186,
                              doubleTeeRight = 204, doubleTeeLeft = 185, doubleSingleTeeRight = 199,
                              doubleSingleTeeLeft = 182, singleDownOnDouble = 209,
                              singleUpOnDouble = 207, singleTeeDown = 194, singleTeeUp = 193,
                              singleHorizontal = 196, singleVertical = 179, arrowRight = 16,
                              arrowLeft = 17, fullBlock = 219, shadeBlock = 177;
}

// A one-character CP437 text.
inline std::string glyphText(std::uint8_t code) {
    return std::string(1, static_cast<char>(code));
}

// A line of a frame: the left character, count copies of the fill, the right character.
std::string frameLine(std::uint8_t left, std::uint8_t fill, int count, std::uint8_t right);
// A double-line frame from row top to row bottom, its left side at column, with innerWidth
// cells between the sides, written as blanks in the current colours.
void drawDoubleFrame(Console& console, int top, int bottom, int column, int innerWidth);

// The framed status screen of the error, print and merge screens: the title (40 characters,
// "     The Scholarkeep - Print Status     ") on a tab over a double frame from row 3 to
// bottomRow, columns 5 to 74, written as blanks in the current colours.
void drawStatusFrame(Console& console, std::string_view title, int bottomRow);

// The tone that answers a refused key.
void wrongKeyTone(Console& console);
// count beeps of 1000 Hz for 2 ticks, with pauses of 2 ticks between them.
void beeps(Console& console, int count);

// The double-line box of rows 20 to 25 across the full width; blanks rows 21 to 24.
void drawMessageBox(Console& console);

// Clears the screen, draws the SUBJECT header frame of rows 2 to 19 and the message box.
void drawSubjectScreen(Console& console, std::string_view subjectName);

// "START ►", blanks to the finish column, then "◄ FINISH".
void drawProgressBar(Console& console, int row, int column, int finishColumn,
                     std::string_view startLabel = "START ");
// count copies of the block character from the row and column.
void fillProgressBar(Console& console, int row, int column, int count,
                     std::uint8_t block = glyph::fullBlock);

// Waits for any key, extended keys included; the key is discarded.
void waitAnyKey(Console& console);
// Waits for y/Y ("Y") or n/N ("N"); the wrong-key tone for anything else.
std::string waitYesNo(Console& console);

}  // namespace sk
