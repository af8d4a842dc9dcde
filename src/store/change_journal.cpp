#include "store/change_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "files/directory_lock.h"
#include "files/errors.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "store/backup.h"
#include "store/question_record.h"

namespace sk {

namespace {

// The journal is text, one quoted item after another, lines ended by CR LF. The first line
// holds a mark per step, '-' until the step is marked done: "MARKS","+--". Then a line per
// step: "CATALOGUE" and a name and a count per entry; "RENAME",file,new name;
// "MOVE",file,first,last,by; "REPLACE",file; a restore's "REMOVE",file and "PUT",file (the
// staged ".file.restoring" renamed over file). The last line, "END", the number of steps and
// a hash of the step lines' bytes, says the journal was written whole.
//
// What reaches the disk when: every file is synced before the rename that gives it its name.
// A file system need not put the changes of a folder's entries (creations, renames, removals)
// on the disk in the order they were made: until the folder is synced, any of them may be
// there after a power cut and any not. So the folder is synced at each point where one entry
// change must be on the disk before the next is made: after the journal is written (before
// any step renames), when a change ends (the catalogue step's rewrite, or a restore's last
// rename, then the journal's removal), and before a mark of a move; never in between.

constexpr std::string_view marksHead = "\"MARKS\",\"";
constexpr char markDone = '+';
constexpr char markOpen = '-';
// No journal the program writes comes near this (a subject deletion of 20 banks is about
// 1 KB); a longer file is not read.
constexpr std::uint64_t largestJournal = 64 * 1024;

// Raised inside the replay when the journal cannot be carried through.
struct JournalDamage {};

std::string journalName(const StoreContext& store) {
    return store.dataPath + journalFileName;
}

std::string contentHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string stepLine(const ChangeStep& step) {
    const auto number = [](long n) { return inQuotes(std::to_string(n)); };
    std::string line;
    switch (step.kind) {
        case ChangeStep::Kind::catalogue:
            line = inQuotes("CATALOGUE");
            for (const CatalogueLine& entry : step.entries)
                line += "," + inQuotes(nameForFile(entry.name)) + "," + number(entry.count);
            break;
        case ChangeStep::Kind::rename:
            line = inQuotes("RENAME") + "," + inQuotes(step.file) + "," + inQuotes(step.newName);
            break;
        case ChangeStep::Kind::move:
            line = inQuotes("MOVE") + "," + inQuotes(step.file) + "," + number(step.first) + "," +
                   number(step.last) + "," + number(step.by);
            break;
        case ChangeStep::Kind::replace:
            line = inQuotes("REPLACE") + "," + inQuotes(step.file);
            break;
        case ChangeStep::Kind::put:
            line = inQuotes("PUT") + "," + inQuotes(step.file);
            break;
        case ChangeStep::Kind::remove:
            line = inQuotes("REMOVE") + "," + inQuotes(step.file);
            break;
    }
    return line;
}

// The whole journal, replaced through a temporary file, with the first `done` steps marked.
void writeJournal(const StoreContext& store, const Change& change, std::size_t done) {
    std::string marks(change.steps.size(), markOpen);
    std::fill_n(marks.begin(), std::min(done, marks.size()), markDone);
    std::vector<std::string> lines;
    std::string body;
    for (const ChangeStep& step : change.steps) {
        lines.push_back(stepLine(step));
        body += lines.back() + "\r\n";
    }
    TextFile file(store.files, journalName(store), TextMode::replace);
    file.printRecord({PrintItem{std::string(marksHead) + marks + "\""}});
    for (const std::string& line : lines) file.printRecord({PrintItem{line}});
    file.printRecord({PrintItem{inQuotes("END") + "," + inQuotes(std::to_string(lines.size())) +
                                "," + inQuotes(contentHash(body))}});
    // Its content is on the disk before its name, and its name before any step's renaming: a
    // file system may put a folder's renames on the disk in any order until the folder is
    // synced, so a bank replaced without the journal there would be a change no start finishes.
    file.close(TextFile::Durability::whole);
}

// The names the steps so far made or changed, put on the disk before a mark counts on them.
void syncDataFolder(const StoreContext& store) {
    const std::filesystem::path folder = store.files.directory().resolveFolder(store.dataPath);
    hostfile::syncFolder(folder);
    store.files.recordFolderSync(folder);
}

// Step k marked done in place: one byte, then put on the disk. What the steps before it did
// is made durable first.
void markDoneStep(const StoreContext& store, std::size_t k) {
    syncDataFolder(store);
    RecordFile file(store.files, journalName(store), 1);
    file.write(static_cast<long>(marksHead.size() + k + 1), std::string(1, markDone));
    file.sync();
    file.close();
}

// The quoted items of a line, each closed and followed by a comma or the line's end.
std::optional<std::vector<std::string>> lineItems(std::string_view line) {
    std::vector<std::string> items;
    while (!line.empty()) {
        LineItem item = scanTextItem(line);
        if (!item.quoted || !item.closed) return std::nullopt;
        items.push_back(std::move(item.text));
        line.remove_prefix(item.length);
        if (!item.comma && !line.empty()) return std::nullopt;
        if (item.comma && line.empty()) return std::nullopt;
    }
    return items;
}

// A whole number of at most nine digits, nothing else.
std::optional<long> smallNumber(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    long n = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

bool isBankName(std::string_view name) {
    for (int slot = 1; slot <= catalogueSlots; ++slot) {
        if (name == testFileNameFor(slot)) return true;
    }
    return false;
}

std::optional<ChangeStep> parseStep(const std::vector<std::string>& items) {
    if (items.empty()) return std::nullopt;
    ChangeStep step;
    const std::string& kind = items[0];
    if (kind == "CATALOGUE" && items.size() % 2 == 1 &&
        items.size() / 2 <= static_cast<std::size_t>(catalogueEntries)) {
        step.kind = ChangeStep::Kind::catalogue;
        for (std::size_t i = 1; i < items.size(); i += 2) {
            const std::optional<long> count = smallNumber(items[i + 1]);
            if (!count || *count < 0 || *count > largestQuestionCount) return std::nullopt;
            step.entries.push_back({nameFromFile(items[i]), static_cast<int>(*count)});
        }
        return step;
    }
    if (kind == "RENAME" && items.size() == 3) {
        step.kind = ChangeStep::Kind::rename;
        step.file = items[1];
        step.newName = items[2];
        const auto own = [](const std::string& name) {
            return isBankName(name) || name == oldBankName;
        };
        if (!own(step.file) || !own(step.newName) || step.file == step.newName) return std::nullopt;
        return step;
    }
    if (kind == "MOVE" && items.size() == 5) {
        step.kind = ChangeStep::Kind::move;
        step.file = items[1];
        long* fields[] = {&step.first, &step.last, &step.by};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::optional<long> n = smallNumber(items[i + 2]);
            if (!n) return std::nullopt;
            *fields[i] = *n;
        }
        // Within the count bound, by one place, and never above record 1.
        if (!isBankName(step.file) || (step.by != 1 && step.by != -1) || step.first < 1 ||
            step.first + step.by < 1 || step.last < step.first - 1 ||
            step.last + step.by > largestQuestionCount)
            return std::nullopt;
        return step;
    }
    if (kind == "REPLACE" && items.size() == 2) {
        step.kind = ChangeStep::Kind::replace;
        step.file = items[1];
        if (!isBankName(step.file)) return std::nullopt;
        return step;
    }
    if ((kind == "PUT" || kind == "REMOVE") && items.size() == 2) {
        step.kind = kind == "PUT" ? ChangeStep::Kind::put : ChangeStep::Kind::remove;
        step.file = items[1];
        if (!isRestorableName(step.file)) return std::nullopt;
        return step;
    }
    return std::nullopt;
}

// The journal's bytes, no more than a journal may hold; nothing when it holds more or is no
// regular file.
std::optional<std::string> journalBytes(const StoreContext& store) {
    try {
        RecordFile file(store.files, journalName(store), 1);
        if (file.byteLength() > largestJournal) return std::nullopt;
        std::string bytes;
        file.readRecords(1, static_cast<long>(file.byteLength()), bytes);
        file.close();
        return bytes;
    } catch (const DeviceError& error) {
        store.closeAllFiles();
        if (error.code == errc::pathFileAccessError) return std::nullopt;
        throw;
    }
}

// The change the journal holds, with `next` after its last marked step; nothing when the
// journal is not whole or names anything but the folder's own files.
std::optional<Change> parseJournal(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;  // cut short
        lines.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 2);
    }
    if (lines.size() < 2) return std::nullopt;
    const std::string_view first = lines.front();
    if (first.substr(0, marksHead.size()) != marksHead || first.back() != '"') return std::nullopt;
    const std::string_view marks =
        first.substr(marksHead.size(), first.size() - marksHead.size() - 1);
    const std::size_t count = lines.size() - 2;
    const std::optional<std::vector<std::string>> end = lineItems(lines.back());
    std::string body;
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) body.append(lines[k]).append("\r\n");
    if (!end || end->size() != 3 || (*end)[0] != "END" || (*end)[1] != std::to_string(count) ||
        (*end)[2] != contentHash(body) || marks.size() != count)
        return std::nullopt;

    Change change;
    for (std::size_t k = 0; k < count; ++k) {
        if (marks[k] == markDone) {
            change.next = k + 1;
        } else if (marks[k] != markOpen) {
            return std::nullopt;
        }
        const std::optional<std::vector<std::string>> items = lineItems(lines[k + 1]);
        if (!items) return std::nullopt;
        std::optional<ChangeStep> step = parseStep(*items);
        if (!step) return std::nullopt;
        change.steps.push_back(std::move(*step));
    }
    return change;
}

