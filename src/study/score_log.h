#pragma once
// The score log of the data directory: SCORES.DAT, 55-byte records with no separators (line
// n is record n, oldest first), and SCORE.CNT, which says how many lines there are
// (app.shell.scoreCount). The log keeps the last 100 scores.

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace sk {

namespace scoreLog {
inline constexpr const char* fileName = "SCORES.DAT";
inline constexpr std::size_t recordLength = 55;
inline constexpr long maxLines = 100;
// The shifted full log is written here and renamed over the log.
inline constexpr const char* newFileName = "SCORES.NEW";
inline constexpr std::size_t dateWidth = 10, subjectWidth = 30, modeWidth = 5, askedWidth = 4,
                             scoreWidth = 6;
}  // namespace scoreLog

// One line of the log as its five fields, each at its full width.
struct ScoreRecord {
    std::string date;
    std::string subject;
    std::string mode;
    std::string askedField;  // numberText of the count, cut to 4
    std::string scoreField;  // numberText of the score, cut (not rounded) to 6

    float asked() const;
    float score() const;
};

// dataPath + SCORES.DAT, to open as a RecordFile of scoreLog::recordLength.
std::string scoreLogName(const App& app);

// The 55 bytes of a line: each field left-justified, padded with blanks or cut to its width.
std::string packScoreRecord(std::string_view date, std::string_view subject, std::string_view mode,
                            float asked, float score);
ScoreRecord unpackScoreRecord(std::string_view record);

// Reads SCORE.CNT to its end into scoreCount, the last number counting (an empty file leaves
// scoreCount as it was). Failures go to the handler in force.
void rereadScoreCount(App& app);

// Before a scored run: the counter read afresh. Room for the new line is made only when a
// score is written, so a run that ends without one leaves the log as it was.
void prepareScoreLog(App& app);

// Appends one line with today's date and the subject after the last line of the log: when the
// log is full (or past it) only its 99 newest lines stay, so it keeps the last 100 scores.
// Then SCORE.CNT holds the new count. A log of lines ended by CR LF (as a text editor saves
// it) is written anew as bare records.
void logScore(App& app, std::string_view mode, float asked, float score);

// Lines 1 to scoreCount, as far as SCORES.DAT holds them whole: bare 55-byte records, or
// lines ended by CR LF when every one of them is.
std::vector<ScoreRecord> readScoreLog(App& app);

}  // namespace sk
