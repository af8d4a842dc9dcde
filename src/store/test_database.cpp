#include "store/test_database.h"

#include <algorithm>

#include "files/errors.h"
#include "files/text_file.h"
#include "store/change_journal.h"
#include "store/question_record.h"

namespace sk {

namespace {

constexpr const char* scratchFileName = "TEMPA";
constexpr long scratchRecords = 10;

RecordFile& openDatabase(QuestionState& bank) {
    if (!bank.testDatabase || !bank.testDatabase->isOpen()) throw DeviceError(errc::badFileNumber);
    return *bank.testDatabase;
}

// Moves are made durable at once: the catalogue rewritten after them must never count
// records that are not where it says.
void moveAndSync(QuestionState& bank, long first, long last, long by,
                 const MoveProgress& progress) {
    RecordFile& file = openDatabase(bank);
    if (last < first) return;
    file.moveRecords(first, last, by, progress);
    file.sync();
}

}  // namespace

void openTestDatabase(const StoreContext& store, RecordAccess access) {
    auto& database = store.question.testDatabase;
    if (database) {
        database->close();
        database.reset();
    }
    database.emplace(store.files, store.dataPath + store.catalogue.testFileName,
                     questionRecord::length, access);
}

void readQuestion(QuestionState& bank, long bankCount) {
    const long record = bank.currentRecord;
    if (record < 1 || record > bankCount) return;
    unpackQuestion(openDatabase(bank).read(record), bank.workingQuestion);
}

void writeQuestion(QuestionState& bank) {
    storeQuestion(bank);
    syncTestDatabase(bank);
}

void storeQuestion(QuestionState& bank) {
    openDatabase(bank).write(bank.currentRecord, packQuestion(bank.workingQuestion));
}

void storeRecords(QuestionState& bank, long first, std::string_view records) {
    openDatabase(bank).writeRecords(first, records);
}

void syncTestDatabase(QuestionState& bank) {
    openDatabase(bank).sync();
}

void makeRoom(QuestionState& bank, long bankCount, long p, const MoveProgress& progress) {
    moveAndSync(bank, p, bankCount, 1, progress);
}

void closeGap(QuestionState& bank, long bankCount, long p, const MoveProgress& progress) {
    // Records the file does not hold are not moved down: blanks written for them would make
    // the file longer than it was.
    const long held = std::min<long>(bankCount, openDatabase(bank).recordCount());
    moveAndSync(bank, p + 1, held, -1, progress);
}

namespace {

// The catalogue step of the bank counting `count` questions.
ChangeStep countStep(const StoreContext& store, int count, int catalogueLength) {
    CatalogueState catalogue = store.catalogue;
    catalogue.questionCounts[static_cast<std::size_t>(catalogue.subjectIndex)] = count;
    return catalogueStep(catalogue, catalogueLength);
}

void setCount(const StoreContext& store, int count) {
    store.catalogue.bankCount = count;
    store.catalogue.questionCounts[static_cast<std::size_t>(store.catalogue.subjectIndex)] = count;
}

// The records the bank's file holds, at most `count`: records past the end of the file read
// as blanks and need no moving.
long heldRecords(const StoreContext& store, long count) {
    return std::min(count, openDatabase(store.question).recordCount());
}

// Closing the gap at p of a bank of n questions whose file holds `held` of them.
void addClosingSteps(const StoreContext& store, Change& change, long p, int n, long held,
                     int catalogueLength) {
    change.steps.push_back(moveStep(store.catalogue.testFileName, p + 1, held, -1));
    change.steps.push_back(replaceStep(store.catalogue.testFileName));
    change.steps.push_back(countStep(store, n - 1, catalogueLength));
}

}  // namespace

void closeGapAndCount(const StoreContext& store, long p, int catalogueLength,
                      const MoveProgress& progress) {
    const int n = store.catalogue.bankCount;
    Change change;
    addClosingSteps(store, change, p, n, heldRecords(store, n), catalogueLength);
    setCount(store, n - 1);
    store.question.testDatabase.reset();
    runChange(store, std::move(change), {{}, progress});
    // The bank was replaced by a new file: open that one.
    openTestDatabase(store);
}

void makeRoomAndCount(const StoreContext& store, long p, int catalogueLength,
                      const MoveProgress& progress) {
    checkQuestionCount(store.catalogue.bankCount + 1L);
    const int n = store.catalogue.bankCount;
    const long held = heldRecords(store, n);
    Change change;
    change.steps.push_back(moveStep(store.catalogue.testFileName, p, held, 1));
    change.steps.push_back(replaceStep(store.catalogue.testFileName));
    change.steps.push_back(countStep(store, n + 1, catalogueLength));
    // Held until the new question is saved: the room closed again.
    // The room lengthened the file by a record when it moved any.
    addClosingSteps(store, change, p, n + 1, p <= held ? held + 1 : held, catalogueLength);
    setCount(store, n + 1);
    store.question.testDatabase.reset();
    runChange(store, std::move(change), {{}, progress}, 3);
    openTestDatabase(store);
}

void checkFreeSpace(const StoreContext& store) {
    const std::string name = store.dataPath + scratchFileName;
    {
        RecordFile scratch(store.files, name, questionRecord::length);
        // Every record is written, not only the tenth, so the space is really taken: a file
        // with a hole would prove nothing on a nearly full disk.
        const std::string blanks(questionRecord::length, ' ');
        for (long record = 1; record <= scratchRecords; ++record) scratch.write(record, blanks);
        scratch.sync();
        scratch.close();
    }
    TextFile::removeFile(store.files, name);
}

void checkRoomFor(const StoreContext& store, long records) {
    const std::string name = store.dataPath + scratchFileName;
    {
        // The space is taken for real, as writing every record would take it, but without
        // writing or syncing megabytes that are deleted at once.
        RecordFile scratch(store.files, name, questionRecord::length);
        scratch.reserve(records);
        scratch.close();
    }
    TextFile::removeFile(store.files, name);
}

void removeScratchFile(const StoreContext& store) noexcept {
    try {
        const std::string name = store.dataPath + scratchFileName;
        if (TextFile::fileExists(store.files, name)) TextFile::removeFile(store.files, name);
    } catch (const DeviceError&) {
    }
}

}  // namespace sk
