#pragma once
// Everything the program holds for the run, grouped by the part of the program that owns it,
// with references to the services. There are no other globals: a test builds a fresh App over
// a scripted console.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/settings.h"
#include "console/console.h"
#include "console/printer.h"
#include "editing/editing_state.h"
#include "files/directory_lock.h"
#include "files/file_registry.h"
#include "files/record_file.h"
#include "maintenance/maintenance_state.h"
#include "printing/print_state.h"
#include "study/study_state.h"

namespace sk {

class ReviewHistory;

// The subject catalogue as last read, and the subject chosen from it.
struct CatalogueState {
    // Entries 1 to 21 (entry 0 unused); entry 21 only ever holds the free line after a 20th
    // subject.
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
    // Entries 1 to 13 (entry 0 unused): eleven text lines, the answer letter, the reference
    // field with its randomize mark.
    std::array<std::string, 14> workingQuestion{};
    long currentRecord = 0;
    std::optional<RecordFile> testDatabase;
};

// Program-wide state of the shell: data directory, colours, start-up and menu.
struct ShellState {
    std::string versionText = "3.60";
    std::string dataPath;
    int textColour = 15;
    int backgroundColour = 0;
    bool colourFileMissing = false;
    bool startedFlag = false;
    bool editingFlow = false;
    double menuDeadline = 0;  // on the console's non-wrapping reading
    float scoreCount = 0;
    // An error found on the way to the menu (a change journal set aside) that the error
    // screen tells at the next menu entry; 0 when none.
    int pendingError = 0;
    // The name the last journal set aside was given (CHANGE.BAD, CHANGE.BAD-2 ...).
    std::string journalSetAsideAs;
    // The host folder and local day whose daily backup was made or found; each start looks
    // on the disk afresh.
    std::string dailyBackupChecked;
};

// Flags that flows leave behind and every main-menu entry resets.
struct FlowFlags {
    int printMenuChoice = 0;
    bool showOnly = false;
    bool insertionPending = false;
    int modeNumber = 0;
    bool flashFlow = false;
    bool timedTest = false;
};

struct App {
    App(Console& console_, FileRegistry& files_, Printer& printer_, const Settings& settings_)
        : console(console_), files(files_), printer(printer_), settings(settings_) {}

    Console& console;
    FileRegistry& files;
    Printer& printer;
    const Settings& settings;

    ShellState shell;
    CatalogueState catalogue;
    QuestionState question;
    FlowFlags flags;
    MaintenanceState maintenance;
    StudyState study;
    EditingState editing;
    PrintState printing;
    DirectoryLock dataLock;  // held on the data directory while the program works there
    // The review history, when the run keeps one; the flows reach it through
    // history/flow_history.h only.
    ReviewHistory* history = nullptr;

    // Closes every open file, the test database included.
    void closeAllFiles() {
        question.testDatabase.reset();
        files.closeAll();
    }
};

}  // namespace sk