// Records [lo, hi] of `to` from `from`, `shift` records further down in it, a chunk at a time.
void copyRecords(RecordFile& from, RecordFile& to, long lo, long hi, long shift,
                 const std::function<void(long)>& copied) {
    const long chunk = static_cast<long>(
        std::max<std::size_t>(1, static_cast<std::size_t>(1024 * 1024) / from.recordLength()));
    std::string buffer;
    for (long at = lo; at <= hi;) {
        const long n = std::min(chunk, hi - at + 1);
        from.readRecords(at - shift, n, buffer);
        to.writeRecords(at, buffer);
        if (copied) copied(n);
        at += n;
    }
}

// CHANGE.NEW as the bank with the step's move made: each record j of the new file is record
// j - by of the bank where j is a place the move fills, else record j as it stands. The bank
// itself is only read.
void runMove(const StoreContext& store, const ChangeStep& step, const MoveProgress& moved,
             bool fromJournal) {
    const std::string path = store.dataPath;
    if (TextFile::fileExists(store.files, path + newBankName))
        TextFile::removeFile(store.files, path + newBankName);
    RecordFile bank(store.files, path + step.file, questionRecord::length);
    const long held = bank.recordCount();
    // A journal's move must lie inside the bank: it may lengthen it by its one place, no more.
    if (fromJournal && step.last > held) throw JournalDamage{};
    RecordFile target(store.files, path + newBankName, questionRecord::length);
    const long total = std::max(0L, step.last - step.first + 1);
    const long firstFilled = step.first + step.by;
    const long lastFilled = step.last + step.by;
    long done = 0;
    const auto report = [&](long n) {
        done += n;
        if (moved) moved(done, total);
    };
    if (total == 0) {
        copyRecords(bank, target, 1, held, 0, {});
    } else {
        copyRecords(bank, target, 1, firstFilled - 1, 0, {});
        copyRecords(bank, target, firstFilled, lastFilled, step.by, report);
        copyRecords(bank, target, lastFilled + 1, held, 0, {});
    }
    target.sync();
    target.close();
    bank.close();
}

