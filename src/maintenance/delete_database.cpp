#include "maintenance/delete_database.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "files/text_file.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/change_journal.h"
#include "store/progress_throttle.h"
#include "store/question_record.h"
#include "store/select_subject.h"

namespace sk {
namespace {

constexpr int barRow = 10;
constexpr int barColumn = 18;
constexpr int barCells = 43;
constexpr std::size_t shownNameLength = 25;

std::string shownName(const App& app) {
    return upperText(app.catalogue.subjectName.substr(0, shownNameLength));
}

std::string fileOfSlot(const App& app, int slot) {
    return app.shell.dataPath + testFileNameFor(slot);
}

bool holdsQuestions(const CatalogueState& catalogue, int slot) {
    const auto index = static_cast<std::size_t>(slot);
    const std::string& name = catalogue.subjectNames[index];
    return !name.empty() && name != freeSlotName && catalogue.questionCounts[index] >= 1;
}

// What the folder holds under the name of each slot from `first` up to before `end`, whatever
// the case of its letters, from one listing: how many entries carry it (a second spelling of
// a name is what a file takes over once the first has been renamed away), and whether the
// entry the name stands for (its own spelling, else the first other) is a file, as
// TextFile::fileExists says, and spelled as the program spells it.
struct SlotEntries {
    std::array<int, catalogueEntries + 1> spellings{};
    std::array<bool, catalogueEntries + 1> hasFile{};
    bool spelledAsOwn = true;  // every file found is under the program's spelling
};

SlotEntries listSlots(const std::filesystem::path& folder, int first, int end) {
    SlotEntries found;
    std::array<std::string, catalogueEntries + 1> names, chosen;
    for (int slot = first; slot < end; ++slot)
        names[static_cast<std::size_t>(slot)] = testFileNameFor(slot);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        for (int slot = first; slot < end; ++slot) {
            const auto index = static_cast<std::size_t>(slot);
            const std::string& name = names[index];
            if (!sameIgnoringCase(entryName, name)) continue;
            ++found.spellings[index];
            std::string& taken = chosen[index];
            if (!taken.empty() && taken == name) continue;
            if (taken.empty() || entryName == name || entryName < taken) {
                taken = entryName;
                bool folderEntry = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat st {};
                    folderEntry =
                        ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode);
                }
                found.hasFile[index] = !folderEntry;
            }
        }
    }
    ::closedir(dir);
    for (int slot = first; slot < end; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (found.hasFile[index] && chosen[index] != names[index]) found.spelledAsOwn = false;
    }
    return found;
}

// Plays the deletion and the renaming through on the names alone. Every later subject with
// questions must have its file, and no name may be taken when a file is renamed to it;
// otherwise nothing is touched and the error goes to the recovery. A free or 0-question entry
// without a file simply has nothing to move. Says which
// of the slots from the deleted one up to before `end` have a bank file, and whether each of
// those is under the program's spelling.
SlotEntries checkDeletion(const App& app, int deleted, int end) {
    const std::filesystem::path folder =
        app.files.directory().resolve(fileOfSlot(app, deleted)).parent_path();
    const SlotEntries entries = listSlots(folder, deleted, end);
    std::array<int, catalogueEntries + 1> taken = entries.spellings;
    const std::array<bool, catalogueEntries + 1>& hasFile = entries.hasFile;

    if (hasFile[static_cast<std::size_t>(deleted)]) --taken[static_cast<std::size_t>(deleted)];
    for (int from = deleted + 1; from < end; ++from) {
        const auto source = static_cast<std::size_t>(from);
        if (hasFile[source]) {
            if (taken[source - 1] > 0) throw DeviceError(errc::fileAlreadyExists);
            --taken[source];
            ++taken[source - 1];
        } else if (holdsQuestions(app.catalogue, from)) {
            throw DeviceError(errc::fileNotFound);
        }
    }
    return entries;
}

void drawConfirmationBox(App& app) {
    using namespace glyph;
    Console& c = app.console;
    const std::string left = " " + glyphText(doubleVertical);
    const std::string right = glyphText(doubleVertical) + " ";
    const std::string emptyRow = left + std::string(60, ' ') + right;
    beeps(c, 1);
    c.printAt(5, 8, std::string(64, ' '));
    c.printAt(6, 8, " " + frameLine(doubleTopLeft, doubleHorizontal, 60, doubleTopRight) + " ");
    c.printAt(7, 8, emptyRow);
    c.printAt(8, 8, left + "   Are you Sure you want to delete the Test Database        " + right);
    c.printAt(9, 8, emptyRow);
    c.printAt(10, 8, left + "   " + shownName(app) + "?");
    c.printAt(10, 40, " Please answer <Y>es or <N>o  " + right);
    c.printAt(11, 8, emptyRow);
    c.printAt(12, 8,
              " " + frameLine(doubleBottomLeft, doubleHorizontal, 60, doubleBottomRight) + " ");
    c.printAt(13, 8, std::string(60, ' '));
    beeps(c, 1);
}

