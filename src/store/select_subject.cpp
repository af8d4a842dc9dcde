/*
 * Shows the catalogue's subjects as a lettered list in two halves and turns the key pressed into
 * the chosen subject, whose index, file name, name and question count are left in the shared
 * CatalogueState. The score counter is seen to first, then the catalogue is emptied and read again
 * before the list is drawn. The ways out to other screens are exceptions, so a normal return means
 * that a subject was chosen or, with listOnly set, that subjectIndex holds the first free slot.
 */
#include "store/select_subject.h"

#include <algorithm>
#include <optional>

#include "app/flow_exits.h"
#include "console/cp437.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "store/catalogue.h"
#include "store/question_record.h"
#include "store/score_counter.h"

namespace sk {

namespace {

constexpr const char* titleText = "          The Scholarkeep - Test Bank Manager          ";
constexpr const char* promptText = "Please Select a Test Subject or Press <RETURN> for Main Menu.";
constexpr std::size_t listedNameLength = 25;

void drawTitleLine(Console& c) {
    c.printAt(2, 4, c.dateText() + titleText + c.timeText());
}

void drawCatalogueFrame(Console& c) {
    using namespace glyph;
    // A row split in two halves of 37 cells at column 40.
    const auto splitRow = [](std::uint8_t left, std::uint8_t fill, std::uint8_t middle,
                             std::uint8_t right) {
        return frameLine(left, fill, 37, middle) + repeatChar(37, fill) + glyphText(right);
    };
    c.clearScreen();
    c.printAt(1, 2, frameLine(doubleTopLeft, doubleHorizontal, 75, doubleTopRight));
    c.printAt(2, 2, glyphText(doubleVertical) + " ");
    drawTitleLine(c);
    // The bar is printed straight after the title line, so that line must fill columns 4 to 76 for
    // the bar to land in column 78 under the corner.
    c.print(" " + glyphText(doubleVertical));
    c.printAt(3, 2, splitRow(doubleTeeRight, doubleHorizontal, singleDownOnDouble, doubleTeeLeft));
    for (int row = 4; row <= 23; ++row)
        c.printAt(row, 2, splitRow(doubleVertical, ' ', singleVertical, doubleVertical));
    c.printAt(24, 2,
              splitRow(doubleBottomLeft, doubleHorizontal, singleUpOnDouble, doubleBottomRight));
}

// Lists slots 1.. until the first free one, ten a side; returns that first free slot (21 when
// all twenty are subjects).
int listSubjects(App& app) {
    Console& c = app.console;
    const CatalogueState& catalogue = app.catalogue;
    const int firstFree = findFirstFreeSlot(catalogue);
    for (int slot = 1; slot < firstFree; ++slot) {
        const bool left = slot <= 10;
        const auto index = static_cast<std::size_t>(slot);
        // Subjects stand on every second row: slot 1 is <A> on row 5, slot 10 is <J> on row 23,
        // and slot 11, <K>, is back on row 5 at column 42. The name is cut to 25 characters so
        // that it ends before the count at column 34 or 73.
        c.locate(5 + 2 * ((slot - 1) % 10), left ? 4 : 42);
        c.print(std::string("<") + static_cast<char>('A' + slot - 1) + "> " +
                catalogue.subjectNames[index].substr(0, listedNameLength));
        c.tabTo(left ? 34 : 73);
        c.print(formatUsing("###", static_cast<float>(catalogue.questionCounts[index])));
    }
    return firstFree;
}

void showNoCatalogueNotice(App& app) {
    Console& c = app.console;
    c.clearScreen();
    c.printAt(6, 30, "********************");
    c.printAt(7, 30, "**      NOTE      **");
    c.printAt(8, 30, "********************");
    c.printAt(12, 20, "There isn't any Test Data Bases in the");
    c.printAt(13, 20, "Directory: " + app.shell.dataPath);
    c.printAt(20, 20, "Press any Key to Continue........");
    waitAnyKey(c);
}

// After the notice for a missing catalogue, go on as start-up does once its catalogue is
// there: the score counter, then the main menu for a diskette drive, else the drive and
// directory screen.
[[noreturn]] void continueAfterMissingCatalogue(App& app) {
    makeFreshCatalogue(app);
    if (!readOrRecreateScoreCounter(app)) throw GoToMainMenu{};
    // An empty path has no first letter to take; the null matches neither diskette drive and so
    // leads to the drive and directory screen.
    const char drive = app.shell.dataPath.empty() ? '\0' : upperLetter(app.shell.dataPath[0]);
    if (drive == 'A' || drive == 'B') throw GoToMainMenu{};
    throw GoToDriveDirectory{};
}

// The letter of a listed slot, or 0.
int chosenSlot(const std::string& key, int firstFreeSlot) {
    // With slots 1 to 3 in use firstFreeSlot is 4: C gives 3, while D, a digit or a key text
    // longer than one character gives 0.
    if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z') return 0;
    const int slot = key[0] - 'A' + 1;
    return slot < firstFreeSlot ? slot : 0;
}

}  // namespace

void selectSubject(App& app) {
    Console& c = app.console;
    CatalogueState& catalogue = app.catalogue;

    readOrRecreateScoreCounter(app);
    emptyCatalogueEntries(catalogue);

    std::optional<int> failure;
    try {
        readCatalogue(app);
    } catch (const DeviceError& error) {
        failure = error.code;
    }
    if (failure) {
        showNoCatalogueNotice(app);
        // This call does not return. Any other error goes to the main menu without
        // makeFreshCatalogue being called.
        if (*failure == errc::fileNotFound) continueAfterMissingCatalogue(app);
        throw GoToMainMenu{};
    }

    // Full means twenty subjects in use, however many lines hold them: after a delete the
    // file may hold 21 lines with a slot free among them.
    if (catalogue.listOnly && findFirstFreeSlot(catalogue) > catalogueSlots) {
        catalogue.firstFreeSlot = catalogueSlots + 1;
        catalogue.subjectIndex = catalogue.firstFreeSlot;
        return;
    }

    drawCatalogueFrame(c);
    catalogue.firstFreeSlot = listSubjects(app);
    if (catalogue.listOnly) {
        catalogue.subjectIndex = catalogue.firstFreeSlot;
        return;
    }

    c.printAt(25, 5, promptText);
    if (catalogue.firstFreeSlot == 1) {
        showNoCatalogueNotice(app);
        throw GoToMainMenu{};
    }

    int slot = 0;
    while (slot == 0) {
        drawTitleLine(c);
        // An empty key means that the second ran out without a press; going round again redraws
        // the title line and so keeps its clock running.
        const std::string key = upperKey(c.waitForKey(c.nextSecond()));
        if (key.empty()) continue;
        if (key == keys::enter) throw GoToMainMenu{};
        slot = chosenSlot(key, catalogue.firstFreeSlot);
        if (slot == 0) wrongKeyTone(c);
    }

    const auto index = static_cast<std::size_t>(slot);
    catalogue.subjectIndex = slot;
    catalogue.testFileName = testFileNameFor(slot);
    const std::string& name = catalogue.subjectNames[index];
    // The cast keeps characters above 127 from counting as negative, and so as blank, where char
    // is signed. bankCount and subjectName are set after this test, so a blank name does not reach
    // them.
    if (name.empty() || static_cast<unsigned char>(name[0]) <= ' ') throw GoToMainMenu{};
    catalogue.bankCount = catalogue.questionCounts[index];
    catalogue.subjectName = name;
}

// Sets the same four fields as selectSubject, without its screen or its test for a blank name. The
// slot is used as an index unchecked, so the catalogue must be read first.
void chooseSubject(CatalogueState& catalogue, int slot) {
    const auto index = static_cast<std::size_t>(slot);
    catalogue.subjectIndex = slot;
    catalogue.testFileName = testFileNameFor(slot);
    catalogue.subjectName = catalogue.subjectNames[index];
    catalogue.bankCount = catalogue.questionCounts[index];
}

void drawSelectionHeader(Console& console) {
    drawTitleLine(console);
}

}  // namespace sk
