#pragma once
// Adding questions to a subject: each new question is typed in the editor on a blank grid,
// saved as the next record of the subject's test database and counted in the catalogue at
// once; then the user is asked whether to add more.

#include "app/app.h"
#include "editing/question_editor.h"

namespace sk {

// Main-menu choice F: the subject selection, then the add loop. Ends in the main menu.
void addQuestions(App& app);

// The add loop on the selected subject (subjectIndex, testFileName, subjectName, bankCount
// and app.editing.catalogueLength set): opens its test database and draws the subject screen
// first. Returns when the user wants no more questions; leaves for the main menu when a
// question is abandoned.
void runAddLoop(App& app);

// The editor on the working question in the user's colours, called again at once for as long
// as it asks to start again: EditorResult::save or EditorResult::abandon.
EditorResult editWorkingQuestion(App& app);

// "Stand by" and "Saving your Question" in the lower box, while a question is written.
void showSavingMessage(Console& console);

// One new question: a blank working question, the header with questionNumber and bankCount,
// the instructions, the free-space test and the editor; a finished question is written as
// record currentRecord and the catalogue rewritten (catalogueLength entries) before this
// returns true. False when the user abandoned the question: nothing was written.
bool enterNewQuestion(App& app);

}  // namespace sk
