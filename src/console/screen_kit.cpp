#include "console/screen_kit.h"

#include "console/number_text.h"

namespace sk {

void wrongKeyTone(Console& console) {
    console.tone(1000, 2);
}

void drawMessageBox(Console& console) {
    console.locate(20, 1);
    console.printLine(glyphText(glyph::doubleTopLeft) + repeatChar(78, glyph::doubleHorizontal) +
                      glyphText(glyph::doubleTopRight));
    for (int row = 21; row <= 24; ++row) {
        console.locate(row, 1);
        console.print(glyphText(glyph::doubleVertical));
        console.tabTo(80);
        console.print(glyphText(glyph::doubleVertical));
    }
    console.locate(25, 1);
    console.print(glyphText(glyph::doubleBottomLeft) + repeatChar(78, glyph::doubleHorizontal) +
                  glyphText(glyph::doubleBottomRight));
}

void drawSubjectScreen(Console& console, std::string_view subjectName) {
    console.clearScreen();
    const std::string line = repeatChar(74, glyph::doubleHorizontal);
    console.printAt(2, 3,
                    glyphText(glyph::doubleTopLeft) + line + glyphText(glyph::doubleTopRight));
    console.printAt(3, 3, glyphText(glyph::doubleVertical) + "  ");
    console.print("SUBJECT: ");
    // A name typed in the program has at most 25 characters; a longer one from a hand-edited
    // catalogue is cut where it would reach the time.
    console.print(subjectName.substr(0, 52));
    console.tabTo(68);
    console.print(console.timeText());
    console.tabTo(78);
    console.print(glyphText(glyph::doubleVertical));
    console.printAt(4, 3,
                    glyphText(glyph::doubleTeeRight) + line + glyphText(glyph::doubleTeeLeft));
    for (int row = 5; row <= 18; ++row) {
        console.printAt(row, 3, glyphText(glyph::doubleVertical));
        console.printAt(row, 78, glyphText(glyph::doubleVertical));
    }
    console.printAt(
        19, 3, glyphText(glyph::doubleBottomLeft) + line + glyphText(glyph::doubleBottomRight));
    drawMessageBox(console);
}

void drawProgressBar(Console& console, int row, int column, int finishColumn,
                     std::string_view startLabel) {
    console.locate(row, column);
    console.print(startLabel);
    console.print(glyphText(glyph::arrowRight));
    console.tabTo(finishColumn);
    console.print(glyphText(glyph::arrowLeft) + " FINISH");
}

void fillProgressBar(Console& console, int row, int column, int count, std::uint8_t block) {
    console.printAt(row, column, repeatChar(count, block));
}

void waitAnyKey(Console& console) {
    console.waitKey();
}

std::string waitYesNo(Console& console) {
    while (true) {
        const std::string key = upperKey(console.readKey());
        if (key == "Y" || key == "N") return key;
        if (!key.empty()) wrongKeyTone(console);
    }
}

}  // namespace sk
