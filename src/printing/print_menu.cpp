/*
 * Offers four printouts by letter and runs the chosen one, round after round. A round closes the
 * files, draws the screen, waits for a key that means something and calls the matching printout.
 * When that printout returns, whether finished or cancelled, the menu is drawn afresh; Enter or
 * Esc ends the loop and returns to the caller.
 */
#include "printing/print_menu.h"

#include <optional>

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
        // printTest, when cancelled at its title, returns without closing the test database it
        // opened, so the files are closed at the top of each round.
        app.closeAllFiles();
        drawPrintMenu(app);
        std::optional<PrintMenuChoice> choice;
        while (!choice) {
            // The clock's place in the title line: with a date of ten characters, 18 + 1 + 10 + 24
            // = 53. Changing that line moves this column.
            c.printAt(3, 53, c.timeText());
            const std::string key = upperKey(c.waitForKey(c.nextSecond()));
            // No key came before the next second; going round again rewrites the clock.
            if (key.empty()) continue;
            if (key == "A")
                choice = PrintMenuChoice::wholeBank;
            else if (key == "B")
                choice = PrintMenuChoice::sequentialTest;
            else if (key == "C")
                choice = PrintMenuChoice::randomTest;
            else if (key == "D")
                choice = PrintMenuChoice::scoreLog;
            else if (key == keys::enter || key == keys::esc)
                choice = PrintMenuChoice::mainMenu;
            else
                wrongKeyTone(c);
        }
        app.flags.printMenuChoice = *choice;
        switch (*choice) {
            case PrintMenuChoice::mainMenu:
                return;
            case PrintMenuChoice::wholeBank:
                printWholeDatabase(app);
                break;
            case PrintMenuChoice::sequentialTest:
                printTest(app, TestOrder::sequential);
                break;
            case PrintMenuChoice::randomTest:
                printTest(app, TestOrder::random);
                break;
            case PrintMenuChoice::scoreLog:
                printScoreLog(app);
                break;
        }
    }
}

}  // namespace sk
