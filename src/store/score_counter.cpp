#include "store/score_counter.h"

#include <cmath>
#include <optional>

#include "files/errors.h"
#include "files/text_file.h"

namespace sk {

namespace {

std::string counterName(const App& app) {
    return app.shell.dataPath + scoreCounterFileName;
}

std::optional<float> readCounter(App& app) {
    try {
        TextFile file(app.files, counterName(app), TextMode::read);
        file.limitTo(scoreCounterBytes);
        float count = file.readNumber();
        const bool cut = file.cutShort();
        file.close();
        // A whole number past the full log's lines means a full log (the next score shifts
        // it), not a damaged counter.
        if (count > static_cast<float>(maxScoreCount) && count == std::floor(count) &&
            std::isfinite(count))
            count = static_cast<float>(maxScoreCount);
        if (cut || !isScoreCount(count)) return std::nullopt;
        return count;
    } catch (const DeviceError&) {
        return std::nullopt;
    }
}

}  // namespace

bool isScoreCount(float value) {
    return value >= 0 && value <= static_cast<float>(maxScoreCount) && value == std::floor(value);
}

bool readOrRecreateScoreCounter(App& app) {
    if (const std::optional<float> count = readCounter(app)) {
        app.shell.scoreCount = *count;
        return true;
    }
    app.shell.scoreCount = 0;
    writeScoreCounter(app);
    return false;
}

void writeScoreCounter(App& app) {
    TextFile file(app.files, counterName(app), TextMode::replace);
    file.writeRecord({app.shell.scoreCount});
    file.close();
}

}  // namespace sk
