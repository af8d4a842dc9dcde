#pragma once
// The score counter SCORE.CNT in the data directory: one line holding scoreCount, the number
// of lines in the score log.

#include <cstdint>

#include "store/store_context.h"

namespace sk {

inline constexpr const char* scoreCounterFileName = "SCORE.CNT";
// The score log keeps at most this many lines, so no counter the program wrote is higher.
inline constexpr int maxScoreCount = 100;
// No counter the program writes comes near this length; a longer file is damage and is read
// no further.
inline constexpr std::uint64_t scoreCounterBytes = 4096;

// A count the counter can really hold: a whole number from 0 to maxScoreCount. Anything else
// is damage (a count of 1E+30 would put the next score far beyond the end of any disk) and
// reads as an unreadable counter.
bool isScoreCount(float value);

// Reads SCORE.CNT into scoreCount; a whole number above maxScoreCount reads as
// maxScoreCount (a full log). Any failure (missing, empty, unreadable, longer than
// scoreCounterBytes, a count that is not isScoreCount) recreates it holding 0 and sets
// scoreCount = 0. True when the counter was read, false when it had to be recreated (start-up then
// goes straight to the main menu). A failure to recreate it is left to the caller's handler.
bool readOrRecreateScoreCounter(const StoreContext& store, float& scoreCount);

// Replaces SCORE.CNT whole with scoreCount.
void writeScoreCounter(const StoreContext& store, float scoreCount);

}  // namespace sk
