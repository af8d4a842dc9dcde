#include "store/test_database.h"

#include <algorithm>

#include "console/errors.h"
#include "console/text_file.h"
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

void openTestDatabase(App& app) {
    auto& database = app.question.testDatabase;
    if (database) {
        database->close();
        database.reset();
    }
    database.emplace(app.files, app.shell.dataPath + app.catalogue.testFileName,
                     questionRecord::length);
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
        RecordFile scratch(app.files, name, questionRecord::length);
        scratch.write(records, packQuestion(app.question.workingQuestion));
        scratch.sync();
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
