/*
 * Runs the program as an endless series of main-menu entries, each of which prepares the shared
 * state, draws the menu, waits for one choice and runs it to its end. Flows do not call each other
 * to get back: they return or throw, and runProgram turns either into the next entry, the drive
 * screen or the error recovery. What has to survive from one entry to the next is kept in
 * app.shell and app.storeNotes, while flow flags are reset each time. Only ProgramExit, thrown by
 * quitProgram, is meant to leave the loop.
 */
#include "shell/main_menu.h"

#include <algorithm>
#include <utility>

#include "app/flow_exits.h"
#include "console/number_text.h"
#include "console/program_exit.h"
#include "console/screen_kit.h"
#include "editing/add_questions.h"
#include "editing/create_subject.h"
#include "editing/modify_database.h"
#include "files/errors.h"
#include "history/flow_history.h"
#include "maintenance/delete_database.h"
#include "maintenance/merge_databases.h"
#include "printing/print_menu.h"
#include "shell/error_recovery.h"
#include "shell/information_screens.h"
#include "shell/settings_screens.h"
#include "shell/start_up.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "study/flash_drills.h"
#include "study/learn.h"
#include "study/practice_test.h"
#include "study/score_review.h"
#include "study/statistics_screen.h"

namespace sk {
namespace {

// Counted from the drawing of the menu, not from the last key.
constexpr double attractDelaySeconds = 120;

struct MenuChoice {
    char key;
    int row;
    int column;
    const char* text;
};

// This table only places the texts. What a letter does is decided in runChoice, and mainMenuEntry
// lets through A to Q alone, so a new choice has to be added in all three places.
constexpr MenuChoice menuChoices[] = {
    {'A', 6, 10, "A. About Scholarkeep PLUS"},
    {'B', 8, 10, "B. Change DATE/TIME"},
    {'C', 10, 10, "C. Change On-Screen COLORS"},
    {'D', 12, 10, "D. Change DRIVE/DIRECTORY"},
    {'E', 14, 10, "E. CREATE a New Subject Area"},
    {'F', 16, 10, "F. ADD NEW Questions"},
    {'G', 18, 10, "G. MODIFY a Test Database"},
    {'H', 20, 10, "H. DELETE a Test Database"},
    {'I', 6, 45, "I. MERGE TWO Test Databases"},
    {'J', 8, 45, "J. Use PRINT Functions"},
    {'K', 10, 45, "K. Flash OVERVIEW"},
    {'L', 12, 45, "L. LEARN a Subject Area"},
    {'M', 14, 45, "M. Perfect MATCH"},
    {'N', 16, 45, "N. FLASH CARD Review"},
    {'O', 18, 45, "O. Practice TESTING (Random)"},
    {'P', 20, 45, "P. Review Previous SCORES"},
    {'Q', 23, 32, "Q. QUIT Program"},
};

// Clears what the previous flow left behind. A listOnly still set would make selectSubject return
// without waiting for a letter, and an editingFlow still set would make centralRecovery report a
// missing file as a full disk.
void resetFlowState(App& app) {
    app.flags = FlowFlags{};
    app.catalogue.listOnly = false;
    app.catalogue.bankCount = 0;
    app.shell.editingFlow = false;
}

// Runs the flow behind a menu letter; every flow ends in a fresh main-menu entry.
void runChoice(App& app, char choice) {
    switch (choice) {
        case 'A':
            showSplashAndAbout(app);
            break;
        case 'B':
            runDateTimeScreen(app);
            break;
        case 'C':
            // An empty dataPath means that no data directory has been settled yet, so start-up
            // goes on from the drive question once the colours are done.
            if (runColourScreen(app) == ColourExit::finished && app.shell.dataPath.empty())
                continueStartUpAtDriveQuestion(app);
            break;
        case 'D':
            runDriveDirectoryScreen(app);
            break;
        case 'E':
            // Set before the flow starts, here and for F to I, because centralRecovery reads it if
            // the flow fails.
            app.shell.editingFlow = true;
            createSubject(app);
            break;
        case 'F':
            app.shell.editingFlow = true;
            addQuestions(app);
            break;
        case 'G':
            app.shell.editingFlow = true;
            modifyDatabase(app);
            break;
        case 'H':
            app.shell.editingFlow = true;
            deleteTestDatabase(app);
            break;
        case 'I':
            app.shell.editingFlow = true;
            mergeDatabases(app);
            break;
        case 'J':
            runPrintMenu(app);
            break;
        case 'K':
        case 'M':
            app.flags.modeNumber =
                choice == 'K' ? DrillMode::flashOverview : DrillMode::perfectMatch;
            runFlashDrill(app);
            break;
        case 'N':
            // Unlike K and M, this choice leaves modeNumber at the value resetFlowState gave it.
            runFlashDrill(app);
            break;
        case 'L':
            runLearn(app);
            break;
        case 'O':
            runPracticeTest(app);
            break;
        case 'P':
            reviewScores(app);
            break;
        case 'Q':
            // Needs no break, since quitProgram throws and never returns.
            quitProgram(app);
        default:
            break;
    }
}

// With the due-first order: today's due count in the free space left of QUIT, and the
// statistics behind S on its right.
void drawDueOnMenu(App& app) {
    const std::optional<DueSummary> summary = dueSummary(app);
    if (!summary) return;
    try {
        readCatalogue(app.store());
    } catch (const DeviceError&) {
        // The due count is an extra, so an unreadable catalogue only leaves it off the menu
        // instead of leading to the error screen.
        app.closeAllFiles();
        return;
    }
    long due = 0;
    const CatalogueState& catalogue = app.catalogue;
    // Slots count from 1, and the subjects fill them without a gap up to the first free one.
    for (int slot = 1; slot < findFirstFreeSlot(catalogue); ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        const auto found = summary->bySubject.find(catalogue.subjectNames[index]);
        // Subjects are matched by name, and one without an entry in the summary adds nothing. The
        // count is capped at the questions the subject holds: 12 due in a bank of 10 add 10.
        if (found != summary->bySubject.end())
            due += std::min<long>(found->second.due, catalogue.questionCounts[index]);
    }
    Console& c = app.console;
    c.printAt(23, 8, "Due today:" + numberField(static_cast<float>(due)));
    c.printAt(23, 52, "S. STATISTICS");
}

}  // namespace

void drawMainMenu(App& app) {
    using namespace glyph;
    Console& c = app.console;
    const std::string side = glyphText(doubleVertical);
    c.showCursor(false);
    c.printAt(2, 5, frameLine(doubleTopLeft, doubleHorizontal, 69, doubleTopRight));
    c.printAt(3, 5, side + "  ");
    // With a date of ten characters the time starts in column 65, the place where mainMenuEntry
    // rewrites it; a change to the spacing here has to be made there too.
    c.print(c.dateText() + "             M A I N     M E N U               " + c.timeText());
    c.tabTo(75);
    c.print(side);
    // The single line under the title and over the quit choice, with the tee of the divider.
    const auto dividerLine = [](std::uint8_t tee) {
        // One tee, 34 lines, the middle tee, 34 lines and a closing tee make 71 columns, as wide
        // as the outer frame with its 69 and two corners. Starting in column 5, the middle tee
        // falls in column 40, on the divider.
        return frameLine(doubleSingleTeeRight, singleHorizontal, 34, tee) +
               repeatChar(34, singleHorizontal) + glyphText(doubleSingleTeeLeft);
    };
    c.printAt(4, 5, dividerLine(singleTeeDown));
    for (int row = 5; row <= 21; ++row) {
        c.printAt(row, 5, side);
        c.tabTo(40);
        c.print(glyphText(singleVertical));
        c.tabTo(75);
        c.print(side);
    }
    c.printAt(22, 5, dividerLine(singleTeeUp));
    c.printAt(23, 5, side);
    c.tabTo(75);
    c.print(side);
    c.printAt(24, 5, frameLine(doubleBottomLeft, doubleHorizontal, 69, doubleBottomRight));
    // The texts come last because they are written into the finished frame.
    for (const MenuChoice& choice : menuChoices) c.printAt(choice.row, choice.column, choice.text);
}

void quitProgram(App& app) {
    app.closeAllFiles();
    app.printer.endJob();
    app.console.setColours(15, 0);
    app.console.clearScreen();
    app.console.showCursor(false);
    // Shows the blanked screen now, as the exception that follows ends the menu loop and nothing
    // more is drawn by it.
    app.console.present();
    throw ProgramExit{0};
}

void mainMenuEntry(App& app) {
    Console& c = app.console;
    app.closeAllFiles();
    putHistoryAway(app);
    // The flag is also cleared by centralRecovery after a write-protected disk. Emptying dataPath
    // makes start-up settle the directory anew instead of keeping the one that failed.
    if (!app.shell.startedFlag) {
        app.shell.dataPath.clear();
        startUp(app, StartUpFrom::colours);
    }
    claimDataDirectory(app);
    backUpOncePerDay(app.store());
    // The pending error is set to zero as it is taken. If it stayed, each new entry would throw it
    // again and the menu could never be reached.
    if (const int pending = std::exchange(app.storeNotes.pendingError, 0); pending != 0)
        throw DeviceError(pending);
    resetFlowState(app);
    c.setWidth(80);
    c.setColours(app.shell.textColour, app.shell.backgroundColour);
    c.clearScreen();
    drawMainMenu(app);
    drawDueOnMenu(app);
    // Comes after drawDueOnMenu, which may have filled the catalogue for its count, so that the
    // chosen flow does not start with those entries.
    emptyCatalogueEntries(app.catalogue);
    // Set once per entry: a wrong key sounds the tone but does not put the attract screen off.
    app.shell.menuDeadline = c.elapsedSeconds() + attractDelaySeconds;

    while (true) {
        c.printAt(3, 65, c.timeText());
        // Awake for the clock's next second, or the attract screen if that comes first.
        const double wake = std::min(c.nextSecond(), app.shell.menuDeadline + 0.001);
        const std::string key = upperKey(c.waitForKey(wake));
        // The comparison is strict, which is why the wake-up time lies a thousandth past the
        // deadline; waking exactly on it would not count as late.
        if (c.elapsedSeconds() > app.shell.menuDeadline) {
            runAttractScreen(app);
            return;
        }
        // No key means that the wait ran out, and the next round brings the clock up to date.
        if (key.empty()) continue;
        if (key == keys::altD) {
            runCommandShellScreen(app);
            return;
        }
        // S lies beyond Q, so without the due-first order it falls through to the wrong-key tone.
        if (key == "S" && dueFirstOn(app)) {
            runStatisticsScreen(app);
            return;
        }
        if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Q') {
            runChoice(app, key[0]);
            return;
        }
        wrongKeyTone(c);
    }
}

void runProgram(App& app) {
    bool startingUp = true;
    bool toDriveDirectory = false;
    while (true) {
        try {
            if (startingUp) {
                // Both flags are cleared before the call they stand for, because the call may
                // throw. Cleared afterwards, a failing start-up or drive screen would be run again
                // without end.
                startingUp = false;
                startUp(app, StartUpFrom::commandLine);
            } else if (toDriveDirectory) {
                toDriveDirectory = false;
                runDriveDirectoryScreen(app);
            } else {
                mainMenuEntry(app);
            }
        } catch (const GoToMainMenu&) {
        } catch (const GoToDriveDirectory&) {
            toDriveDirectory = true;
        } catch (const DeviceError& error) {
            // Assigned in both cases, so recovery alone decides whether the next round opens the
            // drive screen or the menu.
            toDriveDirectory = centralRecovery(app, error.code) == RecoveryExit::driveDirectory;
        }
    }
}

}  // namespace sk
