#include "store/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/number_text.h"
#include "files/errors.h"
#include "files/text_file.h"
#include "store/change_journal.h"
#include "store/question_record.h"
#include "store/test_database.h"

namespace sk {

namespace {

// Believing a count beyond the bound would have inserting grow the bank file towards it.
constexpr float largestCount = static_cast<float>(largestQuestionCount);
// The catalogue's 21 lines take about a kilobyte; a file longer than this is damaged (or a
// sparse file of a gigabyte) and is read no further than this.
constexpr std::uint64_t largestCatalogue = 64 * 1024;

std::string catalogueName(const StoreContext& store) {
    return store.dataPath + catalogueFileName;
}

void writeEntry(TextFile& file, std::string_view name, int count) {
    file.writeRecord({nameForFile(name.empty() ? std::string_view(freeSlotName) : name),
                      static_cast<float>(std::max(count, 0))});
}

}  // namespace

std::string nameForFile(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        if (c == '"') {
            out += "''";
        } else if (c == '\r' || c == '\n') {
            out += ' ';  // a line end would split the entry in two
        } else {
            out += c;
        }
    }
    return out;
}

std::string nameFromFile(std::string_view written) {
    std::string out;
    out.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\'' && i + 1 < written.size() && written[i + 1] == '\'') {
            out += '"';
            ++i;
        } else {
            out += written[i];
        }
    }
    return out;
}

std::optional<CatalogueLine> parseCatalogueLine(std::string_view line) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;
    const LineItem name = scanTextItem(line);
    // A quote never closed, or a bare name with no comma before its count, is damage.
    if (name.quoted ? !name.closed : !name.comma) return std::nullopt;
    const LineItem count = scanNumberItem(line.substr(name.length));
    if (count.text.empty()) return std::nullopt;
    // The count must be a number as a whole: a damaged count is not guessed at, since it says
    // how many records of the bank are questions.
    const std::optional<float> value = parseWholeNumber(count.text);
    if (!value || !std::isfinite(*value) || *value != std::floor(*value) ||
        std::fabs(*value) > largestCount) {
        return std::nullopt;
    }
    return CatalogueLine{nameFromFile(name.text), static_cast<int>(*value)};
}

void checkQuestionCount(long count) {
    if (count > largestQuestionCount) throw DeviceError(errc::tooManyQuestions);
}

void emptyCatalogueEntries(CatalogueState& catalogue) {
    for (int slot = 1; slot <= catalogueEntries; ++slot) {
        catalogue.subjectNames[static_cast<std::size_t>(slot)].clear();
        catalogue.questionCounts[static_cast<std::size_t>(slot)] = 0;
    }
}

int readCatalogue(const StoreContext& store) {
    // A change of several files cut short (a crash, a lost power) is carried through first,
    // so the catalogue read matches the banks.
    finishInterruptedChange(store);
    CatalogueState& catalogue = store.catalogue;
    emptyCatalogueEntries(catalogue);

    TextFile file(store.files, catalogueName(store), TextMode::read);
    file.limitTo(largestCatalogue);
    int lines = 0;
    // Read line by line rather than item by item, so that a hand-edited line that does not
    // parse (a quote never closed, text where the count belongs, an empty line) stays one
    // line: it becomes a free slot in its own place, the lines after it keep their slot
    // numbers, and the rest of the file is read as usual.
    while (!file.atEnd()) {
        const std::string line = file.readLine();
        ++lines;
        if (lines > catalogueEntries) continue;
        // The line the bound cut off may have lost its end: damage, like any line cut short.
        const bool cut = file.cutShort() && file.atEnd();
        const std::optional<CatalogueLine> entry = cut ? std::nullopt : parseCatalogueLine(line);
        const auto slot = static_cast<std::size_t>(lines);
        catalogue.subjectNames[slot] = entry ? entry->name : std::string(freeSlotName);
        catalogue.questionCounts[slot] = entry ? entry->count : 0;
    }
    file.close();
    return lines;
}

void makeFreshCatalogue(const StoreContext& store) {
    TextFile file(store.files, catalogueName(store), TextMode::replace);
    for (int slot = 1; slot <= catalogueSlots; ++slot) writeEntry(file, freeSlotName, 0);
    file.close();
}

