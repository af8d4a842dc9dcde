/*
 * Shows the print menu and runs printouts from it in a loop until the user leaves. Each round
 * closes the files, draws the whole screen, waits for a valid key and calls the printout chosen,
 * so whatever a printout left on the screen is replaced.
 */
#include "printing/print_menu.h"

#include "console/screen_kit.h"
#include "printing/bank_listing.h"
#include "printing/printed_test.h"
#include "printing/score_printout.h"

namespace sk {

void drawPrintMenu(App& app) {
    using namespace glyph;
    Console& c = app.console;
    c.clearScreen();
    drawDoubleFrame(c, 2, 16, 17, 44);
    c.printAt(3, 18, " " + c.dateText() + "      Print  MENU       " + c.timeText() + " ");
    c.printAt(4, 17, frameLine(doubleTeeRight, doubleHorizontal, 44, doubleTeeLeft));
    c.printAt(6, 21, "A. Print Entire TEST DATABASE");
    c.printAt(8, 21, "B. Print a SEQUENTIAL TEST");
    c.printAt(10, 21, "C. Print a RANDOM TEST");
    c.printAt(12, 21, "D. Print SCORES in Current Directory");
    c.printAt(14, 21, "PATH=> " + app.shell.dataPath);
}

void runPrintMenu(App& app) {
    Console& c = app.console;
    while (true) {
        app.closeAllFiles();
        drawPrintMenu(app);
        // -1 means no valid key yet; 0 leaves the menu and 1 to 4 stand for A to D.
        int choice = -1;
        while (choice < 0) {
            c.printAt(3, 53, c.timeText());
            // The wait ends at the next second with an empty key, which brings the loop round to
            // redraw the clock without a wrong-key tone.
            const std::string key = upperKey(c.waitForKey(c.nextSecond()));
            if (key.empty()) continue;
            if (key == "A" || key == "B" || key == "C" || key == "D")
                choice = key[0] - 'A' + 1;
            else if (key == keys::enter || key == keys::esc)
                choice = 0;
            else
                wrongKeyTone(c);
        }
        // Stored before the printout starts, and also as 0 on leaving.
        app.flags.printMenuChoice = choice;
        switch (choice) {
            case 0:
                return;
            case 1:
                printWholeDatabase(app);
                break;
            case 2:
            case 3:
                printTest(app, choice == 3 ? TestOrder::random : TestOrder::sequential);
                break;
            default:
                printScoreLog(app);
                break;
        }
    }
}

}  // namespace sk
