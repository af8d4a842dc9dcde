#pragma once
// The frame every printout of a test database shares: the title confirmation with its
// printer-ready prompt, the print status screen, the page model of 66-line pages advanced
// only by empty lines, the job end, and the printer error report that is in force while a
// job sends to the printer.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace sk {

inline constexpr int printPageLines = 66;

// The title confirmation on its Print Status frame. With titleConfirmationMode printerReadyOnly
// it shows only the printer-ready prompt; otherwise the rename dialog comes first, and C or Esc
// there sets titleConfirmationMode to cancelled and returns at once.
void confirmTitle(App& app);

// A text in double quotes on a row, centred by the rule of the print screens (its opening
// quote at column 39 less half the title's length, cut to a whole number).
void showQuotedTitle(Console& console, int row, std::string_view title);

// Turns the title confirmation's frame into the print status screen; totalQuestions is shown
// after "TOTAL QUESTIONS:".
void drawPrintStatus(App& app, int totalQuestions);

// The first step of each question of a job: printKey read without waiting, upper-cased.
void readPrintKey(App& app);
// The number of the question being read shown.
void showQuestionRead(App& app, int number);
// The number last sent shown (one less than the question being read).
void showQuestionSent(App& app, int number);
// After a question is printed: the bar redrawn and the page check. True when printKey was
// Esc, so the job ends here.
bool finishPrintQuestion(App& app);

// One print list on the printer, ended or left open.
void printLine(App& app, const std::vector<PrintListItem>& items, bool lineEnd = true);
// count empty lines; none when count is 0 or less.
void printEmptyLines(App& app, int count);
// A page fill when printLineCount has reached 56: (66 - printLineCount) + 4 empty lines, and
// the count starts again at 4.
void pageCheck(App& app);
// What a job prints last: (66 - printLineCount) empty lines.
void printJobEndFill(App& app);

// The next job takes the title with the date and time now (the PDF printer names its file so).
void nameJob(App& app, const std::string& title);

// Runs the part of a job that sends to the printer and ends the printer job after it, so each
// printout is one job and its failure shows at once. Any failure meanwhile, of the printer or
// the disk, shows the printer error report, waits for a key and leaves for the main menu.
void underPrinterErrorReport(App& app, const std::function<void()>& job);

// The printer error report: three beeps, the box of rows 20 to 24 and the message for the
// code (24, 25, 27; the box stays empty for any other), then a key.
void showPrinterErrorReport(App& app, int code);

}  // namespace sk
