#pragma once
// Changes that span several files run as a list of steps that is written to the journal
// CHANGE.JNL in the data directory before the first of them, and kept saying which step (and,
// for a record move, which chunk) is under way. A change cut short by a crash, a power cut or
// a failed write is carried through to its end the next time the catalogue is read, so the
// catalogue's counts always match the banks' records. The journal goes once the change is done.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "store/catalogue.h"
#include "store/test_database.h"

namespace sk {

inline constexpr const char* journalFileName = "CHANGE.JNL";

struct ChangeStep {
    enum class Kind { catalogue, remove, rename, move };
    Kind kind = Kind::catalogue;
    // catalogue: entries 1..n as the change leaves them.
    std::vector<CatalogueLine> entries;
    // remove, rename (the old name), move: a file of the data directory, without the path.
    std::string file;
    std::string newName;  // rename
    // move: records first..last by `by` places.
    long first = 0, last = 0, by = 0;
};

struct Change {
    std::vector<ChangeStep> steps;
    std::size_t next = 0;  // the first step not known to be done
    // While a move runs: the chunk lo..hi in flight and a hash of the bytes it writes (0, 0
    // and empty when none is).
    long chunkLow = 0, chunkHigh = 0;
    std::string chunkHash;
};

// Entries 1..count of the catalogue in memory, to be written whole.
ChangeStep catalogueStep(const CatalogueState& catalogue, int count);
// Deletes a file when it is there.
ChangeStep removeStep(std::string file);
// Renames a file when it is there and the new name is free.
ChangeStep renameStep(std::string file, std::string newName);
// Moves records of a bank (RecordFile::moveRecords) and puts them on the disk.
ChangeStep moveStep(std::string file, long first, long last, long by);

// Told after each step (its index) and as records move.
struct ChangeProgress {
    std::function<void(std::size_t step)> stepDone;
    MoveProgress moved;
};

// Writes the journal, runs the steps in order, then deletes the journal. A failure is left
// to the handler in force, with the journal kept so that the next catalogue read finishes it.
// With holdFrom, only the steps before it run now: the journal stays, saying the rest is to be
// run if the program stops before dropHeldChange. That is how work left in the user's hands is
// undone after a crash (the room made for an insertion while its question is typed).
void runChange(App& app, Change change, const ChangeProgress& progress = {},
               std::size_t holdFrom = static_cast<std::size_t>(-1));

// Deletes the journal of a held change (nothing when there is none).
void dropHeldChange(App& app);

// Carries through the change the journal of app.shell.dataPath says is under way; nothing when
// there is none. Failures go to the handler in force and leave the journal for next time.
void finishInterruptedChange(App& app);

}  // namespace sk
