// The score-counter reader on any SCORE.CNT: it reads or recreates the counter without a
// fault, keeps only a count a score log can have, and that count is written back and read
// again unchanged.

#include "store/score_counter.h"

#include "files/errors.h"
#include "fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    fuzz::FuzzApp fuzzApp;
    App& app = fuzzApp.app();
    fuzzApp.writeFile(scoreCounterFileName, fuzz::bytesOf(data, size));
    try {
        const bool read = readOrRecreateScoreCounter(app.store(), app.shell.scoreCount);
        const float count = app.shell.scoreCount;
        SK_FUZZ_CHECK(isScoreCount(count));
        if (!read) SK_FUZZ_CHECK(count == 0);
        writeScoreCounter(app.store(), app.shell.scoreCount);
        app.shell.scoreCount = -1;
        SK_FUZZ_CHECK(readOrRecreateScoreCounter(app.store(), app.shell.scoreCount));
        SK_FUZZ_CHECK(app.shell.scoreCount == count);
    } catch (const DeviceError&) {
        SK_FUZZ_CHECK(false && "reading or recreating the counter raised a device error");
    }
    return 0;
}
