#include "study/score_log.h"

#include <algorithm>
#include <cmath>

#include "console/number_text.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "store/question_record.h"
#include "store/score_counter.h"

namespace sk {

namespace {

// scoreCount as a line number; a damaged counter never names a line before the first, nor
// one beyond any log a disk holds (1E+30 would not even convert).
long countedLines(const App& app) {
    constexpr float mostLines = 1e9f;
    const float count = app.shell.scoreCount;
    return count > 0 ? static_cast<long>(std::floor(std::min(count, mostLines))) : 0;
}

// A log saved by a text editor has each line ended by CR LF; read as bare records, every line
// would run into the next and a new score would land inside an old one.
constexpr std::size_t endedLength = scoreLog::recordLength + 2;

// The lines of the log in the file: those SCORE.CNT counts, as far as the file holds them
// whole (a part line is what a write cut short left), as bare records or ended lines.
struct HeldLog {
    long lines = 0;
    bool ended = false;
};

// Bytes first .. first + count - 1 of the file (blanks past its end), through the records
// that cover them.
std::string readBytes(RecordFile& log, std::uintmax_t first, std::uintmax_t count) {
    const std::size_t length = scoreLog::recordLength;
    const std::uintmax_t skip = first % length;
    std::string bytes;
    log.readRecords(static_cast<long>(first / length) + 1,
                    static_cast<long>((skip + count + length - 1) / length), bytes);
    return bytes.substr(static_cast<std::size_t>(skip), static_cast<std::size_t>(count));
}

HeldLog heldLog(RecordFile& log, long counted) {
    const std::uintmax_t bytes = log.byteLength();
    HeldLog held;
    held.lines = std::min(counted, static_cast<long>(bytes / scoreLog::recordLength));
    // Ended lines, the last perhaps without its CR LF: every counted one must end so.
    const bool lastUnended = bytes % endedLength == scoreLog::recordLength;
    if (bytes % endedLength != 0 && !lastUnended) return held;
    const long endedLines = static_cast<long>(bytes / endedLength) + (lastUnended ? 1 : 0);
    const long lines = std::min(counted, endedLines);
    if (lines < 1) return held;
    const std::string text = readBytes(log, 0, static_cast<std::uintmax_t>(lines) * endedLength);
    for (long n = 1; n <= lines; ++n) {
        if (n == endedLines && lastUnended) break;
        const std::size_t end = static_cast<std::size_t>(n) * endedLength - 2;
        if (text.compare(end, 2, "\r\n") != 0) return held;
    }
    return HeldLog{lines, true};
}

// Lines first .. first + count - 1 of the log, 55 bytes each.
std::string readLines(RecordFile& log, const HeldLog& held, long first, long count) {
    std::string out;
    if (count < 1) return out;
    if (!held.ended) {
        log.readRecords(first, count, out);
        return out;
    }
    const std::string text = readBytes(log, static_cast<std::uintmax_t>(first - 1) * endedLength,
                                       static_cast<std::uintmax_t>(count) * endedLength);
    for (long k = 0; k < count; ++k)
        out += text.substr(static_cast<std::size_t>(k) * endedLength, scoreLog::recordLength);
    return out;
}

}  // namespace

float ScoreRecord::asked() const {
    return parseNumber(askedField);
}

float ScoreRecord::score() const {
    return parseNumber(scoreField);
}

std::string scoreLogName(const App& app) {
    return app.shell.dataPath + scoreLog::fileName;
}

std::string packScoreRecord(std::string_view date, std::string_view subject, std::string_view mode,
                            float asked, float score) {
    return fitField(date, scoreLog::dateWidth) + fitField(subject, scoreLog::subjectWidth) +
           fitField(mode, scoreLog::modeWidth) + fitField(numberText(asked), scoreLog::askedWidth) +
           fitField(numberText(score), scoreLog::scoreWidth);
}

ScoreRecord unpackScoreRecord(std::string_view record) {
    const std::string bytes = fitField(record, scoreLog::recordLength);
    ScoreRecord out;
    std::size_t at = 0;
    const auto take = [&](std::size_t width) {
        std::string field = bytes.substr(at, width);
        at += width;
        return field;
    };
    out.date = take(scoreLog::dateWidth);
    out.subject = take(scoreLog::subjectWidth);
    out.mode = take(scoreLog::modeWidth);
    out.askedField = take(scoreLog::askedWidth);
    out.scoreField = take(scoreLog::scoreWidth);
    return out;
}

void rereadScoreCount(App& app) {
    TextFile file(app.files, app.shell.dataPath + scoreCounterFileName, TextMode::read);
    file.limitTo(scoreCounterBytes);
    while (!file.atEnd()) app.shell.scoreCount = file.readNumber();
    file.close();
}

void prepareScoreLog(App& app) {
    rereadScoreCount(app);
}

void logScore(App& app, std::string_view mode, float asked, float score) {
    const std::string record =
        packScoreRecord(app.console.dateText(), app.catalogue.subjectName, mode, asked, score);
    RecordFile log(app.files, scoreLogName(app), scoreLog::recordLength);
    const HeldLog held = heldLog(log, countedLines(app));
    if (held.ended || held.lines >= scoreLog::maxLines) {
        // The newest 99 lines and the new one go into a new file of bare records renamed over
        // the log: a crash, even one cutting the write short, leaves the old log or the new
        // one, never the last score twice over.
        const long kept = std::min(held.lines, scoreLog::maxLines - 1);
        std::string image = readLines(log, held, held.lines - kept + 1, kept);
        log.close();
        image += record;
        const std::string shifted = app.shell.dataPath + scoreLog::newFileName;
        if (TextFile::fileExists(app.files, shifted)) TextFile::removeFile(app.files, shifted);
        RecordFile next(app.files, shifted, scoreLog::recordLength);
        next.writeRecords(1, image);
        next.sync();
        next.close();
        TextFile::replaceFile(app.files, shifted, scoreLogName(app));
        app.shell.scoreCount = static_cast<float>(kept + 1);
        writeScoreCounter(app.store(), app.shell.scoreCount);
        return;
    }
    // The line goes after the last one held, past the count until SCORE.CNT is replaced (or,
    // where the counter names lines the file lacks, past the whole lines read), so a crash in
    // between leaves the log as it was.
    const long line = held.lines + 1;
    log.write(line, record);
    log.sync();
    log.close();
    app.shell.scoreCount = static_cast<float>(line);
    writeScoreCounter(app.store(), app.shell.scoreCount);
}

std::vector<ScoreRecord> readScoreLog(App& app) {
    RecordFile log(app.files, scoreLogName(app), scoreLog::recordLength);
    const HeldLog held = heldLog(log, countedLines(app));
    const std::string lines = readLines(log, held, 1, held.lines);
    log.close();
    std::vector<ScoreRecord> out;
    out.reserve(static_cast<std::size_t>(held.lines));
    for (std::size_t at = 0; at < lines.size(); at += scoreLog::recordLength)
        out.push_back(
            unpackScoreRecord(std::string_view(lines).substr(at, scoreLog::recordLength)));
    return out;
}

}  // namespace sk
