#include "store/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/number_text.h"
#include "files/errors.h"
#include "files/text_file.h"
#include "store/change_journal.h"

namespace sk {

namespace {

// Believing a count beyond the bound would have inserting grow the bank file towards it.
constexpr float largestCount = static_cast<float>(largestQuestionCount);
// The catalogue's 21 lines take about a kilobyte; a file longer than this is damaged (or a
// sparse file of a gigabyte) and is read no further than this.
constexpr std::uint64_t largestCatalogue = 64 * 1024;

std::string catalogueName(const App& app) {
    return app.shell.dataPath + catalogueFileName;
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

int readCatalogue(App& app) {
    // A change of several files cut short (a crash, a lost power) is carried through first,
    // so the catalogue read matches the banks.
    finishInterruptedChange(app);
    CatalogueState& catalogue = app.catalogue;
    emptyCatalogueEntries(catalogue);

    TextFile file(app.files, catalogueName(app), TextMode::read);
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

void makeFreshCatalogue(App& app) {
    TextFile file(app.files, catalogueName(app), TextMode::replace);
    for (int slot = 1; slot <= catalogueSlots; ++slot) writeEntry(file, freeSlotName, 0);
    file.close();
}

void rewriteCatalogue(App& app, int count, TextFile::Durability durability) {
    writeCatalogueAs(app, catalogueFileName, count, durability);
}

void writeCatalogueAs(App& app, std::string_view fileName, int count,
                      TextFile::Durability durability) {
    const int last = std::clamp(count, 0, catalogueEntries);
    TextFile file(app.files, app.shell.dataPath + std::string(fileName), TextMode::replace);
    // Written to be renamed over the catalogue, it keeps the catalogue's permissions.
    if (fileName != catalogueFileName) file.takePermissionsOf(catalogueName(app));
    for (int slot = 1; slot <= last; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        writeEntry(file, app.catalogue.subjectNames[index], app.catalogue.questionCounts[index]);
    }
    file.close(durability);
}

std::optional<int> wholeCatalogueEntries(App& app, std::string_view fileName) {
    try {
        TextFile file(app.files, app.shell.dataPath + std::string(fileName), TextMode::read);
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
        app.closeAllFiles();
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

}  // namespace sk
