/*
 * Blanks the working question, runs the editor on it and writes the result as a record, once or in
 * a loop. runAddLoop raises the question count and sets the record number, enterNewQuestion has
 * that question typed and saves it, and a GoToMainMenu exception leaves the loop when the user
 * abandons it. An insertion into the middle of a bank calls enterNewQuestion by itself, so
 * currentRecord, questionNumber and catalogueLength must be set by the caller.
 */
#include "editing/add_questions.h"

#include "app/flow_exits.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "shell/select_subject.h"
#include "store/catalogue.h"
#include "store/change_journal.h"
#include "store/test_database.h"

namespace sk {

namespace {

constexpr const char* instructionText =
    "Enter a Question and Alternative Answers (A, B, C, D, E, etc.)          ";
constexpr const char* wrapText =
    "Auto-Wrap Around exists, but, you may End a Line with the <ENTER> Key.  ";
constexpr const char* standByText =
    "Stand by..........                                                  ";
constexpr const char* savingText =
    "                     Saving your Question ..........                    ";
constexpr const char* savedText =
    "Your Question has been saved...                                       ";
constexpr const char* moreText =
    "Do you want add more questions to this test database?  <Y>es  or  <N>o";

}  // namespace

EditorResult editWorkingQuestion(App& app) {
    EditorResult result;
    bool refused = false;
    do {
        result = editQuestion(app.console, app.shell.textColour, app.shell.backgroundColour,
                              app.question.workingQuestion, false, refused);
        // A restart follows a refusal of the empty question, which must not pass unchecked.
        refused = true;
    } while (result == EditorResult::restart);
    return result;
}

void showSavingMessage(Console& console) {
    console.showCursor(false);
    console.printAt(22, 6, standByText);
    console.printAt(23, 6, savingText);
}

bool enterNewQuestion(App& app) {
    Console& c = app.console;
    WorkingQuestion& question = app.question.workingQuestion;
    // Entries count from 1 and entry 0 is left alone. Each gets a full line of blanks, so nothing
    // of the previous question stays in the grid.
    for (int entry = 1; entry <= questionRecord::fieldCount; ++entry)
        question[static_cast<std::size_t>(entry)] = std::string(questionRecord::textLineWidth, ' ');
    c.printAt(3, 57, formatUsing("Question ###", static_cast<float>(app.editing.questionNumber)));
    c.printAt(3, 69, formatUsing(" of ###", static_cast<float>(app.catalogue.bankCount)));
    c.printAt(22, 6, instructionText);
    c.printAt(23, 6, wrapText);
    // The test comes before the editor, so that a lack of space shows before a question is typed.
    checkFreeSpace(app.store());

    if (editWorkingQuestion(app) == EditorResult::abandon) return false;
    showSavingMessage(c);
    // For an added question the record is written before the catalogue that counts it.
    writeQuestion(app.question);
    // An insertion's room is no longer to be closed at the next start: it holds the question.
    dropHeldChange(app.store());
    rewriteCatalogue(app.store(), app.editing.catalogueLength);
    return true;
}

void runAddLoop(App& app) {
    Console& c = app.console;
    CatalogueState& catalogue = app.catalogue;
    openTestDatabase(app.store());
    drawSubjectScreen(c, catalogue.subjectName);
    while (true) {
        // The new total is tested before any count is raised; 1L makes the sum a long.
        checkQuestionCount(catalogue.bankCount + 1L);
        ++catalogue.bankCount;
        // bankCount and the subject's entry in questionCounts must rise together. With 12
        // questions the new one is 13, and the record and header numbers follow.
        catalogue.questionCounts[static_cast<std::size_t>(catalogue.subjectIndex)] =
            catalogue.bankCount;
        app.question.currentRecord = catalogue.bankCount;
        app.editing.questionNumber = catalogue.bankCount;
        if (!enterNewQuestion(app)) throw GoToMainMenu{};

        c.tone(1000, 2);
        c.showCursor(false);
        c.printAt(22, 6, savedText);
        c.printAt(23, 6, moreText);
        if (waitYesNo(c) == "N") return;
    }
}

void addQuestions(App& app) {
    selectSubject(app);
    // runAddLoop needs this length for its catalogue rewrites; it is worked out once the selection
    // is done.
    app.editing.catalogueLength = lastSubjectSlot(app.catalogue);
    runAddLoop(app);
}

}  // namespace sk
