/*
 * Shows the catalogue list, reads a name beside the first free slot, adds the subject and goes
 * straight on into the add loop. A full catalogue or a blank name ends the flow before a subject
 * is added. firstFreeSlot is read only after selectSubject has run.
 */
#include "editing/create_subject.h"

#include <algorithm>
#include <string>

#include "app/flow_exits.h"
#include "console/screen_kit.h"
#include "editing/add_questions.h"
#include "shell/select_subject.h"
#include "store/catalogue.h"
#include "store/question_record.h"
#include "store/test_database.h"

namespace sk {

namespace {

void showFullDirectoryMessage(Console& c) {
    c.clearScreen();
    c.tone(1000, 2);
    const auto line = [&c](int row, int column, const char* text) {
        c.locate(row, column);
        c.printLine(text);
    };
    line(5, 30, "******************");
    line(6, 30, "**     NOTE     **");
    line(7, 30, "******************");
    line(12, 10, "Sorry... You can't Create any Test Database Subjects in this");
    line(13, 10, "Test Data Directory... The current directory contains 20 Test");
    line(14, 10, "Test Database Subjects which is the maximum per directory.    ");
    line(16, 10, "Please insert another disk, create another directory or change");
    line(17, 10, "drives to create a new test.......");
    c.printAt(24, 20, "Press any Key to Return to Main Menu....");
    waitAnyKey(c);
}

// A name without the blanks around it: one that starts with a blank could never be chosen
// from the subject list.
std::string trimmedName(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // Blanks only, or nothing typed: the empty name makes createSubject return.
    if (first == std::string::npos) return {};
    // "  Math " has its first letter at 2 and its last at 5, so 5 - 2 + 1 = 4 characters are kept.
    // Blanks inside a name stay.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void createSubject(App& app) {
    Console& c = app.console;
    app.catalogue.listOnly = true;
    selectSubject(app);
    app.closeAllFiles();
    const int slot = app.catalogue.firstFreeSlot;
    if (slot > catalogueSlots) {
        showFullDirectoryMessage(c);
        return;
    }
    // The letter goes where the list would show the slot.
    if (slot <= 10) {
        // Slots 1 to 10 take every second row of the left column: slot 1 is on row 5, slot 10 on
        // row 23.
        c.locate(2 * slot + 3, 4);
    } else {
        // Slot 11 starts the right column on row 5 again, and slot 20 ends it on row 23.
        c.locate(2 * slot - 17, 42);
    }
    // Slot 1 gives A and slot 20 gives T.
    c.print(std::string("<") + static_cast<char>('A' + slot - 1) + ">");
    const std::string name = trimmedName(c.inputLine(" ", LineForm::wholeLine, true));
    if (name.empty()) return;
    if (const AddedSubject added = addSubject(app.store(), name); added.slot != 0)
        app.editing.catalogueLength = added.catalogueLength;
    app.catalogue.listOnly = false;
    runAddLoop(app);
}

}  // namespace sk
