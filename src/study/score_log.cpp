#include "study/score_log.h"

#include <algorithm>
#include <cmath>

#include "console/number_text.h"
#include "console/record_file.h"
#include "console/text_file.h"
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
    long lines = countedLines(app);
    if (lines >= scoreLog::maxLines) {
        // The oldest line goes and the new one comes in a new file renamed over the log: a
        // crash, even one cutting the write short, leaves the old log or the new one, never
        // the last score twice over.
        std::string image;
        log.readRecords(2, scoreLog::maxLines - 1, image);
        log.close();
        image += record;
        const std::string shifted = app.shell.dataPath + scoreLog::newFileName;
        if (TextFile::fileExists(app.files, shifted)) TextFile::removeFile(app.files, shifted);
        RecordFile next(app.files, shifted, scoreLog::recordLength);
        next.writeRecords(1, image);
        next.sync();
        next.close();
        TextFile::replaceFile(app.files, shifted, scoreLogName(app));
        app.shell.scoreCount = static_cast<float>(scoreLog::maxLines);
        writeScoreCounter(app);
        return;
    }
    // The line lies past the count until SCORE.CNT is replaced, so a crash in between
    // leaves the log as it was.
    ++lines;
    log.write(lines, record);
    log.sync();
    log.close();
    app.shell.scoreCount = static_cast<float>(lines);
    writeScoreCounter(app);
}

std::vector<ScoreRecord> readScoreLog(App& app) {
    RecordFile log(app.files, scoreLogName(app), scoreLog::recordLength);
    const long lines = std::min(countedLines(app), log.recordCount());
    std::vector<ScoreRecord> out;
    out.reserve(static_cast<std::size_t>(lines));
    for (long n = 1; n <= lines; ++n) out.push_back(unpackScoreRecord(log.read(n)));
    log.close();
    return out;
}

}  // namespace sk
