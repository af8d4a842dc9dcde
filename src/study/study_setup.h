#pragma once
// The set-up every study run and printed test begins with, in the message box of the subject
// screen: how many questions, where to begin, and the random order without repeats.

#include <optional>
#include <string>

#include "app/app.h"

namespace sk {

// How many questions the run works with. Sets workCount (and currentRecord = 1 when the whole
// bank was chosen). An entry of 0, or an empty one, throws GoToMainMenu.
void askWorkCount(App& app);
// The same for the study runs: with the due-first order on, the due count is told and an
// empty entry takes it (tookDue, currentRecord = 1) when there are any.
void askStudyWorkCount(App& app);

// Where the run begins; currentRecord holds the start on return. Nothing is asked when the
// whole bank is used outside the flash drills; with flashFlow on it offers the whole bank.
// A bank with no question to start from throws GoToMainMenu.
void askStartNumber(App& app);

// Fills orderList entries 1 to workCount with distinct record numbers from 1 to bankCount,
// then orderPosition = 1 and currentRecord = orderList entry 1. modeNumber perfectMatch words the
// message for perfect match. An empty bank throws GoToMainMenu.
void drawRandomOrder(App& app);

// The value of an entry made of the digits 0 to 9 only, an empty entry being 0; nullopt at
// any other character. Long entries grow large instead of overflowing.
std::optional<double> digitEntryValue(const std::string& entry);

}  // namespace sk
