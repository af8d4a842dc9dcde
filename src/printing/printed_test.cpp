/*
 * Prints a written test from one bank, then a list of its correct answers and, if wanted, a blank
 * answer sheet. printTest sets the job up, prints question after question and writes a line to the
 * answer-key file for each; that file is closed and read back to make the reference list. The page
 * position is kept in counters, one in the shared print state for the test and separate ones for
 * the list and the sheet, and the fills between the parts are worked out from them. A change in
 * the number of lines printed therefore needs the matching count changed as well.
 */
#include "printing/printed_test.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/text_file.h"
#include "printing/bank_listing.h"
#include "printing/print_job.h"
#include "shell/select_subject.h"
#include "store/catalogue.h"
#include "store/question_record.h"
#include "store/test_database.h"
#include "study/study_setup.h"

namespace sk {
namespace {

constexpr int referencesPerPage = 50;
constexpr int besideNameColumn = 50;
constexpr int sheetRows = 50;
constexpr int sheetColumns = 4;

// Writer and reader both take the name from here, so they meet in the same file.
std::string answerKeyName(const App& app) {
    return app.shell.dataPath + answerKeyFileName;
}

// A double quote cannot stand inside a quoted text of the file: the answer and the reference
// are spelled as the catalogue spells its names.
void writeAnswerKeyLine(TextFile& key, long position, long record, const WorkingQuestion& q) {
    // printReferenceList reads the fields back in this order and undoes nameForFile with
    // nameFromFile; change both sides together.
    key.writeRecord({static_cast<float>(position), static_cast<float>(record),
                     nameForFile(q[questionRecord::answerEntry]),
                     nameForFile(q[questionRecord::referenceEntry])});
}

// The answer-sheet screen; true when Enter asks for the sheet, false for Esc.
bool askForAnswerSheet(App& app) {
    using namespace glyph;
    Console& c = app.console;
    const std::string& title = app.printing.printJobTitle;
    c.clearScreen();
    drawDoubleFrame(c, 3, 14, 16, 48);
    c.printAt(5, 20, "   Preparing Custom Answer Sheet for:   ");
    showQuotedTitle(c, 7, title);
    c.printAt(9, 20, "  Please make sure your PRINTER is set ");
    c.printAt(10, 20, "  up as indicated in your User's Guide. ");
    c.printAt(12, 20, "  Press <ENTER> to Print Answer Sheet   ");
    c.printAt(16, 29, "Press <Escape> to Cancel");
    while (true) {
        const std::string key = c.waitKey();
        if (key == keys::esc) return false;
        if (key == keys::enter) break;
        if (!key.empty()) wrongKeyTone(c);
    }
    c.printAt(5, 20, " Stand By ...                            ");
    c.printAt(6, 20, "    Printing Custom Answer Sheet for:    ");
    c.printAt(7, 20, std::string(41, ' '));
    c.printAt(8, 20, std::string(41, ' '));
    showQuotedTitle(c, 8, title);
    c.printAt(9, 20, std::string(41, ' '));
    // The box is shortened for the waiting text: a new bottom edge at row 10, with rows 11 to 17
    // below it blanked.
    c.printAt(10, 16, frameLine(doubleBottomLeft, doubleHorizontal, 48, doubleBottomRight));
    for (int row = 11; row <= 17; ++row) c.printAt(row, 15, std::string(60, ' '));
    c.present();
    return true;
}

// The sheet's printed lines, counted on the current page so that the sheet can end with the
// page.
class AnswerSheet {
public:
    AnswerSheet(App& app, long questionCount) : app_(app), total_(questionCount) {}

    // Numbers run down the columns, 200 to a page. With 120 questions, row 1 holds 1, 51 and 101,
    // and row 21 holds only 21 and 71, since 121 is past the end. Meant to be called once per
    // object, as the line counter starts at 0 only then.
    void print() {
        long first = 1;
        for (int page = 1;; ++page) {
            if (page == 1) {
                empty(2);
            } else {
                empty(9);
                // A full first page has 2 empty lines, 5 header lines and 50 rows; the nine empty
                // lines bring it to 66. The counter restarts so that the closing fill measures the
                // last page alone.
                pageLines_ = 0;
            }
            header(page, first);
            for (long s = first; s <= total_ && s < first + sheetRows; ++s) row(s);
            first += sheetRows * sheetColumns;
            if (first > total_) break;
        }
        line({std::string("END OF TEST")});
        line({rule()});
        line({"Total questions on Test:" + formatUsing(" ####", static_cast<float>(total_))});
        // 40 questions give 2.5 points each. A total of 0 would divide by zero; printAnswerSheet
        // keeps it out.
        line({"Value Each Question:" +
              formatUsing("###.#### Point(s)", 100.0f / static_cast<float>(total_))});
        empty(printPageLines - pageLines_);
    }

private:
    static std::string rule() { return std::string(80, '='); }

