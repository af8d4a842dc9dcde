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

RecordFile& openDatabase(App& app) {
    if (!app.question.testDatabase || !app.question.testDatabase->isOpen()) {
        throw DeviceError(errc::badFileNumber);
    }
    return *app.question.testDatabase;
}

// Moves are made durable at once: the catalogue rewritten after them must never count
// records that are not where it says.
void moveAndSync(App& app, long first, long last, long by, const MoveProgress& progress) {
    RecordFile& file = openDatabase(app);
    if (last < first) return;
    file.moveRecords(first, last, by, progress);
    file.sync();
}

}  // namespace

void openTestDatabase(App& app, RecordAccess access) {
    auto& database = app.question.testDatabase;
    if (database) {
        database->close();
        database.reset();
    }
    database.emplace(app.files, app.shell.dataPath + app.catalogue.testFileName,
                     questionRecord::length, access);
}

void readQuestion(App& app) {
    const long record = app.question.currentRecord;
    if (record < 1 || record > app.catalogue.bankCount) return;
    unpackQuestion(openDatabase(app).read(record), app.question.workingQuestion);
}

void writeQuestion(App& app) {
    storeQuestion(app);
    syncTestDatabase(app);
}

void storeQuestion(App& app) {
    openDatabase(app).write(app.question.currentRecord, packQuestion(app.question.workingQuestion));
}

void storeRecords(App& app, long first, std::string_view records) {
    openDatabase(app).writeRecords(first, records);
}

void syncTestDatabase(App& app) {
    openDatabase(app).sync();
}

void makeRoom(App& app, long p, const MoveProgress& progress) {
    moveAndSync(app, p, app.catalogue.bankCount, 1, progress);
}

void closeGap(App& app, long p, const MoveProgress& progress) {
    // Records the file does not hold are not moved down: blanks written for them would make
    // the file longer than it was.
    const long held = std::min<long>(app.catalogue.bankCount, openDatabase(app).recordCount());
    moveAndSync(app, p + 1, held, -1, progress);
}

namespace {

// The catalogue step of the bank counting `count` questions.
ChangeStep countStep(const App& app, int count, int catalogueLength) {
    CatalogueState catalogue = app.catalogue;
    catalogue.questionCounts[static_cast<std::size_t>(catalogue.subjectIndex)] = count;
    return catalogueStep(catalogue, catalogueLength);
}

void setCount(App& app, int count) {
    app.catalogue.bankCount = count;
    app.catalogue.questionCounts[static_cast<std::size_t>(app.catalogue.subjectIndex)] = count;
}

// The records the bank's file holds, at most `count`: records past the end of the file read
// as blanks and need no moving.
long heldRecords(App& app, long count) {
    return std::min(count, openDatabase(app).recordCount());
}

// Closing the gap at p of a bank of n questions whose file holds `held` of them.
void addClosingSteps(const App& app, Change& change, long p, int n, long held,
                     int catalogueLength) {
    change.steps.push_back(moveStep(app.catalogue.testFileName, p + 1, held, -1));
    change.steps.push_back(replaceStep(app.catalogue.testFileName));
    change.steps.push_back(countStep(app, n - 1, catalogueLength));
}

}  // namespace

void closeGapAndCount(App& app, long p, int catalogueLength, const MoveProgress& progress) {
    const int n = app.catalogue.bankCount;
    Change change;
    addClosingSteps(app, change, p, n, heldRecords(app, n), catalogueLength);
    setCount(app, n - 1);
    app.question.testDatabase.reset();
    runChange(app, std::move(change), {{}, progress});
    // The bank was replaced by a new file: open that one.
    openTestDatabase(app);
}

void makeRoomAndCount(App& app, long p, int catalogueLength, const MoveProgress& progress) {
    checkQuestionCount(app.catalogue.bankCount + 1L);
    const int n = app.catalogue.bankCount;
    const long held = heldRecords(app, n);
    Change change;
    change.steps.push_back(moveStep(app.catalogue.testFileName, p, held, 1));
    change.steps.push_back(replaceStep(app.catalogue.testFileName));
    change.steps.push_back(countStep(app, n + 1, catalogueLength));
    // Held until the new question is saved: the room closed again.
    // The room lengthened the file by a record when it moved any.
    addClosingSteps(app, change, p, n + 1, p <= held ? held + 1 : held, catalogueLength);
    setCount(app, n + 1);
    app.question.testDatabase.reset();
    runChange(app, std::move(change), {{}, progress}, 3);
    openTestDatabase(app);
}

void checkFreeSpace(App& app) {
    const std::string name = app.shell.dataPath + scratchFileName;
    {
        RecordFile scratch(app.files, name, questionRecord::length);
        // Every record is written, not only the tenth, so the space is really taken: a file
        // with a hole would prove nothing on a nearly full disk.
        const std::string blanks(questionRecord::length, ' ');
        for (long record = 1; record <= scratchRecords; ++record) scratch.write(record, blanks);
        scratch.sync();
        scratch.close();
    }
    TextFile::removeFile(app.files, name);
}

void checkRoomFor(App& app, long records) {
    const std::string name = app.shell.dataPath + scratchFileName;
    {
        // The space is taken for real, as writing every record would take it, but without
        // writing or syncing megabytes that are deleted at once.
        RecordFile scratch(app.files, name, questionRecord::length);
        scratch.reserve(records);
        scratch.close();
    }
    TextFile::removeFile(app.files, name);
}

void removeScratchFile(App& app) noexcept {
    try {
        const std::string name = app.shell.dataPath + scratchFileName;
        if (TextFile::fileExists(app.files, name)) TextFile::removeFile(app.files, name);
    } catch (const DeviceError&) {
    }
}

}  // namespace sk