// Runs one step; hands back the bank a replacement put out of its name.
hostfile::LostFile runStep(const StoreContext& store, const ChangeStep& step,
                           const MoveProgress& moved, bool fromJournal) {
    FileRegistry& files = store.files;
    const std::string path = store.dataPath;
    switch (step.kind) {
        case ChangeStep::Kind::catalogue: {
            CatalogueState& catalogue = store.catalogue;
            int slot = 0;
            for (const CatalogueLine& entry : step.entries) {
                if (++slot > catalogueEntries) break;
                catalogue.subjectNames[static_cast<std::size_t>(slot)] = entry.name;
                catalogue.questionCounts[static_cast<std::size_t>(slot)] = entry.count;
            }
            rewriteCatalogue(store, slot, TextFile::Durability::journalled);
            break;
        }
        case ChangeStep::Kind::rename:
            // Done (or nothing to do) unless the old name is there and the new one free: the
            // rename itself tells, refusing a missing file (53) or a taken name (58).
            try {
                TextFile::renameFile(files, path + step.file, path + step.newName);
            } catch (const DeviceError& error) {
                if (error.code != errc::fileNotFound && error.code != errc::fileAlreadyExists)
                    throw;
            }
            break;
        case ChangeStep::Kind::move:
            runMove(store, step, moved, fromJournal);
            break;
        case ChangeStep::Kind::replace:
            // Done when CHANGE.NEW is gone: only its move makes it.
            if (TextFile::fileExists(files, path + newBankName))
                return TextFile::replaceFile(files, path + newBankName, path + step.file);
            break;
        case ChangeStep::Kind::put:
        case ChangeStep::Kind::remove: {
            // Exact names: the restore lists the folder's own spellings, and another spelling
            // of a file put back must not be taken for one to remove.
            const std::filesystem::path folder = files.directory().resolveFolder(path);
            const bool put = step.kind == ChangeStep::Kind::put;
            const std::filesystem::path from =
                folder / (put ? restoreStagingName(step.file) : step.file);
            struct stat st {};
            if (::lstat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) break;
            files.checkOperation();
            if (put) {
                hostfile::LostFile replaced = hostfile::renameOver(from, folder / step.file);
                files.recordRename(from, folder / step.file);
                return replaced;
            }
            hostfile::LostFile removed = hostfile::removeFile(from);
            files.recordUnlink(from);
            return removed;
        }
    }
    return {};
}

