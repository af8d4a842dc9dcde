#include "shell/start_up.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include "console/cp437.h"
#include "console/program_exit.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "files/file_registry.h"
#include "files/text_file.h"
#include "shell/information_screens.h"
#include "shell/main_menu.h"
#include "shell/settings_screens.h"
#include "store/catalogue.h"
#include "store/change_journal.h"
#include "store/data_files.h"
#include "store/score_counter.h"

namespace sk {
namespace {

constexpr const char* colourFileName = "ZEB.CRT";

bool isDriveLetter(const std::string& key) {
    return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
}

// The directory must take a file: create the probe, close it, delete it. Any failure means
// the directory is not used, without a word.
void proveWritable(App& app) {
    const std::string probe = app.shell.dataPath + "temp";
    try {
        TextFile file(app.files, probe, TextMode::write);
        file.close();
        TextFile::removeFile(app.files, probe);
    } catch (const DeviceError&) {
        app.shell.dataPath.clear();
    }
}

// How long a start waits for a folder another program holds.
constexpr auto lockWait = std::chrono::seconds(5);
constexpr auto lockPoll = std::chrono::milliseconds(50);

// A change a crash cut short is finished before the menu comes. If that fails, the journal
// stays for the next catalogue read, whose failure goes to the handler in force; a journal
// set aside is told on the error screen as soon as the menu is due.
void finishChangeCutShort(App& app) {
    try {
        finishInterruptedChange(app.store());
    } catch (const DeviceError& error) {
        app.closeAllFiles();
        if (error.code == errc::journalSetAside) app.storeNotes.pendingError = error.code;
    }
}

// A colour number from the file. Text that is not a number, or one the screen could not
// show, counts as a failed read, so a damaged file brings the colour question instead of
// an unreadable screen.
int colourFrom(std::optional<float> value, int highest) {
    if (!value || !(*value > -0.5f && *value < static_cast<float>(highest) + 0.5f))
        throw DeviceError(errc::illegalArgument);
    return static_cast<int>(std::lround(*value));
}

void readColourFile(App& app) {
    ShellState& shell = app.shell;
    shell.startedFlag = true;
    shell.textColour = 15;
    shell.backgroundColour = 0;
    shell.colourFileMissing = false;
    try {
        TextFile file(app.files, colourFileName, TextMode::read);
        shell.textColour = colourFrom(file.readExactNumber(), 15);
        shell.backgroundColour = colourFrom(file.readExactNumber(), 7);
        file.close();
    } catch (const DeviceError&) {
        shell.colourFileMissing = true;
        return;
    }
    // Text in the colour of its background cannot be read: the question comes, on the
    // usual white on black.
    if (shell.textColour == shell.backgroundColour) {
        shell.textColour = 15;
        shell.backgroundColour = 0;
        shell.colourFileMissing = true;
    }
}

// Waits for a drive letter; Esc ends the run while no drive has been tried yet.
char askDriveLetter(App& app) {
    Console& c = app.console;
    c.showCursor(false);
    c.printAt(23, 4, " What Drive Will Hold Your TEST    ");
    c.printAt(24, 4, " Data Base? (Please Enter A - Z)   ");
    while (true) {
        const std::string key = upperKey(c.waitKey());
        if (key == keys::esc && app.shell.dataPath.empty()) quitProgram(app);
        if (isDriveLetter(key)) return key[0];
        wrongKeyTone(c);
    }
}

// The catalogue of the new drive, made when it is missing. False when the drive cannot be
// read at all (not ready, no disk).
bool catalogueReadable(App& app) {
    try {
        readCatalogueSettingAside(app);
    } catch (const DeviceError& error) {
        // Whatever the failed read left open goes, so that every retry starts clean.
        app.closeAllFiles();
        if (error.code != errc::fileNotFound) return false;
        makeFreshCatalogue(app.store());
    }
    return true;
}

}  // namespace

int readCatalogueSettingAside(App& app) {
    try {
        return readCatalogue(app.store());
    } catch (const DeviceError& error) {
        if (error.code != errc::journalSetAside) throw;
        app.closeAllFiles();
        app.storeNotes.pendingError = error.code;
    }
    return readCatalogue(app.store());
}

void claimDataDirectory(App& app) {
    if (app.shell.dataPath.empty()) return;
    std::filesystem::path folder;
    try {
        folder = app.files.directory().resolveFolder(app.shell.dataPath);
    } catch (const DeviceError&) {
        return;
    }
    if (!hostfile::folderExists(folder)) return;
    // Print jobs appended to a bank, the catalogue or the review history would ruin it.
    if (const std::string refusal = printerFileRefusal(app.printer.settings().destination, folder);
        !refusal.empty())
        throw ProgramExit{
            2, refusal + " Nothing in " + cp437ToUtf8(app.shell.dataPath) + " was changed."};
    std::error_code ignored;
    if (app.dataLock.exclusive() &&
        app.dataLock.folder() == std::filesystem::weakly_canonical(folder, ignored))
        return;
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    while (!app.dataLock.tryHold(folder, true)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw ProgramExit{1, "the data directory " + cp437ToUtf8(app.shell.dataPath) + " (" +
                                     folder.string() +
                                     ") is in use by another Scholarkeep PLUS or an import; "
                                     "nothing there was changed. Quit the other one first."};
        }
        std::this_thread::sleep_for(lockPoll);
    }
    finishChangeCutShort(app);
    removeLeftovers(app.store());
}

void continueStartUpAtDriveQuestion(App& app) {
    Console& c = app.console;
    while (true) {
        const char letter = askDriveLetter(app);
        app.shell.dataPath = std::string(1, letter) + ":\\";
        claimDataDirectory(app);
        if (catalogueReadable(app)) break;
        // dataPath keeps the failed drive, so Esc no longer ends the run from here on.
        c.printAt(23, 4, std::string(" Sorry... Drive '") + letter + "' isn't ready..");
        c.printAt(24, 4, "   Press any Key to Continue...    ");
        waitAnyKey(c);
    }
    if (!readOrRecreateScoreCounter(app.store(), app.shell.scoreCount)) return;
    const char drive = app.shell.dataPath[0];
    if (drive == 'A' || drive == 'B') return;
    c.setWidth(80);
    runDriveDirectoryScreen(app);
}

void startUp(App& app, StartUpFrom from) {
    app.storeNotes.dailyBackupChecked.clear();
    if (from == StartUpFrom::commandLine) {
        app.shell.versionText = "3.60";
        app.shell.dataPath = dataPathFromCommandLine(app.settings.commandLine);
        claimDataDirectory(app);
        if (!app.shell.dataPath.empty()) proveWritable(app);
    } else {
        app.shell.dataPath.clear();
    }
    readColourFile(app);
    if (!app.shell.dataPath.empty()) {
        // The menu comes at once, and its score review shows the log the counter covers.
        readOrRecreateScoreCounter(app.store(), app.shell.scoreCount);
        return;
    }

    showTitleScreen(app);
    if (app.shell.colourFileMissing) {
        Console& c = app.console;
        c.showCursor(false);
        c.printAt(24, 4, "Do You have a Color Monitor? [Y/N] ");
        if (waitYesNo(c) == "Y") {
            app.shell.textColour = 15;
            app.shell.backgroundColour = 1;
            // Esc there keeps the colours for this run and goes to the menu with no drive.
            if (runColourScreen(app) == ColourExit::escaped) return;
        } else {
            saveColourFile(app);
        }
    }
    continueStartUpAtDriveQuestion(app);
}

}  // namespace sk
