// The score counter as read again before a scored run, on any SCORE.CNT: logging a score
// after it writes a line the log holds and a counter that counts it, whatever the count read.

#include "files/errors.h"
#include "fuzz_app.h"
#include "store/score_counter.h"
#include "study/score_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    fuzz::FuzzApp fuzzApp;
    App& app = fuzzApp.app();
    fuzzApp.writeFile(scoreCounterFileName, fuzz::bytesOf(data, size));
    fuzzApp.removeFile(scoreLog::fileName);
    app.shell.scoreCount = 3;
    app.catalogue.subjectName = "Fuzzed subject";
    try {
        prepareScoreLog(app);
        // Any number may stand in the counter; the log holds no line, so whatever the count
        // read the score becomes its first line.
        logScore(app, "Test", 20, 95);
        const float after = app.shell.scoreCount;
        SK_FUZZ_CHECK(isScoreCount(after) && after == 1);
        const std::vector<ScoreRecord> lines = readScoreLog(app);
        SK_FUZZ_CHECK(static_cast<float>(lines.size()) == after);
        SK_FUZZ_CHECK(lines.back().mode == "Test ");
        app.shell.scoreCount = -1;
        SK_FUZZ_CHECK(readOrRecreateScoreCounter(app.store(), app.shell.scoreCount));
        SK_FUZZ_CHECK(app.shell.scoreCount == after);
    } catch (const DeviceError&) {
        SK_FUZZ_CHECK(false &&
                      "reading the counter again or logging a score raised a device error");
    }
    return 0;
}