void removeIfThere(const StoreContext& store, const char* name) {
    const std::string file = store.dataPath + name;
    if (TextFile::fileExists(store.files, file)) TextFile::removeFile(store.files, file);
}

constexpr std::string_view deletionPrefix = "CHANGE.DEL-";
constexpr std::string_view stagedPrefix = "CHANGE.B";

// The entries of the data folder, each with whether it is a folder (a link counts as none).
struct FolderEntry {
    std::string name;
    bool folder = false;
};

std::vector<FolderEntry> folderEntries(const StoreContext& store) {
    std::vector<FolderEntry> entries;
    const std::filesystem::path folder = store.files.directory().resolveFolder(store.dataPath);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(st.st_mode);
        }
        entries.push_back({std::string(name), isFolder});
    }
    ::closedir(dir);
    return entries;
}

// The file `name` of the data folder renamed CHANGE.BAD, or CHANGE.BAD-2, -3 ... where one
// set aside before (a file or a folder) has that name already: each is kept for a look.
// name is as the program spells it, or with exactName as the folder's listing gives it (a
// name the program cannot spell, a line end in it, is renamed as it stands).
void setAside(const StoreContext& store, const std::string& name, bool exactName = false) {
    const std::vector<FolderEntry> entries = folderEntries(store);
    const auto taken = [&entries](const std::string& candidate) {
        return std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
            return sameIgnoringCase(entry.name, candidate);
        });
    };
    std::string aside = setAsideJournalName;
    for (int n = 2; taken(aside); ++n)
        aside = std::string(setAsideJournalName) + "-" + std::to_string(n);
    if (exactName) {
        const std::filesystem::path folder = store.files.directory().resolveFolder(store.dataPath);
        store.files.checkOperation();
        hostfile::renameOver(folder / name, folder / aside);
    } else {
        TextFile::renameFile(store.files, store.dataPath + name, store.dataPath + aside);
    }
    store.notes.journalSetAsideAs = aside;
}

// What a listing of the data folder shows of changes under way: whether a journal is there
// (in any spelling of its name, and no folder, as TextFile::fileExists finds it) and the
// deletion files (anything of their pattern), as the program spells them.
struct PendingChanges {
    bool journal = false;
    std::vector<std::string> deletions;
    bool staged = false;  // a bank a deletion set aside, as the program spells it
};

// A name that starts as the journal's does but is no spelling of it ("CHANGE.JNL" with a
// line end after it): a plan the program never wrote, set aside as a deletion's bad file is.
bool isStrayJournalName(std::string_view name) {
    const std::string_view journal = journalFileName;
    return name.size() > journal.size() &&
           sameIgnoringCase(name.substr(0, journal.size()), journal);
}

PendingChanges pendingChanges(const std::vector<FolderEntry>& entries) {
    PendingChanges pending;
    for (const FolderEntry& entry : entries) {
        if (isDeletionFileName(entry.name) || (!entry.folder && isStrayJournalName(entry.name))) {
            pending.deletions.push_back(entry.name);
        } else if (!entry.folder && sameIgnoringCase(entry.name, journalFileName)) {
            pending.journal = true;
        } else if (!entry.folder && stagedSlotOf(entry.name) != 0) {
            pending.staged = true;
        }
    }
    std::sort(pending.deletions.begin(), pending.deletions.end());
    return pending;
}

