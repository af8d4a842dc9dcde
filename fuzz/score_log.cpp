// The score-log reader and writer on any SCORES.DAT under any count (the first byte of the
// input, up to 255 so that damaged counts beyond the log's 100 lines come too; the rest is the
// file): the lines read are those counted as far as the file holds them, each field at its
// width and together the line's bytes; logging a score then keeps the last lines in order,
// puts the new one last and leaves a counter that says so.

#include "study/score_log.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "console/errors.h"
#include "fuzz_app.h"
#include "store/score_counter.h"

namespace {

// Line n (from 1) of the log's bytes as the program must read it: blanks past the end.
std::string lineOf(const std::string& bytes, long n) {
    const std::size_t length = sk::scoreLog::recordLength;
    const std::size_t start = static_cast<std::size_t>(n - 1) * length;
    std::string line = start < bytes.size() ? bytes.substr(start, length) : std::string();
    line.resize(length, ' ');
    return line;
}

std::string joined(const sk::ScoreRecord& r) {
    return r.date + r.subject + r.mode + r.askedField + r.scoreField;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    if (size == 0) return 0;
    fuzz::FuzzApp fuzzApp;
    App& app = fuzzApp.app();
    const long count = data[0];
    const std::string original(fuzz::bytesOf(data + 1, size - 1));
    fuzzApp.writeFile(scoreLog::fileName, original);
    const long held =
        static_cast<long>((original.size() + scoreLog::recordLength - 1) / scoreLog::recordLength);
    app.shell.scoreCount = static_cast<float>(count);
    app.catalogue.subjectName = "Fuzzed subject";
    try {
        const std::vector<ScoreRecord> lines = readScoreLog(app);
        SK_FUZZ_CHECK(static_cast<long>(lines.size()) == std::min(count, held));
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const ScoreRecord& r = lines[k];
            SK_FUZZ_CHECK(r.date.size() == scoreLog::dateWidth);
            SK_FUZZ_CHECK(r.subject.size() == scoreLog::subjectWidth);
            SK_FUZZ_CHECK(r.mode.size() == scoreLog::modeWidth);
            SK_FUZZ_CHECK(r.askedField.size() == scoreLog::askedWidth);
            SK_FUZZ_CHECK(r.scoreField.size() == scoreLog::scoreWidth);
            SK_FUZZ_CHECK(joined(r) == lineOf(original, static_cast<long>(k) + 1));
            (void)r.asked();
            (void)r.score();
        }

        logScore(app, "Learn", 12, 83.33333f);
        const long after = std::min(count + 1, scoreLog::maxLines);
        SK_FUZZ_CHECK(app.shell.scoreCount == static_cast<float>(after));
        const std::vector<ScoreRecord> logged = readScoreLog(app);
        SK_FUZZ_CHECK(static_cast<long>(logged.size()) == after);
        const long dropped = count >= scoreLog::maxLines ? 1 : 0;  // the oldest line goes
        for (long n = 1; n < after; ++n)
            SK_FUZZ_CHECK(joined(logged[static_cast<std::size_t>(n - 1)]) ==
                          lineOf(original, n + dropped));
        const ScoreRecord& last = logged.back();
        SK_FUZZ_CHECK(last.subject.starts_with("Fuzzed subject"));
        SK_FUZZ_CHECK(last.mode == "Learn");
        SK_FUZZ_CHECK(last.asked() == 12);

        app.shell.scoreCount = -1;
        SK_FUZZ_CHECK(readOrRecreateScoreCounter(app));
        SK_FUZZ_CHECK(app.shell.scoreCount == static_cast<float>(after));
    } catch (const DeviceError&) {
        SK_FUZZ_CHECK(!"the score log raised a device error");
    }
    return 0;
}
