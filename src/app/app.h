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
#include "store/store_context.h"
#include "study/study_state.h"

namespace sk {

class ReviewHistory;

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
};

// Which card drill the main menu started: K the flash overview, M perfect match, N the flash
// review. Every main-menu entry resets it to flashReview, which is also what the practice test
// sees, where it means a time limit given in minutes (the overview asks seconds per card).
enum class DrillMode { flashReview, flashOverview, perfectMatch };

// The last choice of the print menu: Enter or Esc back to the main menu, A the whole bank,
// B and C a printed test in order or at random, D the score log.
enum class PrintMenuChoice { mainMenu, wholeBank, sequentialTest, randomTest, scoreLog };

// Flags that flows leave behind and every main-menu entry resets.
struct FlowFlags {
    PrintMenuChoice printMenuChoice = PrintMenuChoice::mainMenu;
    bool showOnly = false;
    bool insertionPending = false;
    DrillMode modeNumber = DrillMode::flashReview;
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
    StoreNotes storeNotes;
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
    void closeAllFiles() { sk::closeAllFiles(files, question); }

    // What the store's operations work on, pointing at the pieces held here.
    StoreContext store() {
        return {files,      shell.dataPath, catalogue,           question,
                storeNotes, dataLock,       settings.backupsKept};
    }
};

}  // namespace sk