PendingChanges pendingChanges(const StoreContext& store) {
    return pendingChanges(folderEntries(store));
}

bool present(const StoreContext& store, const std::string& name) {
    return TextFile::fileExists(store.files, store.dataPath + name);
}

// A deletion in two rounds of renames, the folder synced after each, so that no rename ever
// takes a name another rename freed before that is on the disk (where the other might be
// lost and the bank under the name overwritten): first every bank from the deleted one up
// goes to its staged name CHANGE.Bnn (names nothing else uses), then each later bank from
// its staged name to the name of the slot below and the deleted one to CHANGE.OLD; last the
// plan's catalogue is renamed over SUBJECT.DAT and the folder synced again.
//
// Carried through after a power cut, the plan tells the rounds apart on the names alone:
// while the first runs, each later bank with a file is under its own name or its staged one;
// once a bank of the second has moved, the highest one moved is under neither (nothing
// takes its old name). Each rename is done unless its old name is missing or its new one
// taken. With `checked`, the names are taken as the program spells them (see
// runSubjectDeletion).
void carryDeletion(const StoreContext& store, const SubjectDeletion& plan, bool checked,
                   const std::function<void(int slot)>& bankMoved) {
    FileRegistry& files = store.files;
    const std::string path = store.dataPath;
    std::optional<FolderRenames> inFolder;
    if (checked) inFolder.emplace(files, files.directory().resolveFolder(path));
    const auto renameBank = [&](const std::string& file, const std::string& newName) {
        try {
            if (inFolder) {
                inFolder->rename(file, newName);
            } else {
                TextFile::renameFile(files, path + file, path + newName);
            }
        } catch (const DeviceError& error) {
            if (error.code != errc::fileNotFound && error.code != errc::fileAlreadyExists) throw;
        }
    };
    const auto hasFile = [&](int slot) { return (plan.withFiles >> slot & 1u) != 0; };
    bool secondRound = false;
    if (!checked) {
        for (int slot = plan.deleted + 1; slot <= catalogueSlots && !secondRound; ++slot) {
            secondRound = hasFile(slot) && !present(store, testFileNameFor(slot)) &&
                          !present(store, stagedBankName(slot));
        }
    }
    if (!secondRound) {
        for (int slot = plan.deleted; slot <= catalogueSlots; ++slot) {
            if (hasFile(slot)) renameBank(testFileNameFor(slot), stagedBankName(slot));
        }
        syncDataFolder(store);
    }
    if (hasFile(plan.deleted)) {
        renameBank(stagedBankName(plan.deleted), oldBankName);
        if (bankMoved) bankMoved(0);
    }
    for (int slot = plan.deleted + 1; slot <= catalogueSlots; ++slot) {
        if (!hasFile(slot)) continue;
        renameBank(stagedBankName(slot), testFileNameFor(slot - 1));
        if (bankMoved) bankMoved(slot - 1);
    }
    syncDataFolder(store);
    TextFile::replaceFile(files, path + deletionFileName(plan), path + catalogueFileName);
    // Done: on the disk before the next change can begin.
    syncDataFolder(store);
    if (bankMoved) bankMoved(0);
    // Should this fail, or not reach the disk, the next start removes the old bank.
    removeIfThere(store, oldBankName);
}

// Staged banks without a plan: a deletion whose plan the power cut lost, the first round of
// renames only begun. Each goes back under its own name.
void returnStagedBanks(const StoreContext& store) {
    for (const FolderEntry& entry : folderEntries(store)) {
        const int slot = entry.folder ? 0 : stagedSlotOf(entry.name);
        if (slot == 0) continue;
        try {
            TextFile::renameFile(store.files, store.dataPath + entry.name,
                                 store.dataPath + testFileNameFor(slot));
        } catch (const DeviceError& error) {
            // A bank under the name already: the staged file is none of the program's.
            if (error.code != errc::fileAlreadyExists) throw;
        }
    }
    syncDataFolder(store);
}

