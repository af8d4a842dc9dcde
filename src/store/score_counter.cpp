/*
 * Keeps a count of scores as one number in a small file of the data folder. A device error or
 * unfit value on reading ends in a fresh count of 0, whereas errors in writing are left to the
 * caller.
 */
#include "store/score_counter.h"

#include <cmath>
#include <optional>

#include "files/errors.h"
#include "files/text_file.h"

namespace sk {

namespace {

std::string counterName(const StoreContext& store) {
    return store.dataPath + scoreCounterFileName;
}

std::optional<float> readCounter(const StoreContext& store) {
    try {
        TextFile file(store.files, counterName(store), TextMode::read);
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
        // Only device errors count as having no counter; other exceptions pass through.
        return std::nullopt;
    }
}

}  // namespace

// Both ends of the range pass; 2.5 fails since its floor is 2, and NaN fails the first comparison.
bool isScoreCount(float value) {
    return value >= 0 && value <= static_cast<float>(maxScoreCount) && value == std::floor(value);
}

// Returns false when the count was started again; scoreCount is already 0 before the write, even
// if that throws.
bool readOrRecreateScoreCounter(const StoreContext& store, float& scoreCount) {
    if (const std::optional<float> count = readCounter(store)) {
        scoreCount = *count;
        return true;
    }
    scoreCount = 0;
    writeScoreCounter(store, scoreCount);
    return false;
}

// The value is not checked here, so callers must pass one that isScoreCount accepts.
void writeScoreCounter(const StoreContext& store, float scoreCount) {
    TextFile file(store.files, counterName(store), TextMode::replace);
    file.writeRecord({scoreCount});
    file.close();
}

}  // namespace sk
