#pragma once
// Changes that span several files run as a list of steps that is written to the journal
// CHANGE.JNL in the data directory before the first of them. A change cut short by a crash,
// a power cut or a failed write is carried through to its end the next time the catalogue is
// read, so the catalogue's counts always match the banks' records. The journal goes once the
// change is done.
//
// No step ever writes over bytes that a repair may still need, so a write cut short part way
// (the program killed in the middle of a megabyte) leaves nothing to guess at:
// - A record move never shifts a bank in place. The bank as the move leaves it is written
//   whole to the new file CHANGE.NEW and put on the disk; a REPLACE step then renames it over
//   the bank. Until that rename the bank is untouched, so a move cut short is simply made
//   again from it; after the rename CHANGE.NEW is gone, which says the replacement is done.
// - A rename is done when its old name is there and its new name is free, so running the
//   renames again finds each done or still to do. (Journals of earlier versions deleted
//   subjects by renames; a deletion now has its own file, below.)
// - The catalogue is replaced whole, so writing it again gives the same file.
// The one step that cannot tell by looking whether it ran is the move itself (after its
// replacement the bank looks like any other): it runs only after the journal is marked with
// every step before it done, and is marked done itself before its replacement. A mark is one
// byte of the journal's first line, written in place and synced: too small to be cut short.
//
// A journal is read as input that may be damaged or hostile: only a whole one (its end line
// counts its steps and checks their bytes) whose steps name only the folder's own files, with
// record ranges inside the bank and counts inside the bound, is carried through. Any other is
// renamed CHANGE.BAD (CHANGE.BAD-2, -3 ... beside those set aside before) and reported
// (errc::journalSetAside); the folder stays usable.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue.h"
#include "store/store_context.h"
#include "store/test_database.h"

