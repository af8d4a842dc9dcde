/*
 * Draws the screens that need no test database: title, splash and about text, the attract screen
 * and the way into the command interpreter. Most of it is fixed text at fixed positions, so a
 * change of wording or row has to be checked against the frame around it. The attract screen is
 * the one with a life of its own: an outer loop places a new box every few seconds, while an inner
 * loop keeps the clock running and watches for a key. The two text tables are also handed out to
 * other code through aboutLines and attractFeatures.
 */
#include "shell/information_screens.h"

#include <algorithm>
#include <string>

#include "console/screen_kit.h"
#include "files/errors.h"

namespace sk {
namespace {

// Written from row 7, the fifteen lines end on row 21, inside the frame that closes on row 24.
constexpr std::array<std::string_view, 15> aboutText = {
    "This program is designed using the theory of Computer-Aided Instruction,",
    "and it makes a complete computer-based study aid for your own test data-",
    "bases. It lets you learn a subject area, review it, and take practice   ",
    "tests in both a standard and a timed form. Every wrong answer given on  ",
    "the screen receives immediate feedback, showing the correct answer at   ",
    "once, so that a mistake is set right while it is still fresh. Your final",
    "score is shown at the end of each run, and the last 100 final scores of ",
    "the learn, match and test modes remain available for review at any time.",
    "                                                                        ",
    "You supply the questions, together with their answers and distractors,  ",
    "for any subject you wish to study. A full-function test database editor ",
    "is included, along with several other test database functions, among    ",
    "them printing standard and random tests with reference lists and custom ",
    "answer sheets. Please refer to the User's Guide for a full description  ",
    "of each function, and of the way it is used with your own test databases.",
};

// Each text must be exactly 24 characters, the width of the line between the corners of the box; a
// shorter or longer one would push the right side out of place.
constexpr std::array<std::string_view, 10> featureTexts = {
    "  The Scholarkeep PLUS  ", " Easy Testbank Creation ", "  Full Function Editor  ",
    "  Full Testbank Merging ", "  Learn a Subject Area  ", "    FlashCard Review    ",
    " Practice Standard Test ", "   Practice Timed Test  ", "   Automatic Scoring    ",
    "  and MUCH, MUCH, More! ",
};

constexpr double attractBoxSeconds = 3;
// 24 characters of text, a side on either hand and a blank outside each side. The same width is
// used to wipe the old box, so it has to follow any change to the box.
constexpr int attractBoxWidth = 28;

void showAbout(App& app) {
    Console& c = app.console;
    c.clearScreen();
    drawDoubleFrame(c, 1, 24, 1, 78);
    c.printAt(25, 26, "Press any Key to Continue...");
    c.printAt(4, 12, "About Scholarkeep PLUS/Computer Aided Home Study System");
    for (std::size_t i = 0; i < aboutText.size(); ++i)
        c.printAt(7 + static_cast<int>(i), 5, aboutText[i]);
    waitAnyKey(c);
}

// The whole part of random fractions times range, drawn until it lies from low to high.
int drawBetween(Console& c, int range, int low, int high) {
    while (true) {
        // The cast cuts off the fraction, so with fractions below 1 the result stays below range.
        // A range of 20 with limits 3 and 20 gives 3 to 19, and 0 to 2 are drawn again. Limits
        // that no draw can meet would loop for ever.
        const int value = static_cast<int>(c.randomFraction() * static_cast<float>(range));
        if (value >= low && value <= high) return value;
    }
}

}  // namespace

// The tables live as long as the program, so the references handed out here stay valid.
const std::array<std::string_view, 15>& aboutLines() {
    return aboutText;
}
const std::array<std::string_view, 10>& attractFeatures() {
    return featureTexts;
}

void showTitleScreen(App& app) {
    Console& c = app.console;
    try {
        c.setWidth(40);
    } catch (const DeviceError&) {
        // No 40-column mode: the title stands in the upper left of 80 columns.
        c.setWidth(80);
    }
    c.setColours(app.shell.textColour, app.shell.backgroundColour);
    c.clearScreen();
    drawDoubleFrame(c, 3, 22, 4, 32);
    c.printAt(5, 6, " S c h o l a r k e e p   PLUS");
    c.printAt(8, 6, "  Computer Aided Instruction");
    c.printAt(10, 6, "         Version " + app.shell.versionText);
    c.printAt(13, 6, " Personal Computer Based Home");
    c.printAt(14, 6, "    Study System and Editor");
    c.printAt(16, 6, "   For: IBM PC & Compatible");
}

void showSplashAndAbout(App& app) {
    Console& c = app.console;
    c.clearScreen();
    beeps(c, 3);
    drawDoubleFrame(c, 5, 16, 15, 51);
    c.printAt(7, 20, "      Scholarkeep PLUS - Version " + app.shell.versionText);
    c.printAt(18, 25, "  Press <SPACE> Bar to Continue...");
    waitAnyKey(c);
    showAbout(app);
}

void runAttractScreen(App& app) {
    Console& c = app.console;
    c.setColours(0, 0);
    c.clearScreen();
    // Counts from 1 and is wrapped back to 1 once it passes the last text, hence the - 1 where the
    // table is read.
    std::size_t feature = 1;
    int lastRow = 1;
    int lastColumn = 1;
    // A colour that no draw can give, so the first box may take any allowed background.
    int lastBackground = -1;
    const std::string blanks(attractBoxWidth, ' ');
    const std::string side = glyphText(glyph::doubleVertical);

    while (true) {
        c.reseedRandom();
        // Draws stay below 15, so the background is one of 9 to 14, never the last one.
        int background;
        do {
            background = static_cast<int>(c.randomFraction() * 15.0f);
        } while (background < 9 || background > 15 || background == lastBackground);
        if (feature > featureTexts.size()) feature = 1;
        lastBackground = background;

        // Wipes the previous box. The background is black here, set before the loop for the first
        // pass and together with the clock's colours for the later ones. On the first pass there
        // is no box yet, and blanks fall on an empty screen.
        for (int r = 0; r < 3; ++r) c.printAt(lastRow + r, lastColumn, blanks);

        // The lowest row is 19, so a box of three rows ends by row 21 and never touches the clock
        // line on row 25. The rightmost column is 50, so its 28 characters end by column 77.
        const int row = drawBetween(c, 20, 3, 20);
        const int column = drawBetween(c, 51, 5, 50);
        c.setColours(15, background);
        using namespace glyph;
        c.printAt(row, column,
                  " " + frameLine(doubleTopLeft, doubleHorizontal, 24, doubleTopRight) + " ");
        c.printAt(row + 1, column,
                  " " + side + std::string(featureTexts[feature - 1]) + side + " ");
        c.printAt(row + 2, column,
                  " " + frameLine(doubleBottomLeft, doubleHorizontal, 24, doubleBottomRight) + " ");
        lastRow = row;
        lastColumn = column;

        // On the non-wrapping reading, so a box due just after midnight still comes.
        const double due = c.elapsedSeconds() + attractBoxSeconds;

        // Grey on black serves both the date line and the wiping of this box on the next pass;
        // leaving out this call would wipe it in the box's own colour.
        c.setColours(7, 0);
        c.locate(25, 10);
        c.print(c.dateText());
        c.tabTo(60);
        c.print(c.timeText());
        ++feature;

        // Sleeps until the next second or until the box is due, whichever is earlier. A key ends
        // the screen, a due box leaves this loop for the next one, and any other wake-up only
        // rewrites the time. With a box due at 103.4, the wake-ups before that moment just move
        // the clock on.
        while (true) {
            if (!c.waitForKey(std::min(c.nextSecond(), due)).empty()) return;
            if (c.elapsedSeconds() >= due) break;
            c.printAt(25, 60, c.timeText());
        }
    }
}

void runCommandShellScreen(App& app) {
    Console& c = app.console;
    c.setColours(15, 0);
    c.clearScreen();
    c.printLine("Entering into the 'DOS' environment. Type EXIT to return to");
    c.printLine("The Scholarkeep.");
    c.printLine();
    // Control comes back here when the interpreter ends; the main menu then starts a fresh entry
    // and redraws its screen over whatever was left.
    c.runCommandShell();
}

}  // namespace sk