// A deletion left part way: carried through when its file is the program's, else set aside.
void finishDeletion(const StoreContext& store, const std::vector<std::string>& found) {
    const std::optional<SubjectDeletion> plan =
        found.size() == 1 ? deletionOfFileName(found.front()) : std::nullopt;
    // Its catalogue holds an entry for the deleted slot at least, as every one written does.
    const std::optional<int> entries =
        plan ? wholeCatalogueEntries(store, found.front()) : std::nullopt;
    if (entries && *entries >= plan->deleted) {
        carryDeletion(store, *plan, false, {});
        return;
    }
    // Two deletions never wait at once: beside the first set aside, the others go. The names
    // are the listing's own, taken as they are: one the program cannot spell (a line end in
    // it) is no name a DOS path could give.
    store.closeAllFiles();
    setAside(store, found.front(), true);
    const std::filesystem::path folder = store.files.directory().resolveFolder(store.dataPath);
    for (std::size_t k = 1; k < found.size(); ++k) {
        try {
            store.files.checkOperation();
            hostfile::removeFile(folder / found[k]);
        } catch (const DeviceError&) {
            // No file to remove (a folder of that name): it is set aside at the next read.
        }
    }
    throw DeviceError(errc::journalSetAside);
}

// Runs the steps from change.next up to stop; the journal goes when no step is left, and the
// old bank of a deleted subject after it.
void runSteps(const StoreContext& store, Change& change, const ChangeProgress& progress,
              std::size_t stop, bool fromJournal) {
    stop = std::min(stop, change.steps.size());
    // The banks replaced are let go once the steps are done, so that freeing them holds up
    // none of the steps' syncs.
    std::vector<hostfile::LostFile> replaced;
    while (change.next < stop) {
        const std::size_t index = change.next;
        const ChangeStep& step = change.steps[index];
        const bool move = step.kind == ChangeStep::Kind::move;
        if (move && index > 0) markDoneStep(store, index - 1);
        replaced.push_back(runStep(store, step, progress.moved, fromJournal));
        if (move) markDoneStep(store, index);
        change.next = index + 1;
        if (progress.stepDone) progress.stepDone(index);
    }
    if (change.next >= change.steps.size()) {
        // A restore's renames and removals are put on the disk before the journal goes: lost
        // with it gone, they would leave a catalogue of the backup over banks of before (the
        // other changes end on the catalogue's rewrite, which syncs the folder itself).
        if (std::any_of(change.steps.begin(), change.steps.end(), [](const ChangeStep& step) {
                return step.kind == ChangeStep::Kind::put || step.kind == ChangeStep::Kind::remove;
            }))
            syncDataFolder(store);
        TextFile::removeFile(store.files, journalName(store));
        // The change is done: should this fail, the next start removes the old bank (unless a
        // deletion still needs it).
        if (pendingChanges(store).deletions.empty()) removeIfThere(store, oldBankName);
        // The journal's going is put on the disk before anything else is changed: left there,
        // it would take the CHANGE.NEW of the next change for its own.
        syncDataFolder(store);
    }
}

// The journal renamed out of the way.
void setJournalAside(const StoreContext& store) {
    store.closeAllFiles();
    setAside(store, journalFileName);
}

}  // namespace

bool isReplaceTemporary(std::string_view name) {
    if (name.size() < 2 || name[0] != '.') return false;
    const std::size_t tag = name.rfind(".new-");
    if (tag == std::string_view::npos || tag < 2) return false;
    const std::string_view numbers = name.substr(tag + 5);
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == numbers.size()) return false;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i != dash && !std::isdigit(static_cast<unsigned char>(numbers[i]))) return false;
    }
    return true;
}

ChangeStep catalogueStep(const CatalogueState& catalogue, int count) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::catalogue;
    for (int slot = 1; slot <= std::min(count, catalogueEntries); ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        step.entries.push_back({catalogue.subjectNames[index], catalogue.questionCounts[index]});
    }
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

ChangeStep replaceStep(std::string file) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::replace;
    step.file = std::move(file);
    return step;
}

ChangeStep putStep(std::string file) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::put;
    step.file = std::move(file);
    return step;
}

ChangeStep removeStep(std::string file) {
    ChangeStep step;
    step.kind = ChangeStep::Kind::remove;
    step.file = std::move(file);
    return step;
}

bool isRestorableName(std::string_view name) {
    const bool spelled = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return c > ' ' && c < 127 && c != '"' && c != '/';
    });
    return spelled && isBackedUpFileName(name) && !sameIgnoringCase(name, journalFileName);
}

std::string restoreStagingName(std::string_view file) {
    return "." + std::string(file) + ".restoring";
}

