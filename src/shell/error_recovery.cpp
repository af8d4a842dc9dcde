/*
 * Turns an error code into a status screen with a two-line message, waits for a key and tells the
 * caller where to go on. The code is matched in a chain of tests whose order matters, and
 * app.shell.editingFlow decides between two readings of a missing file. Besides the return value,
 * the outcome travels through app.shell.startedFlag, which mainMenuEntry looks at on its next run.
 */
#include "shell/error_recovery.h"

#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "store/change_journal.h"
#include "store/test_database.h"

namespace sk {
namespace {

void drawErrorStatusScreen(Console& c) {
    c.clearScreen();
    c.showCursor(false);
    beeps(c, 2);
    drawStatusFrame(c, "     The Scholarkeep - Error Status     ", 13);
}

void showMessage(Console& c, const std::string& first, const std::string& second) {
    c.printAt(7, 11, first);
    c.printAt(8, 11, second);
}

}  // namespace

RecoveryExit centralRecovery(App& app, int code) {
    Console& c = app.console;
    // The error may have come on the 40-column title.
    c.setWidth(80);
    drawErrorStatusScreen(c);

    // The main menu is the default; only a missing file outside an editing flow changes it.
    RecoveryExit exit = RecoveryExit::mainMenu;
    const bool writeProtected = code == errc::permissionDenied;
    // This test has to come before the next one, which also accepts fileNotFound: what is left for
    // that branch is a file missing while an editing flow runs, and it is reported like a full
    // disk.
    if (code == errc::fileNotFound && !app.shell.editingFlow) {
        app.closeAllFiles();
        showMessage(
            c, "You have inserted a disk different disk without logging on",
            "the disk.                           Error" + numberField(static_cast<float>(code)));
        exit = RecoveryExit::driveDirectory;
    } else if (code == errc::diskFull || code == errc::fileNotFound) {
        // Files are closed before the scratch file is removed, so that it is not deleted while
        // still open.
        app.closeAllFiles();
        removeScratchFile(app.store());
        showMessage(c, "The Disk is almost FULL, you'll have to start another TEST",
                    "DATA DISK to enter another question.");
    } else if (code == errc::journalSetAside) {
        app.closeAllFiles();
        // The name noted in storeNotes is shown when there is one, and the standard set-aside name
        // otherwise.
        showMessage(
            c, "A change left unfinished could not be carried through safely;",
            "its journal was kept as " +
                (app.storeNotes.journalSetAsideAs.empty() ? std::string(setAsideJournalName)
                                                          : app.storeNotes.journalSetAsideAs) +
                ", the disk left as it was.");
    } else if (code == errc::restoreFinished) {
        app.closeAllFiles();
        showMessage(c, "A restore of a backup was cut short; it has been carried",
                    "through, and the data files are those of the backup now.");
    } else if (code == errc::tooManyQuestions) {
        app.closeAllFiles();
        showMessage(c, "This TEST DATA BASE holds 100,000 questions, the most it can",
                    "hold. Start another TEST DATA BASE to enter more questions.");
    } else if (!writeProtected) {
        // No files are closed in this branch; mainMenuEntry does that first thing when the menu
        // comes back.
        showMessage(c, "An unexpected error has occured, If you report this error, ",
                    "report Error #" + numberField(static_cast<float>(code)) + " to " +
                        app.settings.supportPhone + ".");
    } else {
        app.closeAllFiles();
        // The first three characters of the path are its drive part, so C:\DATA is shown as C:\.
        showMessage(c, "The Disk located in Disk Drive >" + app.shell.dataPath.substr(0, 3),
                    "is WRITE PROTECTED! Remove write protect tab and start over.");
    }
    c.printAt(11, 20, "Press any Key to Return to the Main Menu...");
    waitAnyKey(c);
    // Start-up runs again at the next menu entry, so a new disk can be chosen.
    if (writeProtected) app.shell.startedFlag = false;
    return exit;
}

}  // namespace sk