    void line(const std::vector<PrintListItem>& items) {
        printLine(app_, items);
        ++pageLines_;
    }
    void empty(int count) {
        printEmptyLines(app_, count);
        // A negative count must not lower the counter.
        pageLines_ += std::max(0, count);
    }

    void header(int page, long first) {
        line({std::string(
            "Student: _________________________     Date: _______________     Class:______")});
        line({rule()});
        line({app_.printing.printJobTitle +
                  (page == 1 ? " - Answer Sheet " : " - Answer Sheet Continued "),
              Tab{66}, "Page: " + numberField(static_cast<float>(page))});
        std::string heads;
        for (int column = 0; column < sheetColumns; ++column) {
            // A column gets a heading only if its first number exists: 120 questions give three
            // headings, as the fourth would begin at 151.
            if (first + column * sheetRows > total_) break;
            heads += column < sheetColumns - 1 ? "QUESTION/ANSWER    " : "QUESTION/ANSWER";
        }
        line({heads + lineEnd(first)});
        line({rule()});
    }

    // The fourth column closes a line; without it the line ends in one blank.
    std::string lineEnd(long first) const {
        // The fourth column lies 150 numbers on. With 160 questions, row 10 still has it (160) and
        // row 11 does not (161).
        return first + (sheetColumns - 1) * sheetRows <= total_ ? "" : " ";
    }

    void row(long s) {
        // This cell is 15 characters wide and each later one 19, the widths of a heading without
        // and with its four blanks, so the numbers stay in line with the headings.
        std::string text = formatUsing("   ####.", static_cast<float>(s)) + "/______";
        for (int column = 1; column < sheetColumns; ++column) {
            const long number = s + column * sheetRows;
            if (number > total_) break;
            text += formatUsing("       ####.", static_cast<float>(number)) + "/______";
        }
        line({text + lineEnd(s)});
    }

