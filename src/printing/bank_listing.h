#pragma once
// The whole-bank listing: every question of one test database in bank order with its answer,
// its randomize mark and its reference; and the printed form of a question's text, which the
// printed tests use as well.

#include "app/app.h"

namespace sk {

// Print-menu choice A: subject selection, the bank opened, then the listing.
void printWholeDatabase(App& app);

// The listing of the selected, open bank: the printer-ready prompt, the status screen and the
// printout under the printer error report. A bank of no questions prints its header only.
void printBankListing(App& app);

// Text line 1 of workingQuestion on the current printer line, then lines 2 to 11 from column
// 10, leaving out every empty line (first 10 characters blank) after the first; printLineCount
// is raised by the lines printed.
void printQuestionBody(App& app);

}  // namespace sk
