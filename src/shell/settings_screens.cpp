#include "shell/settings_screens.h"

#include "console/cp437.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "files/text_file.h"
#include "shell/information_screens.h"
#include "shell/start_up.h"
#include "store/catalogue.h"
#include "store/score_counter.h"

namespace sk {
namespace {

bool isDriveLetter(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

// The frame shared by the date and time screen and the drive and directory screen: a double
// frame with its title on row 4 and a single line under it. Entries stop at its inner edge.
constexpr int frameLeft = 10;
constexpr int frameInnerWidth = 59;
constexpr int frameInnerRight = frameLeft + frameInnerWidth;  // column 69; the side is at 70

void drawSettingsFrame(Console& c, std::string_view title) {
    c.clearScreen();
    drawDoubleFrame(c, 3, 21, frameLeft, frameInnerWidth);
    c.printAt(4, 24, title);
    c.printAt(5, 10,
              frameLine(glyph::doubleSingleTeeRight, glyph::singleHorizontal, 59,
                        glyph::doubleSingleTeeLeft));
}

// Clears the entry row and leaves a message on rows 19 and 20 for the next entry. The rows
// are blanked first: the two messages differ in length, and one must not leave a letter of
// the other behind.
void showPathMessage(Console& c, std::string_view first, std::string_view second) {
    c.printAt(17, 19, std::string(frameInnerRight - 19 + 1, ' '));
    c.printAt(19, 20, std::string(42, ' '));
    c.printAt(20, 20, std::string(42, ' '));
    c.printAt(19, 20, first);
    c.printAt(20, 20, second);
}

}  // namespace

int nextTextColour(int textColour, int backgroundColour) {
    int next = textColour + 1;
    if (next == backgroundColour) ++next;
    if (next > 15) next = 0;
    if (next == backgroundColour) ++next;
    return next;
}

int nextBackgroundColour(int textColour, int backgroundColour) {
    int next = backgroundColour + 1;
    if (next == textColour) ++next;
    if (next > 7) next = 0;
    if (next == textColour) ++next;
    return next;
}

ColourExit runColourScreen(App& app) {
    Console& c = app.console;
    ShellState& shell = app.shell;
    while (true) {
        showTitleScreen(app);
        c.locate(24, 4, false);
        c.print("<T>ext   <B>ackground   <F>inished ");
        bool redraw = false;
        while (!redraw) {
            const std::string key = upperKey(c.waitKey());
            if (key == "T") {
                shell.textColour = nextTextColour(shell.textColour, shell.backgroundColour);
                redraw = true;
            } else if (key == "B") {
                shell.backgroundColour =
                    nextBackgroundColour(shell.textColour, shell.backgroundColour);
                redraw = true;
            } else if (key == "F") {
                saveColourFile(app);
                return ColourExit::finished;
            } else if (key == keys::esc) {
                return ColourExit::escaped;
            } else {
                // Longer than the usual wrong-key tone.
                c.tone(1000, 3);
            }
        }
    }
}

void saveColourFile(App& app) {
    TextFile file(app.files, "ZEB.CRT", TextMode::replace);
    file.printRecord({PrintItem{static_cast<float>(app.shell.textColour), true},
                      PrintItem{static_cast<float>(app.shell.backgroundColour), false}});
    file.close();
}

void runDateTimeScreen(App& app) {
    Console& c = app.console;
    while (true) {
        drawSettingsFrame(c, "D A T E / T I M E    U P D A T E");
        c.printAt(8, 20, "Current Date is: " + c.dateText());
        c.locate(9, 20);
        const std::string date = c.inputLine(
            "Please Enter New Date (mm-dd-yy): ", LineForm::singleItem, false, frameInnerRight);
        if (!date.empty()) {
            try {
                c.setDate(date);
            } catch (const DeviceError&) {
                continue;  // a refused date: the whole screen again
            }
        }
        break;
    }
    c.printAt(11, 25, "Your New Date is: " + c.dateText());

    bool retry = false;
    while (true) {
        c.printAt(14, 20, "Current Time is: " + c.timeText());
        // What was typed before stays out of the way of the new entry.
        if (retry) c.printAt(15, 20, std::string(frameInnerRight - 20 + 1, ' '));
        c.locate(15, 20);
        const std::string time = c.inputLine(
            "Please Enter New Time (hh:mm:ss): ", LineForm::singleItem, false, frameInnerRight);
        if (!time.empty()) {
            try {
                c.setTime(time);
            } catch (const DeviceError&) {
                retry = true;
                continue;  // a refused time: from the current time again, the date lines stay
            }
        }
        break;
    }
    c.printAt(17, 25, "Your New Time is: " + c.timeText());
    c.printAt(19, 25, "Press Any Key to Continue.....");
    while (true) {
        c.printAt(17, 25, "Your New Time is: " + c.timeText());
        if (!c.waitForKey(c.nextSecond()).empty()) return;
    }
}

std::optional<std::string> repairDrivePath(std::string_view typed) {
    std::string entry = upperText(typed);
    if (entry.size() == 1)
        entry += ":\\";
    else if (entry.size() == 2)
        entry += "\\";
    if (entry.empty() || !isDriveLetter(static_cast<unsigned char>(entry[0]))) return std::nullopt;

    // From here the entry has at least three characters.
    if (entry[1] != ':') {
        const auto second = static_cast<unsigned char>(entry[1]);
        if (second < 'A')
            entry[1] = ':';  // a digit, blank or semicolon typed for the colon
        else if (isDriveLetter(second))
            entry.insert(1, ":");
    }
    if (entry[2] != '\\') {
        const auto third = static_cast<unsigned char>(entry[2]);
        if (third < 'A' || isDriveLetter(third)) entry.insert(2, "\\");
    }
    if (entry.back() != '\\') entry += '\\';
    return entry;
}

void runDriveDirectoryScreen(App& app) {
    Console& c = app.console;
    emptyCatalogueEntries(app.catalogue);
    if (c.screen().width() != 80) c.setWidth(80);
    drawSettingsFrame(c, "C H A N G E   DRIVE/DIRECTORY");
    c.showCursor(false);
    c.printAt(8, 20, "Your Current Drive and Path is:");
    c.printAt(10, 20, app.shell.dataPath);
    c.printAt(12, 20, "Do You Want to Select a New Drive");
    c.printAt(13, 20, "or Path Name?   <Y>es  or  <N>o");

    while (true) {
        const std::string key = upperKey(c.waitKey());
        if (key == keys::enter || key == "N") return;
        if (key == "Y") break;
        wrongKeyTone(c);
    }

    while (true) {
        c.locate(15, 20, false);
        c.print("Enter Entire 'New Drive and Path'.");
        c.locate(17, 20, true);
        const std::string entry = c.inputLine(">", LineForm::singleItem, false, frameInnerRight);
        c.showCursor(false);
        if (entry.empty()) return;

        const std::optional<std::string> path = repairDrivePath(entry);
        if (!path) {
            wrongKeyTone(c);
            showPathMessage(c, "Drive indicated was invalid. Please select",
                            "A, B, or C for your Drive indicator.     ");
            continue;
        }
        app.shell.dataPath = *path;
        claimDataDirectory(app);
        try {
            readCatalogueSettingAside(app);
        } catch (const DeviceError& error) {
            if (error.code == errc::fileNotFound) {
                makeFreshCatalogue(app.store());
                return;
            }
            // The failed entry stays in dataPath while the user tries again.
            showPathMessage(c, "Either the Drive/Path is invalid or there",
                            "is no Test Data Base in the selected DIR.");
            continue;
        }
        readOrRecreateScoreCounter(app.store(), app.shell.scoreCount);
        return;
    }
}

}  // namespace sk