    App& app_;
    long total_;
    int pageLines_ = 0;
};

}  // namespace

// The set-up runs in a fixed order: the subject must be chosen before its bank is opened, and the
// count asked before the start or the random order. The answer-key file is created before the
// title is confirmed, so a cancelled job leaves it emptied.
void printTest(App& app, TestOrder order) {
    PrintState& p = app.printing;
    selectSubject(app);
    openTestDatabase(app.store(), RecordAccess::readOnly);
    drawSubjectScreen(app.console, app.catalogue.subjectName);
    askWorkCount(app);
    const long workCount = app.study.workCount;
    long startNumber = 1;
    if (order == TestOrder::sequential) {
        askStartNumber(app);
        startNumber = app.question.currentRecord;
    } else {
        drawRandomOrder(app);
    }
    TextFile key(app.files, answerKeyName(app), TextMode::write);

    p.printJobTitle = app.catalogue.subjectName;
    p.titleConfirmationMode = PrintState::TitleConfirmation::offerRename;
    confirmTitle(app);
    const bool cancelled = p.titleConfirmationMode == PrintState::TitleConfirmation::cancelled;
    // The field carries the answer back as well as the request, so it is reset once the answer has
    // been read.
    p.titleConfirmationMode = PrintState::TitleConfirmation::offerRename;
    if (cancelled) return;
    drawPrintStatus(app, app.catalogue.bankCount);
    p.printLineCount = 1;
    // 20 questions get 2.2 bar cells each.
    p.progressScale = 44.0f / static_cast<float>(workCount);
    p.printProgress = 1;

    underPrinterErrorReport(app, [&] {
        printEmptyLines(app, 2);
        printTestHeader(app, app.console.dateText());

        for (long position = 1; position <= workCount; ++position) {
            readPrintKey(app);
            showQuestionRead(app, static_cast<int>(position));
            // From start number 5, position 3 takes record 7. The random order is read from index
            // 1, as positions start at 1.
            const long record = order == TestOrder::sequential
                                    ? startNumber + position - 1
                                    : app.study.orderList[static_cast<std::size_t>(position)];
            app.question.currentRecord = record;
            readQuestion(app.question, app.catalogue.bankCount);
            showQuestionSent(app, static_cast<int>(position));
            printTestQuestion(app, position);
            // An early end skips the answer-key line, the reference list and the answer sheet. The
            // return leaves only this lambda, and nothing follows it in printTest.
            if (finishPrintQuestion(app)) {
                printJobEndFill(app);
                return;
            }
            writeAnswerKeyLine(key, position, record, app.question.workingQuestion);
            p.printProgress += 1;
        }

        // The key has to be closed before printReferenceList opens the same file for reading, or
        // its last lines might not be there yet.
        key.close();
        app.closeAllFiles();
        // Finishes the page and goes 4 lines into the next: from position 30 on a page of 66
        // lines, 36 + 4 = 40 empty lines.
        printEmptyLines(app, static_cast<int>(printPageLines - p.printLineCount) + 4);
        printReferenceList(app);
        if (askForAnswerSheet(app)) printAnswerSheet(app, workCount);
    });
}

void printTestHeader(App& app, const std::string& date, const std::string& besideName) {
    const std::string name = "TEST NAME: " + app.printing.printJobTitle;
    // Set rather than added to, so a position left from before is dropped; the four lines printed
    // here then bring it to 8.
    app.printing.printLineCount = 4;
    if (besideName.empty()) {
        printLine(app, {Tab{10}, name});
    } else {
        // A long name pushes the text to the right and leaves two blanks between them. A title of
        // 30 characters makes name 41 long, so the column is 10 + 41 + 2 = 53; up to 27 characters
        // it stays at 50.
        const int column = std::max(besideNameColumn, 10 + static_cast<int>(name.size()) + 2);
        printLine(app, {Tab{10}, name, Tab{column}, besideName});
    }
    printLine(app, {Tab{10}, "DATE PRINTED: " + date});
    printEmptyLines(app, 2);
    app.printing.printLineCount += 4;
}

// Prints the position in the test, not the record number in the bank; the reference list ties the
// two together.
void printTestQuestion(App& app, long position) {
    printLine(app, {Tab{5}, formatUsing("###. ", static_cast<float>(position))}, false);
    printQuestionBody(app);
    printEmptyLines(app, 2);
    app.printing.printLineCount += 2;
}

ReferenceList::ReferenceList(App& app, std::string secondLine, bool versionColumn)
    : app_(app),
      date_(app.console.dateText()),
      secondLine_(std::move(secondLine)),
      versionColumn_(versionColumn) {
    header();
}

// The title is read anew for each page, while the date was taken once in the constructor. The
// second line is printed even when empty, so the header keeps its six lines.
void ReferenceList::header() {
    printLine(app_, {Tab{5}, "REFERENCE FOR:" + app_.printing.printJobTitle, Tab{60}, date_});
    if (secondLine_.empty()) {
        printEmptyLines(app_, 1);
    } else {
        printLine(app_, {Tab{5}, secondLine_});
    }
    printEmptyLines(app_, 1);
    std::vector<PrintListItem> heads = {Tab{5},  std::string("QUESTION"),
                                        Tab{20}, std::string("TESTBANK"),
                                        Tab{35}, std::string("CORRECT")};
    std::vector<PrintListItem> under = {
        Tab{5},  std::string("NUMBER"), Tab{20}, std::string("NUMBER"),
        Tab{35}, std::string("ANSWER"), Tab{50}, std::string("REFFERENCE")};
    if (versionColumn_) {
        heads.insert(heads.end(), {Tab{72}, std::string("VERSION")});
        under.insert(under.end(), {Tab{72}, std::string("NUMBER")});
    }
    printLine(app_, heads);
    printLine(app_, under);
    printEmptyLines(app_, 1);
}

void ReferenceList::add(float position, float record, const std::string& answer,
                        const std::string& reference, int version) {
    std::vector<PrintListItem> items = {Tab{7},  formatUsing("####", position),
                                        Tab{22}, formatUsing("####", record),
                                        Tab{39}, answer,
                                        Tab{50}, reference};
    if (versionColumn_)
        items.insert(items.end(), {Tab{73}, formatUsing("####", static_cast<float>(version))});
    printLine(app_, items);
    // The counter starts at 1, so it passes 50 right after the 50th record, and the next header
    // follows at once even if no record does. The 4 lines at the top, 6 header lines and 50
    // records make 60; the fill adds 6 to end the page and 4 to open the next.
    if (++lineCount_ > referencesPerPage) {
        printEmptyLines(app_, (printPageLines - 60) + 4);
        lineCount_ = 1;
        header();
    }
}

// With 10 records the counter stands at 11 and 46 empty lines follow: 6 + 10 + 46 = 62, which with
// the 4 lines at the top makes 66.
void ReferenceList::end() {
    printEmptyLines(app_, 57 - lineCount_);
}

void printReferenceList(App& app) {
    ReferenceList list(app);
    {
        TextFile key(app.files, answerKeyName(app), TextMode::read);
        while (!key.atEnd()) {
            // Each field is read in its own statement, because the arguments of a single call
            // would be evaluated in no fixed order.
            const float position = key.readNumber();
            const float record = key.readNumber();
            const std::string answer = nameFromFile(key.readText());
            const std::string reference = nameFromFile(key.readText());
            list.add(position, record, answer, reference);
        }
    }
    app.closeAllFiles();
    list.end();
}

void printAnswerSheet(App& app, long questionCount) {
    // Also guards the division in the sheet's value per question.
    if (questionCount < 1) return;
    AnswerSheet(app, questionCount).print();
}

}  // namespace sk