void rewriteCatalogue(const StoreContext& store, int count, TextFile::Durability durability) {
    writeCatalogueAs(store, catalogueFileName, count, durability);
}

void writeCatalogueAs(const StoreContext& store, std::string_view fileName, int count,
                      TextFile::Durability durability) {
    const int last = std::clamp(count, 0, catalogueEntries);
    TextFile file(store.files, store.dataPath + std::string(fileName), TextMode::replace);
    // Written to be renamed over the catalogue, it keeps the catalogue's permissions.
    if (fileName != catalogueFileName) file.takePermissionsOf(catalogueName(store));
    for (int slot = 1; slot <= last; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        writeEntry(file, store.catalogue.subjectNames[index],
                   store.catalogue.questionCounts[index]);
    }
    file.close(durability);
}

std::optional<int> wholeCatalogueEntries(const StoreContext& store, std::string_view fileName) {
    try {
        TextFile file(store.files, store.dataPath + std::string(fileName), TextMode::read);
        file.limitTo(largestCatalogue);
        int lines = 0;
        while (!file.atEnd()) {
            const std::optional<CatalogueLine> entry = parseCatalogueLine(file.readLine());
            if (++lines > catalogueEntries || !entry || entry->count < 0 ||
                entry->count > largestQuestionCount)
                return std::nullopt;
        }
        const bool whole = !file.cutShort();
        file.close();
        return whole ? std::optional<int>(lines) : std::nullopt;
    } catch (const DeviceError& error) {
        store.closeAllFiles();
        if (error.code == errc::pathFileAccessError || error.code == errc::fileNotFound)
            return std::nullopt;
        throw;
    }
}

int findFirstFreeSlot(const CatalogueState& catalogue) {
    for (int slot = 1; slot <= catalogueSlots; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (catalogue.subjectNames[index] == freeSlotName || catalogue.questionCounts[index] < 1) {
            return slot;
        }
    }
    return catalogueSlots + 1;
}

int entriesInUse(const CatalogueState& catalogue) {
    int lastNamed = 0;
    for (int slot = 1; slot <= catalogueSlots; ++slot) {
        const std::string& name = catalogue.subjectNames[static_cast<std::size_t>(slot)];
        if (!name.empty() && name != freeSlotName) lastNamed = slot;
    }
    return std::max(catalogue.firstFreeSlot, lastNamed + 1);
}

int lastSubjectSlot(const CatalogueState& catalogue) {
    int last = 0;
    for (int slot = 1; slot <= catalogueSlots; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        const std::string& name = catalogue.subjectNames[index];
        if (!name.empty() && name != freeSlotName && catalogue.questionCounts[index] >= 1)
            last = slot;
    }
    return last;
}

void chooseSubject(CatalogueState& catalogue, int slot) {
    const auto index = static_cast<std::size_t>(slot);
    catalogue.subjectIndex = slot;
    catalogue.testFileName = testFileNameFor(slot);
    catalogue.subjectName = catalogue.subjectNames[index];
    catalogue.bankCount = catalogue.questionCounts[index];
}

AddedSubject addSubject(const StoreContext& store, std::string_view name) {
    CatalogueState& catalogue = store.catalogue;
    const int slot = findFirstFreeSlot(catalogue);
    if (slot > catalogueSlots) return {};
    const auto index = static_cast<std::size_t>(slot);
    catalogue.subjectNames[index] = std::string(name.substr(0, subjectNameLength));
    catalogue.questionCounts[index] = 0;
    catalogue.subjectIndex = slot;
    catalogue.testFileName = testFileNameFor(slot);
    catalogue.subjectName = catalogue.subjectNames[index];
    catalogue.bankCount = 0;

    // Subjects behind the free slot (only in a hand-edited or older catalogue) are kept.
    const int length = std::max(slot, lastSubjectSlot(catalogue));
    const auto freeLine = static_cast<std::size_t>(length + 1);
    catalogue.subjectNames[freeLine] = freeSlotName;
    catalogue.questionCounts[freeLine] = 0;
    store.closeAllFiles();
    rewriteCatalogue(store, length + 1);
    openTestDatabase(store);
    store.closeAllFiles();
    return {slot, length};
}

}  // namespace sk
