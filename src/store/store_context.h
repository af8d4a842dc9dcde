#pragma once
// What the store's operations work on. The program holds each piece (App owns them for the
// run, a subcommand its own); a StoreContext only points at them, so the store sees the file
// registry, the data directory, the catalogue in memory, the open bank and its own notes, and
// nothing of the flows' state.

#include <array>
#include <optional>
#include <string>

#include "files/directory_lock.h"
#include "files/file_registry.h"
#include "files/record_file.h"

namespace sk {

// The subject catalogue as last read, and the subject chosen from it.
struct CatalogueState {
    // Entries 1 to 21 (entry 0 unused): entry k is line k of SUBJECT.DAT and the k-th letter of
    // the selection screen, and its bank is TEST.00k. Entry 21 only ever holds the free line
    // after a 20th subject.
    std::array<std::string, 22> subjectNames{};
    std::array<int, 22> questionCounts{};
    int firstFreeSlot = 1;
    bool listOnly = false;

    int subjectIndex = 0;
    std::string testFileName;
    std::string subjectName;
    int bankCount = 0;
};

// The open test database and the question being worked on.
struct QuestionState {
    // Entries 1 to 13 (entry 0 unused), the fields of a question record in their order in the
    // record: eleven text lines, the answer letter, the reference field with its randomize mark.
    std::array<std::string, 14> workingQuestion{};
    long currentRecord = 0;
    std::optional<RecordFile> testDatabase;
};

// What the store finds on its way that the program tells or keeps for later.
struct StoreNotes {
    // An error found on the way to the menu (a change journal set aside) that the error
    // screen tells at the next menu entry; 0 when none.
    int pendingError = 0;
    // The name the last journal set aside was given (CHANGE.BAD, CHANGE.BAD-2 ...).
    std::string journalSetAsideAs;
    // The host folder and local day whose daily backup was made or found; each start looks
    // on the disk afresh.
    std::string dailyBackupChecked;
};

// Closes every open file, the test database included.
inline void closeAllFiles(FileRegistry& files, QuestionState& question) {
    question.testDatabase.reset();
    files.closeAll();
}

struct StoreContext {
    FileRegistry& files;
    const std::string& dataPath;  // "C:\TESTS\": drive, folders, and a backslash at the end
    CatalogueState& catalogue;
    QuestionState& question;
    StoreNotes& notes;
    // Held on the data directory while the program works there: a change under way is
    // carried through only by its holder.
    const DirectoryLock& dataLock;
    int backupsKept = 10;  // how many copies the BACKUP folder keeps; 0 makes none

    void closeAllFiles() const { sk::closeAllFiles(files, question); }
};

}  // namespace sk