// Y or N; the selection's clock runs meanwhile. Esc is refused like any other key.
bool confirmed(App& app) {
    Console& c = app.console;
    while (true) {
        c.showCursor(false);
        drawSelectionHeader(c);
        const std::string key = upperKey(c.waitForKey(c.nextSecond()));
        if (key == "Y") return true;
        if (key == "N") return false;
        if (!key.empty()) wrongKeyTone(c);
    }
}

void drawProgressScreen(App& app) {
    Console& c = app.console;
    std::string standBy = "    Stand by ........ Deleting: " + shownName(app);
    standBy.resize(60, ' ');  // through column 69
    c.printAt(8, 10, standBy);
    c.printAt(barRow, 10, std::string(60, ' '));
    drawProgressBar(c, barRow, 10, 61, " START ");
    fillProgressBar(c, barRow, barColumn, 1, glyph::shadeBlock);
}

// Entry k takes entry k + 1 from the deleted slot to the last kept entry, which becomes free.
void closeUpCatalogue(CatalogueState& catalogue, int deleted, int end) {
    auto& names = catalogue.subjectNames;
    auto& counts = catalogue.questionCounts;
    // The entry after a 20th subject is always the free one.
    names[catalogueEntries].clear();
    counts[catalogueEntries] = 0;
    for (int k = deleted; k < end; ++k) {
        const auto index = static_cast<std::size_t>(k);
        names[index] = names[index + 1];
        counts[index] = counts[index + 1];
    }
    names[static_cast<std::size_t>(end)].clear();
    counts[static_cast<std::size_t>(end)] = 0;
}

}  // namespace

void deleteTestDatabase(App& app) {
    Console& c = app.console;
    CatalogueState& catalogue = app.catalogue;
    MaintenanceState& state = app.maintenance;

    selectSubject(app);
    drawConfirmationBox(app);
    if (!confirmed(app)) return;

    const int deleted = catalogue.subjectIndex;
    // Normally firstFreeSlot; further when a hand-edited catalogue names subjects after a
    // 0-question entry, so that they move up with the rest instead of dropping out.
    const int end = entriesInUse(catalogue);
    const SlotEntries entries = checkDeletion(app, deleted, end);
    backUpDataDirectory(
        app, std::string("before deleting subject ") + static_cast<char>('A' + deleted - 1));

    drawProgressScreen(app);
    state.deleteSteps = end - deleted;
    state.deleteScale = static_cast<float>(barCells) / static_cast<float>(state.deleteSteps);

    // The deleted bank is renamed out of the way, the later banks move down one name each from
    // the lowest slot up, so that each new name has just been freed (the check above has
    // played that through on the folder's listing), and the catalogue the deletion leaves,
    // written first, is renamed over the old one: cut short, the deletion is carried through
    // at the next start, so the catalogue never names a bank by the file of another. A bank
    // file the check found missing (a subject without questions) has nothing to move: with
    // only files that are there renamed, a rename is done exactly when its new name is taken,
    // which is how the next start tells what is left to do.
    SubjectDeletion plan;
    plan.deleted = deleted;
    for (int slot = deleted; slot < end; ++slot) {
        if (entries.hasFile[static_cast<std::size_t>(slot)]) plan.withFiles |= 1u << slot;
    }
    closeUpCatalogue(catalogue, deleted, end);
    ProgressThrottle throttle(c);
    bool first = true;
    runSubjectDeletion(app, plan, end, entries.spelledAsOwn, [&](int k) {
        if (std::exchange(first, false)) {
            fillProgressBar(c, barRow, barColumn, 2);
            c.present();
        }
        if (k == 0) return;
        const int cells =
            std::min(barCells, static_cast<int>(static_cast<float>(k + 2) * state.deleteScale));
        fillProgressBar(c, barRow, barColumn, cells);
        if (throttle.due(k - deleted + 1, end - 1 - deleted)) c.present();
    });
}

}  // namespace sk
