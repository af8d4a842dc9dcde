/*
 * Prints a subject's whole question bank, with a heading and an answer line under each question.
 * The subject is selected and its bank opened read-only before the listing starts. One loop then
 * reads and prints question by question until the bank or finishPrintQuestion ends it, and either
 * way the job's end fill follows. The question number and the line count are kept in app.printing,
 * so each print step must add the lines it used.
 */
#include "printing/bank_listing.h"

#include <string>

#include "console/number_text.h"
#include "printing/print_job.h"
#include "shell/select_subject.h"
#include "store/question_record.h"
#include "store/test_database.h"

namespace sk {

void printWholeDatabase(App& app) {
    selectSubject(app);
    openTestDatabase(app.store(), RecordAccess::readOnly);
    printBankListing(app);
}

void printBankListing(App& app) {
    PrintState& p = app.printing;
    const int bankCount = app.catalogue.bankCount;
    p.printJobTitle = app.catalogue.subjectName;
    p.titleConfirmationMode = PrintState::TitleConfirmation::printerReadyOnly;
    confirmTitle(app);
    p.titleConfirmationMode = PrintState::TitleConfirmation::offerRename;
    drawPrintStatus(app, bankCount);
    p.printLineCount = 1;
    // Bar cells per question: 88 questions give 0.5 each. An empty bank would divide by zero.
    p.progressScale = bankCount > 0 ? 44.0f / static_cast<float>(bankCount) : 0;
    p.printProgress = 1;

    underPrinterErrorReport(app, [&] {
        printEmptyLines(app, 2);
        p.printLineCount = 4;
        const std::string date = app.console.dateText();
        printLine(app, {Tab{7}, std::string("TEST NAME: "), p.printJobTitle});
        printLine(app, {Tab{7}, std::string("DATE PRINTED: "), date});
        printEmptyLines(app, 2);
        p.printLineCount += 4;

        const WorkingQuestion& q = app.question.workingQuestion;
        while (true) {
            const int number = static_cast<int>(p.printProgress);
            readPrintKey(app);
            // With an empty bank, 1 > 0 leaves here at once, after the heading.
            if (number > bankCount) break;
            showQuestionRead(app, number);
            app.question.currentRecord = number;
            readQuestion(app.question, app.catalogue.bankCount);
            showQuestionSent(app, number);
            // The number takes five places from column 5, so the question's first line starts at
            // column 10, where printQuestionBody puts the later ones.
            printLine(app, {Tab{5}, formatUsing("###. ", p.printProgress)}, false);
            printQuestionBody(app);
            printEmptyLines(app, 1);
            const std::string& reference = q[questionRecord::referenceEntry];
            printLine(app,
                      {Tab{7}, "COR. ANSWER: " + q[questionRecord::answerEntry], Tab{24},
                       std::string("RANDOM DIST: ") + (keepsOrder(reference) ? "N" : "Y"), Tab{40},
                       "REFERENCE: " + reference.substr(0, questionRecord::referenceTextWidth)});
            p.printLineCount += 2;
            printEmptyLines(app, 2);
            p.printLineCount += 2;
            if (finishPrintQuestion(app)) break;
            p.printProgress += 1;
        }
        printJobEndFill(app);
    });
}

void printQuestionBody(App& app) {
    const WorkingQuestion& q = app.question.workingQuestion;
    float& lines = app.printing.printLineCount;
    printLine(app, {q[1]});
    lines += 1;
    int blankLineCount = 0;
    for (int i = 2; i <= questionRecord::textLineCount; ++i) {
        // A line counts as blank when its first ten characters are. The count never falls back to
        // 0, so only the first blank line of a question is printed: text, blank, blank, text,
        // blank comes out as text, blank, text.
        if (q[i].substr(0, 10).find_first_not_of(' ') == std::string::npos) ++blankLineCount;
        if (blankLineCount <= 1) {
            printLine(app, {Tab{10}, q[i]});
            lines += 1;
        }
        if (blankLineCount == 2) blankLineCount = 1;
    }
}

}  // namespace sk
