#include "store/change_journal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "console/errors.h"
#include "console/record_file.h"
#include "console/text_file.h"
#include "store/question_record.h"

namespace sk {

namespace {

// The journal is text, one quoted item after another. The first line says how far the change
// has come: "NEXT", the step under way and the chunk of a move in flight (low, high, hash), each
// of a fixed width, so that it is overwritten in place, in one small write that needs no room
// on the disk. Then a line per step: "CATALOGUE" and a name and a count per entry;
// "REMOVE",file; "RENAME",file,new name; "MOVE",file,first,last,by.

constexpr int numberWidth = 10;
constexpr std::size_t hashWidth = 16;
constexpr const char* noHash = "----------------";

std::string journalName(const App& app) {
    return app.shell.dataPath + journalFileName;
}

std::string chunkHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[hashWidth + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string fixedNumber(long n) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", numberWidth, std::max(0L, n));
    return text;
}

// The first line with its line end, always the same length.
std::string progressLine(const Change& change) {
    return "\"NEXT\",\"" + fixedNumber(static_cast<long>(change.next)) + "\",\"" +
           fixedNumber(change.chunkLow) + "\",\"" + fixedNumber(change.chunkHigh) + "\",\"" +
           (change.chunkHash.empty() ? std::string(noHash) : change.chunkHash) + "\"\r\n";
}

std::vector<RecordItem> stepItems(const ChangeStep& step) {
    const auto number = [](long n) { return RecordItem(std::to_string(n)); };
    switch (step.kind) {
        case ChangeStep::Kind::catalogue: {
            std::vector<RecordItem> items{std::string("CATALOGUE")};
            for (const CatalogueLine& entry : step.entries) {
                items.emplace_back(nameForFile(entry.name));
                items.push_back(number(entry.count));
            }
            return items;
        }
        case ChangeStep::Kind::remove:
            return {std::string("REMOVE"), step.file};
        case ChangeStep::Kind::rename:
            return {std::string("RENAME"), step.file, step.newName};
        case ChangeStep::Kind::move:
            return {std::string("MOVE"), step.file, number(step.first), number(step.last),
                    number(step.by)};
    }
    return {};
}

// The whole journal, replaced through a temporary file.
void writeJournal(App& app, const Change& change) {
    TextFile file(app.files, journalName(app), TextMode::replace);
    std::string first = progressLine(change);
    first.resize(first.size() - 2);
    file.printRecord({PrintItem{first}});
    for (const ChangeStep& step : change.steps) file.writeRecord(stepItems(step));
    file.close();
}

// The first line overwritten in place and put on the disk.
void writeProgress(App& app, const Change& change) {
    const std::string line = progressLine(change);
    RecordFile file(app.files, journalName(app), line.size());
    file.write(1, line);
    file.sync();
    file.close();
}

std::vector<std::string> lineItems(std::string_view line) {
    std::vector<std::string> items;
    while (line.find_first_not_of(" \t") != std::string_view::npos) {
        LineItem item = scanTextItem(line);
        items.push_back(std::move(item.text));
        line.remove_prefix(item.length);
        if (!item.comma) break;
    }
    return items;
}

std::optional<long> wholeNumber(const std::string& text) {
    try {
        std::size_t used = 0;
        const long n = std::stol(text, &used);
        if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<ChangeStep> parseStep(const std::vector<std::string>& items) {
    if (items.empty()) return std::nullopt;
    ChangeStep step;
    const std::string& kind = items[0];
    if (kind == "CATALOGUE" && items.size() % 2 == 1) {
        step.kind = ChangeStep::Kind::catalogue;
        for (std::size_t i = 1; i < items.size(); i += 2) {
            const std::optional<long> count = wholeNumber(items[i + 1]);
            if (!count) return std::nullopt;
            step.entries.push_back({nameFromFile(items[i]), static_cast<int>(*count)});
        }
        return step;
    }
    if (kind == "REMOVE" && items.size() == 2) {
        step.kind = ChangeStep::Kind::remove;
        step.file = items[1];
        return step;
    }
    if (kind == "RENAME" && items.size() == 3) {
        step.kind = ChangeStep::Kind::rename;
        step.file = items[1];
        step.newName = items[2];
        return step;
    }
    if (kind == "MOVE" && items.size() == 5) {
        step.kind = ChangeStep::Kind::move;
        step.file = items[1];
        long* fields[] = {&step.first, &step.last, &step.by};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::optional<long> n = wholeNumber(items[i + 2]);
            if (!n) return std::nullopt;
            *fields[i] = *n;
        }
        return step;
    }
    return std::nullopt;
}

// The journal as written; nothing when it cannot be read as one (it is only ever replaced
// whole, so that means a hand-made file, and there is no change to finish).
std::optional<Change> readJournal(App& app) {
    TextFile file(app.files, journalName(app), TextMode::read);
    Change change;
    bool valid = true;
    if (file.atEnd()) valid = false;
    if (valid) {
        const std::vector<std::string> first = lineItems(file.readLine());
        std::optional<long> numbers[3];
        if (first.size() == 5 && first[0] == "NEXT") {
            for (std::size_t i = 0; i < 3; ++i) numbers[i] = wholeNumber(first[i + 1]);
        }
        if (numbers[0] && numbers[1] && numbers[2]) {
            change.next = static_cast<std::size_t>(*numbers[0]);
            change.chunkLow = *numbers[1];
            change.chunkHigh = *numbers[2];
            if (first[4] != noHash) change.chunkHash = first[4];
        } else {
            valid = false;
        }
    }
    while (valid && !file.atEnd()) {
        const std::optional<ChangeStep> step = parseStep(lineItems(file.readLine()));
        if (step) {
            change.steps.push_back(*step);
        } else {
            valid = false;
        }
    }
    file.close();
    if (!valid) return std::nullopt;
    return change;
}

// Moves the records of step (what is left of it), saying in the journal before each chunk is
// written which chunk it is, and putting the chunk before it on the disk first.
void runMove(App& app, Change& change, const ChangeStep& step, const MoveProgress& moved) {
    RecordFile bank(app.files, app.shell.dataPath + step.file, questionRecord::length);
    long first = step.first;
    long last = step.last;
    if (!change.chunkHash.empty()) {
        // A chunk was in flight: it is written when its places hold what it writes (when they
        // already did, the two states are the same); else its records are still where they
        // were. The chunks before it in the order of the move are done.
        std::string bytes;
        bank.readRecords(change.chunkLow + step.by, change.chunkHigh - change.chunkLow + 1, bytes);
        const bool written = chunkHash(bytes) == change.chunkHash;
        if (step.by > 0) {
            last = written ? change.chunkLow - 1 : change.chunkHigh;
        } else {
            first = written ? change.chunkHigh + 1 : change.chunkLow;
        }
    }
    bank.moveRecords(first, last, step.by, moved, [&](long lo, long hi, std::string_view bytes) {
        bank.sync();
        change.chunkLow = lo;
        change.chunkHigh = hi;
        change.chunkHash = chunkHash(bytes);
        writeProgress(app, change);
    });
    bank.sync();
    bank.close();
    change.chunkLow = change.chunkHigh = 0;
    change.chunkHash.clear();
}

void runStep(App& app, Change& change, const ChangeStep& step, const MoveProgress& moved) {
    FileRegistry& files = app.files;
    const std::string path = app.shell.dataPath;
    switch (step.kind) {
        case ChangeStep::Kind::catalogue: {
            CatalogueState& catalogue = app.catalogue;
            int slot = 0;
            for (const CatalogueLine& entry : step.entries) {
                if (++slot > catalogueEntries) break;
                catalogue.subjectNames[static_cast<std::size_t>(slot)] = entry.name;
                catalogue.questionCounts[static_cast<std::size_t>(slot)] = entry.count;
            }
            rewriteCatalogue(app, slot);
            break;
        }
        case ChangeStep::Kind::remove:
            if (TextFile::fileExists(files, path + step.file))
                TextFile::removeFile(files, path + step.file);
            break;
        case ChangeStep::Kind::rename:
            // Done already when the old name is gone: only this step can have been cut short.
            if (TextFile::fileExists(files, path + step.file))
                TextFile::renameFile(files, path + step.file, path + step.newName);
            break;
        case ChangeStep::Kind::move:
            runMove(app, change, step, moved);
            break;
    }
}

// Runs the steps from change.next up to stop, the journal saying after each which comes next;
// the journal goes when no step is left.
void runSteps(App& app, Change& change, const ChangeProgress& progress, std::size_t stop) {
    stop = std::min(stop, change.steps.size());
    while (change.next < stop) {
        const std::size_t index = change.next;
        runStep(app, change, change.steps[index], progress.moved);
        change.next = index + 1;
        if (change.next < change.steps.size()) writeProgress(app, change);
        if (progress.stepDone) progress.stepDone(index);
    }
    if (change.next >= change.steps.size()) TextFile::removeFile(app.files, journalName(app));
}

}  // namespace

ChangeStep catalogueStep(const CatalogueState& catalogue, int count) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::catalogue;
    for (int slot = 1; slot <= std::min(count, catalogueEntries); ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        step.entries.push_back({catalogue.subjectNames[index], catalogue.questionCounts[index]});
    }
    return step;
}

ChangeStep removeStep(std::string file) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::remove;
    step.file = std::move(file);
    return step;
}

ChangeStep renameStep(std::string file, std::string newName) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::rename;
    step.file = std::move(file);
    step.newName = std::move(newName);
    return step;
}

ChangeStep moveStep(std::string file, long first, long last, long by) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::move;
    step.file = std::move(file);
    step.first = first;
    step.last = last;
    step.by = by;
    return step;
}

void runChange(App& app, Change change, const ChangeProgress& progress, std::size_t holdFrom) {
    change.next = 0;
    writeJournal(app, change);
    runSteps(app, change, progress, holdFrom);
}

void dropHeldChange(App& app) {
    const std::string name = journalName(app);
    if (TextFile::fileExists(app.files, name)) TextFile::removeFile(app.files, name);
}

void finishInterruptedChange(App& app) {
    const std::string name = journalName(app);
    if (!TextFile::fileExists(app.files, name)) return;
    std::optional<Change> change = readJournal(app);
    if (!change) {
        TextFile::removeFile(app.files, name);
        return;
    }
    runSteps(app, *change, {}, change->steps.size());
}

}  // namespace sk