void runChange(const StoreContext& store, Change change, const ChangeProgress& progress,
               std::size_t holdFrom) {
    // A leftover of an earlier change would look like a step already done.
    removeIfThere(store, newBankName);
    removeIfThere(store, oldBankName);
    change.next = 0;
    const std::size_t stop = std::min(holdFrom, change.steps.size());
    // With a held change's journal still in place, a move made now would be taken for that
    // change's own: this journal replaces it first, and its moves run marked.
    const bool journalInPlace = TextFile::fileExists(store.files, journalName(store));
    while (!journalInPlace && change.next < stop &&
           change.steps[change.next].kind == ChangeStep::Kind::move) {
        runStep(store, change.steps[change.next], progress.moved, false);
        if (progress.stepDone) progress.stepDone(change.next);
        ++change.next;
    }
    // The journal marks those moves done: its name may reach the disk only after CHANGE.NEW's.
    if (change.next > 0) syncDataFolder(store);
    writeJournal(store, change, change.next);
    // A restore's plan is on the disk, its name too, before its first removal or rename.
    if (std::any_of(change.steps.begin(), change.steps.end(), [](const ChangeStep& step) {
            return step.kind == ChangeStep::Kind::put || step.kind == ChangeStep::Kind::remove;
        }))
        syncDataFolder(store);
    runSteps(store, change, progress, holdFrom, false);
}

std::string deletionFileName(const SubjectDeletion& plan) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*s%d-%X", static_cast<int>(deletionPrefix.size()),
                  deletionPrefix.data(), plan.deleted, static_cast<unsigned>(plan.withFiles));
    return text;
}

std::optional<SubjectDeletion> deletionOfFileName(std::string_view name) {
    if (!isDeletionFileName(name) || name.size() > 24) return std::nullopt;
    name.remove_prefix(deletionPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 2 || dash + 1 == name.size())
        return std::nullopt;
    SubjectDeletion plan;
    for (const char c : name.substr(0, dash)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        plan.deleted = plan.deleted * 10 + (c - '0');
    }
    const std::string_view mask = name.substr(dash + 1);
    if (mask.size() > 6) return std::nullopt;
    for (const char c : mask) {
        const bool digit = c >= '0' && c <= '9', letter = c >= 'A' && c <= 'F';
        if (!digit && !letter) return std::nullopt;
        plan.withFiles =
            plan.withFiles * 16 + static_cast<std::uint32_t>(digit ? c - '0' : c - 'A' + 10);
    }
    // A slot of the catalogue, files only from it up to slot 20, and spelled as the program
    // spells it (no leading zeros).
    if (plan.deleted < 1 || plan.deleted > catalogueSlots) return std::nullopt;
    const std::uint32_t below = (1u << plan.deleted) - 1;
    if ((plan.withFiles & below) != 0 || plan.withFiles >> (catalogueSlots + 1) != 0 ||
        deletionFileName(plan) != std::string(deletionPrefix) + std::string(name))
        return std::nullopt;
    return plan;
}

bool isDeletionFileName(std::string_view name) {
    return name.starts_with(deletionPrefix);
}

void runSubjectDeletion(const StoreContext& store, const SubjectDeletion& plan, int count,
                        bool namesChecked, const std::function<void(int slot)>& bankMoved) {
    // A staged name or CHANGE.OLD already taken would look like a bank already renamed: such
    // a file is none of the program's (a start puts back what a deletion staged and removes
    // an old bank), and it goes, for sure, before the plan that would count on its being gone.
    bool removed = false;
    if (TextFile::fileExists(store.files, store.dataPath + oldBankName)) {
        removeIfThere(store, oldBankName);
        removed = true;
    }
    for (int slot = plan.deleted; slot <= catalogueSlots; ++slot) {
        if (TextFile::fileExists(store.files, store.dataPath + stagedBankName(slot))) {
            TextFile::removeFile(store.files, store.dataPath + stagedBankName(slot));
            removed = true;
        }
    }
    if (removed) syncDataFolder(store);
    // Its content on the disk before its name; its name reaches the disk with the first
    // round of renames, which it alone tells from a deletion to be undone.
    writeCatalogueAs(store, deletionFileName(plan), count, TextFile::Durability::folderLater);
    carryDeletion(store, plan, namesChecked, bankMoved);
}

