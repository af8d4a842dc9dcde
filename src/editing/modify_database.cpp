#include "editing/modify_database.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/flow_exits.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "editing/add_questions.h"
#include "history/flow_history.h"
#include "shell/select_subject.h"
#include "store/catalogue.h"
#include "store/progress_throttle.h"
#include "store/test_database.h"

namespace sk {

namespace {

constexpr const char* menuTitle = " Test Database Modification Menu ";
constexpr const char* browsingKeys =
    "<Q>uestion   <N>ext   <P>revious   <E>dit   <I>nsert   <D>elete   <M>ainmenu";
constexpr const char* insertionKeys =
    "<Q>uestion   <N>ext   <P>revious   <B>egin Insertion   <A>bandon Insertion  ";
constexpr const char* statusText =
    "What would you like to do ...............                               ";
constexpr const char* goToPrompt = "Enter Question You need to see: ";
constexpr const char* deleteQuestionText =
    "              Are you sure you want to DELETE this question?                ";
constexpr const char* yesNoText =
    "                     Please Enter   <Y>es   or   <N>o                       ";
constexpr const char* deleteStandByText =
    "Stand by Pal ......  This Could Take a while.......                     ";
constexpr const char* deletingText =
    "          Deleting Question and Updating Test Database......            ";
constexpr const char* onlyQuestionText =
    "Only question left:  remove the whole subject with <H> at the Main Menu.";
constexpr const char* makingRoomText =
    "Stand by .....   Making room for New Question .....                     ";
constexpr const char* nothingBeforeText =
    "     Before Questions Were Ever Thought Of!                            ";

// The progress line of a record move: START at column 4, FINISH at 70, the first block at
// column 11 and the run of up to 58 blocks from column 12.
constexpr int progressRow = 22;
constexpr int progressBlocks = 58;

// The two key sets of the flow.
enum class Loop { browsing, insertion };

long& currentRecord(App& app) {
    // A reference, so assigning to it moves the whole flow to another question. Records count from
    // 1, and the steps here keep the number between 1 and bankCount.
    return app.question.currentRecord;
}

void showModifyMenu(Console& c) {
    using namespace glyph;
    // Two corners, 23 and 22 line characters and the 33-character title add up to the full 80
    // columns.
    c.printAt(20, 1,
              glyphText(doubleTopLeft) + repeatChar(23, doubleHorizontal) + menuTitle +
                  repeatChar(22, doubleHorizontal) + glyphText(doubleTopRight));
    // Row 24 is drawn whole first, which wipes the insertion keys or a yes/no line before the
    // browsing keys go in.
    for (const int row : {21, 22, 24})
        c.printAt(row, 1, frameLine(doubleVertical, ' ', 78, doubleVertical));
    c.printAt(23, 1, frameLine(doubleTeeRight, doubleHorizontal, 78, doubleTeeLeft));
    c.printAt(24, 3, browsingKeys);
    c.printAt(25, 1, frameLine(doubleBottomLeft, doubleHorizontal, 78, doubleBottomRight));
}

void showHeader(App& app) {
    Console& c = app.console;
    c.showCursor(false);
    c.printAt(3, 57, formatUsing("Question ###", static_cast<float>(currentRecord(app))));
    c.printAt(3, 69, formatUsing(" of ###", static_cast<float>(app.catalogue.bankCount)));
}

void showModifyStatus(App& app) {
    app.console.showCursor(false);
    app.console.printAt(22, 4, statusText);
    showHeader(app);
}

void showQuestion(App& app) {
    editQuestion(app.console, app.shell.textColour, app.shell.backgroundColour,
                 app.question.workingQuestion, true);
}

// A progress report for a move of the records from p on: blocks(done) is how many blocks
// the run from column 12 shows after done records have moved (at least one).
template <typename Blocks>
MoveProgress progressLine(Console& c, Blocks blocks) {
    // A first report works out to 0 blocks for a deletion and to less than 0 for an insertion; max
    // keeps one block on show.
    return throttledProgress(c, [&c, blocks](long done, long) {
        fillProgressBar(c, progressRow, 12, std::max(1, blocks(done)));
    });
}

void startProgressLine(Console& c, const char* standBy) {
    c.showCursor(false);
    c.printAt(21, 4, standBy);
    drawProgressBar(c, progressRow, 4, 70);
    fillProgressBar(c, progressRow, 11, 1);
}

// The move scale: 58 blocks over the records from p to the end, and one more.
float progressScale(App& app, long p) {
    // With 20 questions and p = 11 this is 58 / 10 = 5.8 blocks a record. p is at most bankCount,
    // so the divisor is at least 1.
    return static_cast<float>(progressBlocks) / static_cast<float>(app.catalogue.bankCount + 1 - p);
}

void showInsertionPreview(App& app);

// The insertion screen: the preview of where the new question goes, and its key line.
Loop showInsertionScreen(App& app) {
    using namespace glyph;
    Console& c = app.console;
    c.printAt(10, 3, frameLine(doubleBottomLeft, doubleHorizontal, 74, doubleBottomRight));
    c.printAt(11, 2, std::string(78, ' '));
    c.printAt(12, 3, frameLine(doubleTopLeft, doubleHorizontal, 74, doubleTopRight));
    c.printAt(24, 3, insertionKeys);
    // From here on showMovedTo answers a move with this screen instead of the plain question.
    app.flags.insertionPending = true;
    c.printAt(18, 4, std::string(70, ' '));

    // This is 0 when the first question is current; the preview then prints the nothing-before
    // text.
    const long before = currentRecord(app) - 1;
    app.editing.questionNumber = before;
    for (std::string& line : app.editing.previousLines) line.clear();
    if (before >= 1) {
        // The question before is read aside: the working question stays the one on show.
        const WorkingQuestion shown = app.question.workingQuestion;
        // readQuestion goes by currentRecord and fills the working question, so both are borrowed
        // here and put back below.
        currentRecord(app) = before;
        readQuestion(app.question, app.catalogue.bankCount);
        for (std::size_t k = 1; k <= 4; ++k)
            app.editing.previousLines[k] = app.question.workingQuestion[k];
        // The preview and beginInsertion take the insertion point from currentRecord, so it must
        // name the question on show again, not the one before it.
        currentRecord(app) = before + 1;
        app.question.workingQuestion = shown;
    }
    showInsertionPreview(app);
    return Loop::insertion;
}

void showInsertionPreview(App& app) {
    using namespace glyph;
    Console& c = app.console;
    const long before = app.editing.questionNumber;
    const long p = currentRecord(app);
    // At question 5 the upper box shows question 4, the middle line says that the new question
    // will be 5 and the present 5 will become 6, and the lower box shows the present 5.
    if (before >= 1) {
        c.printAt(6, 4, formatUsing("###.", static_cast<float>(before)));
        for (std::size_t k = 1; k <= 4; ++k)
            c.printAt(5 + static_cast<int>(k), 9, app.editing.previousLines[k]);
    } else {
        c.printAt(6, 4, nothingBeforeText);
        for (const int row : {7, 8, 9}) c.printAt(row, 4, std::string(72, ' '));
    }
    c.printAt(10, 3, frameLine(doubleBottomLeft, doubleHorizontal, 74, doubleBottomRight));
    c.printAt(12, 3, frameLine(doubleTopLeft, doubleHorizontal, 74, doubleTopRight));
    c.printAt(11, 1,
              "  " + glyphText(arrowLeft) + " New Question #" +
                  formatUsing("###", static_cast<float>(p)) + " will go here.  Question #" +
                  formatUsing("###", static_cast<float>(p)) + " will become Question #" +
                  formatUsing("### ", static_cast<float>(p + 1)) + glyphText(arrowRight));
    c.printAt(13, 5, std::string(70, ' '));
    c.printAt(14, 4, formatUsing("###.", static_cast<float>(p)));
    for (std::size_t k = 1; k <= 4; ++k)
        c.printAt(13 + static_cast<int>(k), 9, app.question.workingQuestion[k]);
}

// After N, P or Q found a question: it is shown (or the insertion screen comes back).
Loop showMovedTo(App& app) {
    readQuestion(app.question, app.catalogue.bankCount);
    // The insertion screen draws the question itself, so the plain view is skipped while an
    // insertion is pending.
    if (!app.flags.insertionPending) showQuestion(app);
    showModifyStatus(app);
    return app.flags.insertionPending ? showInsertionScreen(app) : Loop::browsing;
}

Loop stepBy(App& app, long delta) {
    const long next = currentRecord(app) + delta;
    // The ends do not wrap: N at the last question or P at the first sounds the tone and leaves
    // the record number alone.
    if (next < 1 || next > app.catalogue.bankCount) {
        wrongKeyTone(app.console);
        return Loop::browsing;
    }
    currentRecord(app) = next;
    return showMovedTo(app);
}

Loop goToQuestion(App& app) {
    Console& c = app.console;
    std::string entry;
    while (true) {
        c.printAt(22, 4, std::string(72, ' '));
        c.locate(22, 4);
        entry = c.inputLine(goToPrompt, LineForm::wholeLine, true);
        // An empty entry passes too, as it holds no wrong character; its number stays 0 and ends
        // up as question 1.
        if (entry.find_first_not_of("0123456789") == std::string::npos) break;
        wrongKeyTone(c);
        c.printAt(22, 33, std::string(7, ' '));
    }
    // Digits only; a number past the bank needs no more than its first ten.
    long number = 0;
    for (const char digit : entry.substr(0, 10)) number = number * 10 + (digit - '0');
    if (entry.size() > 10) number = app.catalogue.bankCount;
    // In a bank of 20, 0 becomes 1 and 999 becomes 20. The inner max keeps the upper bound at 1 or
    // more, since std::clamp needs its bounds in order.
    currentRecord(app) = std::clamp<long>(number, 1, std::max(1, app.catalogue.bankCount));
    return showMovedTo(app);
}

void editShownQuestion(App& app) {
    Console& c = app.console;
    showEditLegend(c);
    app.flags.showOnly = false;
    // Copied before the editor changes the working question in place; noteQuestionChanged gets
    // this old text once the new one is written.
    const WorkingQuestion before = app.question.workingQuestion;
    // Thrown ahead of writeQuestion, so the stored record keeps its old text.
    if (editWorkingQuestion(app) == EditorResult::abandon) throw GoToMainMenu{};
    showSavingMessage(c);
    writeQuestion(app.question);
    noteQuestionChanged(app, before);
    rewriteCatalogue(app.store(), app.editing.catalogueLength);
    app.flags.showOnly = true;
    showModifyMenu(c);
}

void deleteShownQuestion(App& app) {
    Console& c = app.console;
    // A bank never drops to no questions: a subject with none would count as a free slot,
    // and it and every subject after it would vanish from the lists.
    if (app.catalogue.bankCount <= 1) {
        wrongKeyTone(c);
        c.showCursor(false);
        c.printAt(22, 4, onlyQuestionText);
        return;
    }
    beeps(c, 2);
    c.showCursor(false);
    c.printAt(22, 3, deleteQuestionText);
    c.printAt(24, 3, yesNoText);
    // No record has moved yet, so a refusal only has to redraw the menu box and the status.
    if (waitYesNo(c) == "N") {
        showModifyMenu(c);
        showModifyStatus(app);
        return;
    }
    startProgressLine(c, deleteStandByText);
    c.printAt(24, 4, deletingText);
    const long p = currentRecord(app);
    // Worked out before the move, because closeGapAndCount lowers the bankCount it is based on.
    const float scale = progressScale(app, p);
    // Record p + done - 1 has just been filled.
    closeGapAndCount(app.store(), p, app.editing.catalogueLength,
                     progressLine(c, [scale](long done) {
                         // At 5.8 blocks a record, the report for done = 3 gives floor(2 * 5.8) =
                         // 11 blocks.
                         return static_cast<int>(std::floor(static_cast<float>(done - 1) * scale));
                     }));
    // The rounded-down reports stop short of the end, so the run is filled to 58 here once the
    // move is over.
    fillProgressBar(c, progressRow, 12, progressBlocks);

    // The question after the deleted one now has its number and is shown next. After deleting 20
    // of 20 there is none, so the new last one, 19, is taken.
    currentRecord(app) = std::min<long>(currentRecord(app), app.catalogue.bankCount);
    readQuestion(app.question, app.catalogue.bankCount);
    showModifyMenu(c);
    showQuestion(app);
    showModifyStatus(app);
}

void beginInsertion(App& app) {
    Console& c = app.console;
    // A full disk is found before any record moves, not after the room is made and counted.
    checkFreeSpace(app.store());
    startProgressLine(c, makingRoomText);
    const long p = currentRecord(app);
    // Taken while bankCount still has its old value, as for a deletion.
    const float scale = progressScale(app, p);
    // Record bankCount - done + 1 has just been copied one place up.
    makeRoomAndCount(app.store(), p, app.editing.catalogueLength,
                     progressLine(c, [scale](long done) {
                         // This runs one record behind the deletion's count: at 5.8 blocks a
                         // record, done = 3 gives 5 blocks, and done = 1 gives a negative number
                         // that progressLine raises to 1.
                         return static_cast<int>(std::floor(static_cast<float>(done - 2) * scale));
                     }));
    fillProgressBar(c, progressRow, 12, progressBlocks);

    // The preview left the number before p here. The header must show p, which currentRecord still
    // holds and under which enterNewQuestion writes the record.
    app.editing.questionNumber = p;
    app.flags.showOnly = false;
    drawSubjectScreen(c, app.catalogue.subjectName);
    if (!enterNewQuestion(app)) {
        // Nothing was saved: close the room again, so that no copy of question p is left
        // counted in the bank.
        closeGapAndCount(app.store(), p, app.editing.catalogueLength);
        throw GoToMainMenu{};
    }
    // Lowered only once the question is saved; moves after this show plain questions again.
    app.flags.insertionPending = false;
    app.flags.showOnly = true;
    showModifyMenu(c);
    showModifyStatus(app);
}

void abandonInsertion(App& app) {
    Console& c = app.console;
    drawSubjectScreen(c, app.catalogue.subjectName);
    showModifyMenu(c);
    // The preview only read records and moved none, so rereading the current one and redrawing the
    // screen is enough to back out.
    readQuestion(app.question, app.catalogue.bankCount);
    showQuestion(app);
    showModifyStatus(app);
    app.flags.insertionPending = false;
}

}  // namespace

void modifyDatabase(App& app) {
    Console& c = app.console;
    selectSubject(app);
    // Edit, delete and insert all hand this length to their catalogue updates, so it is set before
    // the first key is read.
    app.editing.catalogueLength = lastSubjectSlot(app.catalogue);
    openTestDatabase(app.store());
    drawSubjectScreen(c, app.catalogue.subjectName);
    showModifyMenu(c);
    currentRecord(app) = 1;
    readQuestion(app.question, app.catalogue.bankCount);
    app.flags.showOnly = true;
    showQuestion(app);
    showHeader(app);

    Loop loop = Loop::browsing;
    while (true) {
        const std::string key = upperKey(c.waitKey());
        // Q, N and P work with both key sets; the other keys depend on this value. M is taken only
        // while browsing and is the only return from the loop, while an abandoned editor leaves it
        // by exception.
        const bool browsing = loop == Loop::browsing;
        if (key == "Q") {
            loop = goToQuestion(app);
        } else if (key == "N") {
            loop = stepBy(app, 1);
        } else if (key == "P") {
            loop = stepBy(app, -1);
        } else if (browsing && key == "E") {
            editShownQuestion(app);
        } else if (browsing && key == "I") {
            loop = showInsertionScreen(app);
        } else if (browsing && key == "D") {
            deleteShownQuestion(app);
        } else if (browsing && key == "M") {
            return;
        } else if (!browsing && key == "B") {
            beginInsertion(app);
            loop = Loop::browsing;
        } else if (!browsing && key == "A") {
            abandonInsertion(app);
            loop = Loop::browsing;
        } else {
            wrongKeyTone(c);
        }
    }
}

}  // namespace sk