namespace sk {

inline constexpr const char* journalFileName = "CHANGE.JNL";
// Where a journal that cannot be carried through is kept for a look.
inline constexpr const char* setAsideJournalName = "CHANGE.BAD";
// The bank a move builds, and the bank of a deleted subject on its way out.
inline constexpr const char* newBankName = "CHANGE.NEW";
inline constexpr const char* oldBankName = "CHANGE.OLD";

struct ChangeStep {
    enum class Kind { catalogue, rename, move, replace, put, remove };
    Kind kind = Kind::catalogue;
    // catalogue: entries 1..n as the change leaves them.
    std::vector<CatalogueLine> entries;
    // rename (the old name), move (the bank moved), replace (the bank replaced): a file of
    // the data directory, without the path.
    std::string file;
    std::string newName;  // rename; put: the file's name once in place
    // move: records first..last by `by` places (1 or -1).
    long first = 0, last = 0, by = 0;
};

struct Change {
    std::vector<ChangeStep> steps;
    std::size_t next = 0;  // the first step not known to be done
};

// Entries 1..count of the catalogue in memory, to be written whole.
ChangeStep catalogueStep(const CatalogueState& catalogue, int count);
// Renames a file when it is there and the new name is free.
ChangeStep renameStep(std::string file, std::string newName);
// Writes CHANGE.NEW as the bank `file` would be with its records first..last moved by `by`
// places, as RecordFile::moveRecords moves them, and puts it on the disk.
ChangeStep moveStep(std::string file, long first, long last, long by);
// Renames CHANGE.NEW over the bank `file` when it is there.
ChangeStep replaceStep(std::string file);
// A restore's steps, which name the folder's files exactly as they are spelled there (no
// other spelling is looked up): put renames the staged copy ".NAME.restoring" over NAME when
// the copy is there (done once it is gone); remove deletes a data file when it is there. A
// restore of every file, of one subject or of the history alone is a list of these.
ChangeStep putStep(std::string file);
ChangeStep removeStep(std::string file);
// Whether a data file's name can be a restore step's: a data file of the program, spelled in
// printable ASCII without a quote, and not the journal itself.
bool isRestorableName(std::string_view name);
// The name a restore stages a data file under beside its place.
std::string restoreStagingName(std::string_view file);

// Told after each step (its index) and as records move.
struct ChangeProgress {
    std::function<void(std::size_t step)> stepDone;
    MoveProgress moved;
};

// Runs the steps in order with the journal in place, then deletes the journal. Moves at the
// head of the list are made before the journal is written (nothing sees CHANGE.NEW until its
// replacement). A failure is left to the handler in force, with the journal kept so that the
// next catalogue read finishes it. With holdFrom, only the steps before it run now: the
// journal stays, saying the rest is to be run if the program stops before dropHeldChange.
// That is how work left in the user's hands is undone after a crash (the room made for an
// insertion while its question is typed).
void runChange(const StoreContext& store, Change change, const ChangeProgress& progress = {},
               std::size_t holdFrom = static_cast<std::size_t>(-1));

// Deleting a subject renames banks only, so it needs no journal of steps: the catalogue it
// leaves is written whole first, synced, under a name that holds the plan, "CHANGE.DEL-" with
// the slot deleted and, in hexadecimal, which slots from it on have a bank file (bit k for
// slot k). Then two rounds of renames, the folder synced after each: the deleted bank and
// every later one to its staged name CHANGE.Bnn (nn the slot), then each later bank to the
// name of the slot below and the deleted one to CHANGE.OLD; last the plan's file is renamed over
// SUBJECT.DAT and the folder synced, which ends the deletion. No rename takes a name freed by
// one that may not be on the disk yet, so a power cut leaves each bank under one of its two
// names, whatever order the file system kept. Until its last rename the plan's file being
// there says the renames are to be carried through; staged banks without it are put back.
struct SubjectDeletion {
    int deleted = 0;
    std::uint32_t withFiles = 0;  // bit k: slot k has a bank file
};
std::string deletionFileName(const SubjectDeletion& plan);
// The plan a file's name holds: nothing when it is not one the program would give.
std::optional<SubjectDeletion> deletionOfFileName(std::string_view name);
// Names of the pattern "CHANGE.DEL-...", well formed or not.
bool isDeletionFileName(std::string_view name);
// A file's own hidden temporary while it is replaced whole: "." NAME ".new-" digits "-"
// digits.
bool isReplaceTemporary(std::string_view name);
// Where a deletion stages the bank of `slot` between its two rounds of renames: "CHANGE.B07".
std::string stagedBankName(int slot);
// The slot a staged bank's name stands for (as the program spells it), else 0.
int stagedSlotOf(std::string_view name);

// Deletes subject plan.deleted's bank and moves the later ones down, the catalogue in memory
// already closed up (its entries 1..count are written). With namesChecked, the plan was played
// through on the folder's listing just before: each bank is there as the program spells its
// name and each new name free in every spelling, so the renames look no name up. bankMoved
// is told the slot each bank moves to, 0 for the deleted one and for the catalogue put in
// place at the end. A failure is left
// to the handler in force, with the plan's file kept so that the next catalogue read finishes the
// deletion.
void runSubjectDeletion(const StoreContext& store, const SubjectDeletion& plan, int count,
                        bool namesChecked, const std::function<void(int slot)>& bankMoved = {});

// Whether the journal in place is a whole one of a restore (one with a step putting a file in
// place): after a failure, whether a restore had begun.
bool restoreUnderWay(const StoreContext& store);

// Deletes the journal of a held change (nothing when there is none).
void dropHeldChange(const StoreContext& store);

// Carries through the change the journal of store.dataPath says is under way, and the
// subject deletion its CHANGE.DEL file does; nothing when there is none, or when another
// program holds the folder's lock (the change is its own). A journal that cannot be carried
// through is set aside and errc::journalSetAside raised; so is a deletion's file that is not
// the program's (a malformed name, a second one, a catalogue not whole, a name the program
// cannot spell), and a file named like a journal in a spelling the program never gives it.
// A restore carried through is told at the next menu entry (notes.pendingError is
// errc::restoreFinished unless another error waits there).
// Other failures go to the handler in force and leave the journal for next time.
void finishInterruptedChange(const StoreContext& store);

// Removes what a program killed part way leaves behind in the data directory and nothing
// else: the scratch file TEMPA, the shifted score log SCORES.NEW, CHANGE.NEW and CHANGE.OLD when
// no journal or deletion needs them, the hidden temporaries ".NAME.new-PID-N" of files replaced
// whole, the data files ".NAME.restoring" a restore staged when no journal still needs them,
// and the copies a killed backup left in BACKUP. Only for the holder of the folder's lock;
// trouble removing one is ignored (it is tried again next time).
void removeLeftovers(const StoreContext& store) noexcept;

}  // namespace sk