std::string stagedBankName(int slot) {
    char text[16];
    std::snprintf(text, sizeof text, "%.*s%02d", static_cast<int>(stagedPrefix.size()),
                  stagedPrefix.data(), slot);
    return text;
}

int stagedSlotOf(std::string_view name) {
    if (name.size() != stagedPrefix.size() + 2 || !name.starts_with(stagedPrefix)) return 0;
    const char tens = name[stagedPrefix.size()], units = name[stagedPrefix.size() + 1];
    if (!std::isdigit(static_cast<unsigned char>(tens)) ||
        !std::isdigit(static_cast<unsigned char>(units)))
        return 0;
    const int slot = (tens - '0') * 10 + (units - '0');
    return slot >= 1 && slot <= catalogueSlots ? slot : 0;
}

bool restoreUnderWay(const StoreContext& store) {
    try {
        if (!TextFile::fileExists(store.files, journalName(store))) return false;
        const std::optional<std::string> bytes = journalBytes(store);
        const std::optional<Change> change = bytes ? parseJournal(*bytes) : std::nullopt;
        return change &&
               std::any_of(change->steps.begin(), change->steps.end(), [](const ChangeStep& step) {
                   return step.kind == ChangeStep::Kind::put;
               });
    } catch (const DeviceError&) {
        store.closeAllFiles();
        return false;
    }
}

void dropHeldChange(const StoreContext& store) {
    removeIfThere(store, journalFileName);
}

void finishInterruptedChange(const StoreContext& store) {
    const auto [journal, deletions, staged] = pendingChanges(store);
    if (!journal && deletions.empty() && !staged) return;
    // Only the holder of the folder's lock may carry a change through: with another program
    // holding it, the change may be that program's own, still under way.
    DirectoryLock probe;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(store.files.directory().resolveFolder(store.dataPath));
    const bool owned =
        store.dataLock.held() && store.dataLock.exclusive() && store.dataLock.folder() == folder;
    if (!owned && !probe.tryHold(folder, true, DirectoryLock::Holder::command)) return;

    if (journal) {
        const std::optional<std::string> bytes = journalBytes(store);
        std::optional<Change> change = bytes ? parseJournal(*bytes) : std::nullopt;
        bool carried = false;
        if (change) {
            try {
                runSteps(store, *change, {}, change->steps.size(), true);
                carried = true;
            } catch (const JournalDamage&) {
            }
        }
        if (!carried) {
            setJournalAside(store);
            throw DeviceError(errc::journalSetAside);
        }
        const bool restore =
            std::any_of(change->steps.begin(), change->steps.end(),
                        [](const ChangeStep& step) { return step.kind == ChangeStep::Kind::put; });
        if (restore && store.notes.pendingError == 0)
            store.notes.pendingError = errc::restoreFinished;
        // A restore removes the deletion files it found: what is left is looked at afresh.
        if (!deletions.empty()) {
            const std::vector<std::string> left = pendingChanges(store).deletions;
            if (!left.empty()) finishDeletion(store, left);
        }
        return;
    }
    if (!deletions.empty()) {
        finishDeletion(store, deletions);
    } else if (staged) {
        returnStagedBanks(store);
    }
}

void removeLeftovers(const StoreContext& store) noexcept {
    try {
        if (store.dataPath.empty()) return;
        const std::filesystem::path folder = store.files.directory().resolveFolder(store.dataPath);
        const std::vector<FolderEntry> entries = folderEntries(store);
        const PendingChanges pending = pendingChanges(entries);
        const auto isLeftover = [&](const std::string& name) {
            if (sameIgnoringCase(name, "TEMPA") || sameIgnoringCase(name, "SCORES.NEW"))
                return true;
            if (!pending.journal && sameIgnoringCase(name, newBankName)) return true;
            if (!pending.journal && pending.deletions.empty() &&
                sameIgnoringCase(name, oldBankName))
                return true;
            // A restore's staged copies are what its journal still puts in place.
            return isReplaceTemporary(name) || (!pending.journal && isRestoreStaging(name));
        };
        for (const FolderEntry& entry : entries) {
            if (entry.folder || !isLeftover(entry.name)) continue;
            try {
                hostfile::removeFile(folder / entry.name);
                store.files.recordUnlink(folder / entry.name);
            } catch (const DeviceError&) {
            }
        }
        removeBackupLeftovers(folder);
    } catch (const DeviceError&) {
    } catch (const std::filesystem::filesystem_error&) {
    }
}

}  // namespace sk
