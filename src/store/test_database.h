#pragma once
// The record operations on a bank, the open test database (QuestionState::testDatabase): the
// file dataPath + testFileName of the selected subject, records 1 to bankCount being its
// questions. The bank is passed alone where nothing else is needed.

#include <functional>

#include "files/record_file.h"
#include "store/store_context.h"

namespace sk {

// Told after each chunk of a record move how many of its records are done.
using MoveProgress = std::function<void(long done, long total)>;

// Closes the test database if one is open, then opens dataPath + testFileName, creating it
// empty when it is missing. What only reads the bank (study, printing, the reports, export)
// opens it read-only, so that a write-protected disk can be read.
void openTestDatabase(const StoreContext& store, RecordAccess access = RecordAccess::readWrite);

// Record currentRecord into workingQuestion; outside 1..bankCount it does nothing at all.
// A record past the end of the file, or cut short, reads as blanks.
void readQuestion(QuestionState& bank, long bankCount);

// workingQuestion into record currentRecord, each entry padded or cut to its field; writing
// past the end lengthens the file. The record is on the disk when this returns.
void writeQuestion(QuestionState& bank);

// As writeQuestion, but the record is only sure to be on the disk after syncTestDatabase: for
// copying many records with one data sync for them all.
void storeQuestion(QuestionState& bank);

// Records first.. of the open test database, packed whole one after another, in one write; as
// storeQuestion, they are only sure to be on the disk after syncTestDatabase.
void storeRecords(QuestionState& bank, long first, std::string_view records);

// Puts every record written to the open test database on the disk.
void syncTestDatabase(QuestionState& bank);

// Moves records p..bankCount up one place (the last first), making room at p; record p keeps
// its old content. The caller raises bankCount.
void makeRoom(QuestionState& bank, long bankCount, long p, const MoveProgress& progress = {});

// Moves records p+1..bankCount down one place, closing the gap at p; the file keeps its
// length. The caller lowers bankCount.
void closeGap(QuestionState& bank, long bankCount, long p, const MoveProgress& progress = {});

// Deleting and inserting as changes of the bank and the catalogue together, through the
// journal (store/change_journal.h), so that a crash part way is carried through at the next
// start: records p+1..bankCount move down one place (or p..bankCount up one), then bankCount
// and the subject's count are one lower (higher) and the catalogue's entries
// 1..catalogueLength are rewritten. The test database is open again afterwards.
void closeGapAndCount(const StoreContext& store, long p, int catalogueLength,
                      const MoveProgress& progress = {});
// After the room is made, until dropHeldChange (when the new question is saved) a crash closes
// the room again at the next start, so no copy of question p stays counted.
void makeRoomAndCount(const StoreContext& store, long p, int catalogueLength,
                      const MoveProgress& progress = {});

// Proves the disk takes ten more records before the user types a question: the scratch file
// TEMPA of ten records is written, closed and deleted. A failure is left to the error recovery.
void checkFreeSpace(const StoreContext& store);

// Proves the disk takes `records` more records before a merge copies anything: the scratch
// file TEMPA takes the space of that many records, then is closed and deleted. A failure is
// left to the caller's handler.
void checkRoomFor(const StoreContext& store, long records);

// Deletes the scratch file TEMPA if it is there; any trouble doing so is ignored, since the
// handlers that call this only tidy up after a failure.
void removeScratchFile(const StoreContext& store) noexcept;

}  // namespace sk
