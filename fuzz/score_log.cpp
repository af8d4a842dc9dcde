// The score-log reader and writer on any SCORES.DAT under any count (the first byte of the
// input, up to 255 so that damaged counts beyond the log's 100 lines come too; the rest is the
// file): the lines read are those counted as far as the file holds them whole (bare records or
// lines ended by CR LF), each field at its width and together the line's bytes; logging a
// score then keeps the last lines in order, puts the new one last and leaves a counter that
// says so.

#include "study/score_log.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "files/errors.h"
#include "fuzz_app.h"
#include "store/score_counter.h"

namespace {

// The log's lines as the program must read them: those counted, as far as the file holds them
// whole, bare 55-byte records or, when every counted line ends so, lines ended by CR LF (the
// last may lack its CR LF).
std::vector<std::string> linesOf(const std::string& bytes, long count, bool* wasEnded = nullptr) {
    const std::size_t length = sk::scoreLog::recordLength;
    std::vector<std::string> bare, ended;
    for (std::size_t at = 0; at + length <= bytes.size(); at += length)
        bare.push_back(bytes.substr(at, length));
    bool isEnded = !bytes.empty() &&
                   (bytes.size() % (length + 2) == 0 || bytes.size() % (length + 2) == length);
    for (std::size_t at = 0;
         isEnded && at < bytes.size() && static_cast<long>(ended.size()) < count;
         at += length + 2) {
        ended.push_back(bytes.substr(at, length));
        if (at + length < bytes.size()) isEnded = bytes.compare(at + length, 2, "\r\n") == 0;
    }
    isEnded = isEnded && !ended.empty();
    if (wasEnded) *wasEnded = isEnded;
    std::vector<std::string>& lines = isEnded ? ended : bare;
    if (static_cast<long>(lines.size()) > count) lines.resize(static_cast<std::size_t>(count));
    return lines;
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
    bool ended = false;
    const std::vector<std::string> held = linesOf(original, count, &ended);
    const long heldCount = static_cast<long>(held.size());
    app.shell.scoreCount = static_cast<float>(count);
    app.catalogue.subjectName = "Fuzzed subject";
    try {
        const std::vector<ScoreRecord> lines = readScoreLog(app);
        SK_FUZZ_CHECK(static_cast<long>(lines.size()) == heldCount);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const ScoreRecord& r = lines[k];
            SK_FUZZ_CHECK(r.date.size() == scoreLog::dateWidth);
            SK_FUZZ_CHECK(r.subject.size() == scoreLog::subjectWidth);
            SK_FUZZ_CHECK(r.mode.size() == scoreLog::modeWidth);
            SK_FUZZ_CHECK(r.askedField.size() == scoreLog::askedWidth);
            SK_FUZZ_CHECK(r.scoreField.size() == scoreLog::scoreWidth);
            SK_FUZZ_CHECK(joined(r) == held[k]);
            (void)r.asked();
            (void)r.score();
        }

        logScore(app, "Learn", 12, 83.33333f);
        // The newest 99 lines stay when the log is full or past it; the new one comes last.
        const long kept = std::min(heldCount, scoreLog::maxLines - 1);
        const long after = kept + 1;
        SK_FUZZ_CHECK(app.shell.scoreCount == static_cast<float>(after));
        const std::vector<ScoreRecord> logged = readScoreLog(app);
        SK_FUZZ_CHECK(static_cast<long>(logged.size()) == after);
        // Bare records planted with CR LF where ended lines have them can read as ended lines
        // once the new line is written in place: their bytes alone cannot tell, so there only
        // the count holds.
        bool ambiguous = false;
        if (!ended && heldCount < scoreLog::maxLines) {
            const std::string bytes = fuzzApp.readFile(scoreLog::fileName);
            linesOf(bytes, after, &ambiguous);
        }
        for (long n = 0; n < kept && !ambiguous; ++n)
            SK_FUZZ_CHECK(joined(logged[static_cast<std::size_t>(n)]) ==
                          held[static_cast<std::size_t>(heldCount - kept + n)]);
        const ScoreRecord& last = logged.back();
        SK_FUZZ_CHECK(last.subject.starts_with("Fuzzed subject"));
        SK_FUZZ_CHECK(last.mode == "Learn");
        SK_FUZZ_CHECK(last.asked() == 12);

        app.shell.scoreCount = -1;
        SK_FUZZ_CHECK(readOrRecreateScoreCounter(app.store(), app.shell.scoreCount));
        SK_FUZZ_CHECK(app.shell.scoreCount == static_cast<float>(after));
    } catch (const DeviceError&) {
        SK_FUZZ_CHECK(false && "the score log raised a device error");
    }
    return 0;
}
