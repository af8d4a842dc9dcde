/*
 * Draws box frames, a subject screen and a progress bar on the Console passed in, and sounds tones
 * and waits for keys through it. Borders are built as strings by frameLine and placed row by row.
 * No state is kept here between calls, so the order of drawing matters: a frame blanks its inside,
 * and its contents go in afterwards.
 */
#include "console/screen_kit.h"

#include "console/number_text.h"

namespace sk {

// count covers the inside alone: the result is count + 2 cells wide, so 78 fills an 80-column row.
// A count of 0 or less leaves just the two ends.
std::string frameLine(std::uint8_t left, std::uint8_t fill, int count, std::uint8_t right) {
    return glyphText(left) + repeatChar(count, fill) + glyphText(right);
}

// The right border lands at column + innerWidth + 1. The rows between top and bottom are written
// with blanks, which wipes whatever stood there.
void drawDoubleFrame(Console& console, int top, int bottom, int column, int innerWidth) {
    using namespace glyph;
    console.printAt(top, column,
                    frameLine(doubleTopLeft, doubleHorizontal, innerWidth, doubleTopRight));
    for (int row = top + 1; row < bottom; ++row)
        console.printAt(row, column, frameLine(doubleVertical, ' ', innerWidth, doubleVertical));
    console.printAt(bottom, column,
                    frameLine(doubleBottomLeft, doubleHorizontal, innerWidth, doubleBottomRight));
}

void drawStatusFrame(Console& console, std::string_view title, int bottomRow) {
    using namespace glyph;
    // The title's length sets where the right part of rows 3 and 4 ends, column 34 + tabWidth,
    // while the rows below end at column 74. The edges meet for a title of exactly 40 characters,
    // so pad it to that.
    const int tabWidth = static_cast<int>(title.size());
    console.printAt(2, 19, frameLine(doubleTopLeft, doubleHorizontal, tabWidth, doubleTopRight));
    console.printAt(3, 5, frameLine(doubleTopLeft, doubleHorizontal, 13, doubleTeeLeft));
    console.print(std::string(title));
    console.print(frameLine(doubleTeeRight, doubleHorizontal, 13, doubleTopRight));
    console.printAt(4, 5,
                    glyphText(doubleVertical) + std::string(13, ' ') +
                        frameLine(doubleBottomLeft, doubleHorizontal, tabWidth, doubleBottomRight) +
                        std::string(13, ' ') + glyphText(doubleVertical));
    for (int row = 5; row < bottomRow; ++row)
        console.printAt(row, 5, frameLine(doubleVertical, ' ', 68, doubleVertical));
    console.printAt(bottomRow, 5,
                    frameLine(doubleBottomLeft, doubleHorizontal, 68, doubleBottomRight));
}

void wrongKeyTone(Console& console) {
    console.tone(1000, 2);
}

void beeps(Console& console, int count) {
    for (int i = 0; i < count; ++i) {
        // The separating tone comes between beeps, not before the first or after the last: a count
        // of 3 makes five tone calls.
        if (i > 0) console.tone(0, 2);
        console.tone(1000, 2);
    }
}

void drawMessageBox(Console& console) {
    using namespace glyph;
    console.locate(20, 1);
    console.printLine(frameLine(doubleTopLeft, doubleHorizontal, 78, doubleTopRight));
    for (int row = 21; row <= 24; ++row) {
        console.locate(row, 1);
        console.print(glyphText(doubleVertical));
        console.tabTo(80);
        console.print(glyphText(doubleVertical));
    }
    console.locate(25, 1);
    console.print(frameLine(doubleBottomLeft, doubleHorizontal, 78, doubleBottomRight));
}

void drawSubjectScreen(Console& console, std::string_view subjectName) {
    using namespace glyph;
    console.clearScreen();
    console.printAt(2, 3, frameLine(doubleTopLeft, doubleHorizontal, 74, doubleTopRight));
    console.printAt(3, 3, glyphText(doubleVertical) + "  ");
    console.print("SUBJECT: ");
    // A name typed in the program has at most 25 characters; a longer one from a hand-edited
    // catalogue is cut where it would reach the time.
    console.print(subjectName.substr(0, 52));
    console.tabTo(68);
    console.print(console.timeText());
    console.tabTo(78);
    console.print(glyphText(doubleVertical));
    console.printAt(4, 3, frameLine(doubleTeeRight, doubleHorizontal, 74, doubleTeeLeft));
    for (int row = 5; row <= 18; ++row) {
        console.printAt(row, 3, glyphText(doubleVertical));
        console.printAt(row, 78, glyphText(doubleVertical));
    }
    console.printAt(19, 3, frameLine(doubleBottomLeft, doubleHorizontal, 74, doubleBottomRight));
    drawMessageBox(console);
}

void drawProgressBar(Console& console, int row, int column, int finishColumn,
                     std::string_view startLabel) {
    console.locate(row, column);
    console.print(startLabel);
    console.print(glyphText(glyph::arrowRight));
    // The label and arrow must end before finishColumn, or the finish mark does not land on this
    // row.
    console.tabTo(finishColumn);
    console.print(glyphText(glyph::arrowLeft) + " FINISH");
}

// Blocks start at column itself, so it must lie past the label and arrow. A smaller count than
// before does not erase blocks already drawn.
void fillProgressBar(Console& console, int row, int column, int count, std::uint8_t block) {
    console.printAt(row, column, repeatChar(count, block));
}

void waitAnyKey(Console& console) {
    console.waitKey();
}

std::string waitYesNo(Console& console) {
    while (true) {
        std::string key = upperKey(console.waitKey());
        if (key == "Y" || key == "N") return key;
        wrongKeyTone(console);
    }
}

}  // namespace sk
