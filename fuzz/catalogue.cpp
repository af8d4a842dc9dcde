// The catalogue reader on any SUBJECT.DAT: it reads without a fault, keeps at most 21
// entries, counts nothing a bank could not hold, and what it read survives the rewrite every
// writer uses (read, rewrite, read again gives the same entries).

#include "store/catalogue.h"

#include <array>

#include "files/errors.h"
#include "fuzz_app.h"

namespace {

// The file keeps a double quote of a name as two single quotes, so it cannot tell '' from "
// nor '" from "': a run of quote characters survives only as double quotes with at most one
// single quote after them. Such names are left out of the round trip.
bool quotesSurviveTheFile(const std::string& name) {
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '\'' && (name[i + 1] == '\'' || name[i + 1] == '"')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    fuzz::FuzzApp fuzzApp;
    App& app = fuzzApp.app();
    fuzzApp.writeFile(catalogueFileName, fuzz::bytesOf(data, size));

    int lines = 0;
    try {
        lines = readCatalogue(app.store());
    } catch (const DeviceError&) {
        return 0;  // a file the drive refuses is the error recovery's business
    }
    SK_FUZZ_CHECK(lines >= 0);
    const int kept = lines < catalogueEntries ? lines : catalogueEntries;
    for (int slot = 1; slot <= catalogueEntries; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        SK_FUZZ_CHECK(app.catalogue.questionCounts[index] <= 1'000'000'000);
        SK_FUZZ_CHECK(app.catalogue.questionCounts[index] >= -1'000'000'000);
        if (slot > kept) SK_FUZZ_CHECK(app.catalogue.subjectNames[index].empty());
        for (const char c : app.catalogue.subjectNames[index])
            SK_FUZZ_CHECK(c != '\r' && c != '\n');
    }
    const int firstFree = findFirstFreeSlot(app.catalogue);
    SK_FUZZ_CHECK(firstFree >= 1 && firstFree <= catalogueSlots + 1);

    // An empty name is written as a free slot on purpose, and a negative count as 0.
    std::array<std::string, 22> names = app.catalogue.subjectNames;
    std::array<int, 22> counts = app.catalogue.questionCounts;
    for (int slot = 1; slot <= kept; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (names[index].empty()) names[index] = freeSlotName;
        if (counts[index] < 0) counts[index] = 0;
    }
    rewriteCatalogue(app.store(), kept);
    const int reread = readCatalogue(app.store());
    SK_FUZZ_CHECK(reread == kept);
    for (int slot = 1; slot <= kept; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (quotesSurviveTheFile(names[index]))
            SK_FUZZ_CHECK(app.catalogue.subjectNames[index] == names[index]);
        SK_FUZZ_CHECK(app.catalogue.questionCounts[index] == counts[index]);
    }
    return 0;
}
