/*
 * Takes a printout from the title question to the empty lines that close its last page.
 * confirmTitle draws the frame that drawPrintStatus then turns into the status screen, so they run
 * in that order. For each question a key is read, the numbers are shown and finishPrintQuestion
 * moves the bar, checks the page and reports Esc. These steps share app.printing: title, key,
 * progress and printLineCount. printLine and printEmptyLines do not touch that count, so code that
 * prints text has to raise it itself. Sending belongs inside underPrinterErrorReport, which turns
 * a device error into a report and a jump to the main menu.
 */
#include "printing/print_job.h"

#include <algorithm>
#include <string>

#include "app/flow_exits.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/errors.h"

namespace sk {
namespace {

constexpr int barLength = 44;

void blankRows(Console& c, int firstRow, int lastRow, int column, int width) {
    for (int row = firstRow; row <= lastRow; ++row) c.printAt(row, column, std::string(width, ' '));
}

void drawPrintStatusFrame(Console& c) {
    c.clearScreen();
    drawStatusFrame(c, "     The Scholarkeep - Print Status     ", 18);
}

void showPrinterReadyPrompt(Console& c) {
    c.printAt(8, 16, "Please make sure your printer is turned ON and");
    c.printAt(10, 16, "the paper is adjusted according to the manual.");
    c.printAt(16, 25, "Press any Key when ready ........");
    waitAnyKey(c);
}

// The rename dialog; false when the user cancelled.
bool renameDialog(App& app) {
    Console& c = app.console;
    // A reference to the job's own title: a new name takes effect at once and stays even if the
    // user then cancels.
    std::string& title = app.printing.printJobTitle;
    while (true) {
        c.printAt(7, 15, "Current test title will be printed as:");
        showQuotedTitle(c, 9, title);
        c.printAt(11, 15, "Would you like to change the name that will appear");
        c.printAt(12, 15, "on the printed test?");
        c.printAt(16, 10, "<R>ename Test Title     <P>roceed With Printing     <C>ancel ");
        const auto accepted = [](const std::string& k) {
            return k == "R" || k == "P" || k == "C" || k == keys::esc;
        };
        // Starts empty, which is no accepted key, so at least one key is read.
        std::string key;
        while (!accepted(key)) {
            key = upperKey(c.waitKey());
            if (!accepted(key)) wrongKeyTone(c);
        }
        if (key == "C" || key == keys::esc) return false;
        if (key == "R") {
            c.printAt(16, 10, std::string(61, ' '));
            c.locate(14, 15);
            title = c.inputLine("Print Test Name As: ", LineForm::singleItem);
        }
        // Clears the dialog either for another round, where a shorter title would leave old
        // characters standing, or for the printer-ready prompt on the same rows. After R the loop
        // asks again; only P goes on to print.
        blankRows(c, 7, 16, 8, 65);
        if (key == "P") return true;
    }
}

}  // namespace

// For BIOLOGY, 7 characters, the quote stands at 39 - 3 = 36. From 78 characters on the result
// would be below 1, so the column is held at 1.
void showQuotedTitle(Console& console, int row, std::string_view title) {
    const int column = 39 - static_cast<int>(title.size() / 2);
    console.printAt(row, std::max(1, column), "\"" + std::string(title) + "\"");
}

// A cancel is told only through titleConfirmationMode, so the caller must look at it before
// printing.
void confirmTitle(App& app) {
    Console& c = app.console;
    drawPrintStatusFrame(c);
    if (app.printing.titleConfirmationMode != PrintState::TitleConfirmation::printerReadyOnly &&
        !renameDialog(app)) {
        app.printing.titleConfirmationMode = PrintState::TitleConfirmation::cancelled;
        return;
    }
    showPrinterReadyPrompt(c);
}

void drawPrintStatus(App& app, int totalQuestions) {
    Console& c = app.console;
    // The frame is not redrawn, so the three prompt lines are blanked here; the longest have 46
    // characters.
    for (const auto& [row, column] : {std::pair{8, 16}, {10, 16}, {16, 25}})
        c.printAt(row, column, std::string(46, ' '));
    c.printAt(6, 10, "DATE: " + c.dateText());
    c.printAt(7, 10, "TEST: " + app.printing.printJobTitle);
    c.tabTo(49);
    c.print("TOTAL QUESTIONS:" + formatUsing("####", static_cast<float>(totalQuestions)));
    drawProgressBar(c, 10, 10, 61);
    c.printAt(13, 10, "Reading Question #           Sending Printer Question #");
    c.printAt(16, 29, "Press <Esc> to EXIT");
}

void readPrintKey(App& app) {
    app.printing.printKey = upperKey(app.console.readKey());
}

void showQuestionRead(App& app, int number) {
    app.console.printAt(13, 28, formatUsing("####", static_cast<float>(number)));
}

void showQuestionSent(App& app, int number) {
    app.console.printAt(13, 65, formatUsing("####", static_cast<float>(number - 1)));
}

bool finishPrintQuestion(App& app) {
    PrintState& p = app.printing;
    const int length =
        std::clamp(static_cast<int>(p.printProgress * p.progressScale), 1, barLength);
    fillProgressBar(app.console, 10, 17, length);
    pageCheck(app);
    return p.printKey == keys::esc;
}

void printLine(App& app, const std::vector<PrintListItem>& items, bool lineEnd) {
    app.printer.printerPrint(items, lineEnd);
}

void printEmptyLines(App& app, int count) {
    for (int i = 0; i < count; ++i) app.printer.printerPrint({}, true);
}

// At a count of 58, 8 lines end the page and 4 more make the next page's top margin, 12 in all. At
// 68, already 2 lines into the next page, only 2 are printed. The new count of 4 stands for that
// margin.
void pageCheck(App& app) {
    float& lines = app.printing.printLineCount;
    if (lines < 56) return;
    printEmptyLines(app, static_cast<int>(printPageLines - lines) + 4);
    lines = 4;
}

// Without the 4 margin lines of pageCheck, the job stops at the page's end: a count of 20 gives 46
// lines. The count itself is not reset.
void printJobEndFill(App& app) {
    printEmptyLines(app, static_cast<int>(printPageLines - app.printing.printLineCount));
}

void nameJob(App& app, const std::string& title) {
    app.printer.nameNextJob({title, app.console.dateText(), app.console.timeText()});
}

// The name is set before job sends anything. endJob stands inside the try because a device can
// also fail while the job is being closed. After a DeviceError the job is abandoned before the
// report waits for a key, and GoToMainMenu is thrown, so the caller's next lines run only after
// success. Other exceptions pass through with neither endJob nor abandonJob called.
void underPrinterErrorReport(App& app, const std::function<void()>& job) {
    nameJob(app, app.printing.printJobTitle);
    try {
        job();
        app.printer.endJob();
    } catch (const DeviceError& error) {
        app.printer.abandonJob();
        showPrinterErrorReport(app, error.code);
        throw GoToMainMenu{};
    }
}

void showPrinterErrorReport(App& app, int code) {
    using namespace glyph;
    Console& c = app.console;
    for (int i = 0; i < 3; ++i) {
        c.tone(1000, 2);
        if (i < 2) c.tone(0, 3);
    }
    // The heading has 40 characters, so 14 + 40 + 14 matches the 68 inside the other frame lines;
    // a new heading needs a new rule length.
    const std::string rule = repeatChar(14, doubleHorizontal);
    c.printAt(20, 5,
              glyphText(doubleTopLeft) + rule + " The Scholarkeep - Printer Error Report " + rule +
                  glyphText(doubleTopRight));
    for (int row = 21; row <= 23; ++row)
        c.printAt(row, 5, frameLine(doubleVertical, ' ', 68, doubleVertical));
    c.printAt(24, 5, frameLine(doubleBottomLeft, doubleHorizontal, 68, doubleBottomRight));
    c.printAt(25, 18, "Press any Key to Return to the Main Menu....");
    switch (code) {
        case errc::deviceTimeout:
            c.printAt(22, 13, "A fault has been detected: Your Printer has timed out!");
            break;
        case errc::deviceFault:
            c.printAt(22, 15, "Your Printer has a fault, You'll have to START OVER!");
            break;
        case errc::outOfPaper:
            c.printAt(22, 12, "Your Printer is OUT of PAPER, You'll have to START OVER!");
            break;
        default:
            break;
    }
    waitAnyKey(c);
}

}  // namespace sk
