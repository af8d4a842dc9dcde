#include "maintenance/merge_databases.h"

#include <algorithm>

#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/errors.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "store/backup.h"
#include "store/catalogue.h"
#include "store/progress_throttle.h"
#include "store/question_record.h"
#include "store/select_subject.h"
#include "store/test_database.h"

namespace sk {
namespace {

constexpr int barRow = 10;
constexpr int barColumn = 17;
constexpr int barCells = 44;
// Records the space check asks for beyond the questions to be copied.
constexpr long spareRecords = 10;
// A name stops where it would reach the next text on its row.
constexpr std::size_t testNameLength = 33;
constexpr std::size_t candidateNameLength = 25;
// The corners of the single-line box around the candidate.
constexpr std::uint8_t singleTopLeft = 218, singleTopRight = 191, singleBottomLeft = 192,
                       singleBottomRight = 217;

void blankWorkRows(Console& c) {
    for (int row = 9; row <= 15; ++row) c.printAt(row, 10, std::string(60, ' '));
}

void drawStatusLines(App& app) {
    Console& c = app.console;
    const CatalogueState& catalogue = app.catalogue;
    c.printAt(6, 10, "DATE: " + c.dateText());
    c.printAt(7, 10, "TEST: " + catalogue.subjectName.substr(0, testNameLength));
    c.tabTo(49);
    c.print("TOTAL QUESTIONS:" + formatUsing("####", static_cast<float>(catalogue.bankCount)));
}

void drawMergeScreen(App& app) {
    using namespace glyph;
    Console& c = app.console;
    c.clearScreen();
    c.showCursor(false);
    drawStatusFrame(c, "     The Scholarkeep - Merge Status     ", 18);
    drawStatusLines(app);
    c.printAt(9, 10, "Select a Test Database you want MERGED to the Current Test:");
    c.printAt(10, 10, frameLine(singleTopLeft, singleHorizontal, 58, singleTopRight));
    c.printAt(11, 10, frameLine(singleVertical, ' ', 58, singleVertical));
    c.printAt(12, 10, frameLine(singleBottomLeft, singleHorizontal, 58, singleBottomRight));
    c.printAt(15, 10, "<N>ext File     <P>revious File     <M>erge     <Esc>ape Merge");
}

void showCandidate(App& app) {
    Console& c = app.console;
    const int slot = app.maintenance.mergeCandidate;
    const auto index = static_cast<std::size_t>(slot);
    c.printAt(11, 15,
              std::string("<") + static_cast<char>(64 + slot) + "> " +
                  app.catalogue.subjectNames[index].substr(0, candidateNameLength));
    c.tabTo(49);
    c.print(formatUsing("#### Questions", static_cast<float>(app.catalogue.questionCounts[index])));
}

// One step of N (+1) or P (-1) through slots 1 to inUse, passing over the current subject.
int stepCandidate(int candidate, int step, int current, int inUse) {
    const auto wrap = [inUse](int slot) {
        if (slot > inUse) return 1;
        if (slot < 1) return inUse;
        return slot;
    };
    candidate = wrap(candidate + step);
    if (candidate == current) candidate = wrap(candidate + step);
    return candidate;
}

// The merge screen's keys; true for M with a second subject to merge, false for Esc.
bool chooseCandidate(App& app) {
    Console& c = app.console;
    MaintenanceState& state = app.maintenance;
    const int current = app.catalogue.subjectIndex;
    const int inUse = app.catalogue.firstFreeSlot - 1;
    state.mergeCandidate = current == 1 ? 2 : 1;
    showCandidate(app);
    while (true) {
        const std::string key = upperKey(c.waitKey());
        if (key == keys::esc) return false;
        if (key == "N" || key == "P") {
            state.mergeCandidate =
                stepCandidate(state.mergeCandidate, key == "N" ? 1 : -1, current, inUse);
            showCandidate(app);
        } else if (key == "M" && inUse >= 2) {
            return true;
        } else {
            // With a single subject the only candidates are the free entry and the subject
            // itself: nothing to merge.
            wrongKeyTone(c);
        }
    }
}

void drawCopyScreen(App& app) {
    Console& c = app.console;
    blankWorkRows(c);
    drawStatusLines(app);
    drawProgressBar(c, barRow, 10, 61);
    c.printAt(13, 10, "Reading Question #" + std::string(20, ' ') + "Saving Question #");
}

// Copies records 1 to mergeCount of the second bank behind the current subject's questions,
// then puts them all on the disk with one data sync, before the catalogue may count them.
void copyQuestions(App& app) {
    Console& c = app.console;
    MaintenanceState& state = app.maintenance;
    const std::string sourceName = app.shell.dataPath + state.mergeFileName;
    // Opening would create a missing bank and copy blanks as questions.
    if (!TextFile::fileExists(app.files, sourceName)) throw DeviceError(errc::fileNotFound);
    RecordFile source(app.files, sourceName, questionRecord::length, RecordAccess::readOnly);
    openTestDatabase(app);

    drawCopyScreen(app);
    state.mergeScale = static_cast<float>(barCells) / static_cast<float>(state.mergeCount);
    ProgressThrottle throttle(c);
    // The records are read and written a run at a time, as they are; the counters and the
    // bar are drawn for a record whenever the screen is brought up to date, so what the user
    // sees is what drawing them for every record would show.
    constexpr long runRecords = 1024;
    std::string run;
    for (long first = 1; first <= state.mergeCount; first += runRecords) {
        const long count = std::min(runRecords, state.mergeCount - first + 1);
        source.readRecords(first, count, run);
        const long firstTarget = app.question.currentRecord;
        for (long k = 0; k < count; ++k) {
            state.sourceRecord = first + k;
            if (throttle.due(state.sourceRecord, state.mergeCount)) {
                c.printAt(13, 28, formatUsing("####", static_cast<float>(state.sourceRecord)));
                c.printAt(13, 65,
                          formatUsing("####", static_cast<float>(app.question.currentRecord)));
                // The bar is drawn for the record to come, so it runs one step ahead (and is
                // capped).
                const int cells = std::min(
                    barCells, static_cast<int>(state.mergeScale *
                                               static_cast<float>(state.sourceRecord + 1)));
                fillProgressBar(c, barRow, barColumn, cells);
                c.present();
            }
            ++app.question.currentRecord;
        }
        storeRecords(app, firstTarget, run);
    }
    state.sourceRecord = state.mergeCount + 1;
    syncTestDatabase(app);
    source.close();
}

void merge(App& app) {
    Console& c = app.console;
    CatalogueState& catalogue = app.catalogue;
    MaintenanceState& state = app.maintenance;
    const auto candidate = static_cast<std::size_t>(state.mergeCandidate);

    state.mergeFileName = testFileNameFor(state.mergeCandidate);
    const std::string& name = catalogue.subjectNames[candidate];
    if (name.empty() || static_cast<unsigned char>(name[0]) <= ' ') return;
    state.mergeCount = catalogue.questionCounts[candidate];
    blankWorkRows(c);
    app.question.currentRecord = catalogue.bankCount + 1;

    c.printAt(9, 16, "Stand by .... Checking Disk Space .........   ");
    c.printAt(15, 10, std::string(62, ' '));
    c.present();
    checkQuestionCount(static_cast<long>(catalogue.bankCount) + state.mergeCount);
    checkRoomFor(app, state.mergeCount + spareRecords);
    backUpDataDirectory(app, std::string("before merging subject ") +
                                 static_cast<char>('A' + state.mergeCandidate - 1) + " into " +
                                 static_cast<char>('A' + catalogue.subjectIndex - 1));

    copyQuestions(app);
    app.closeAllFiles();
    catalogue.questionCounts[static_cast<std::size_t>(catalogue.subjectIndex)] =
        static_cast<int>(app.question.currentRecord - 1);
    rewriteCatalogue(app, entriesInUse(catalogue));
}

std::string mergeErrorMessage(const App& app, int code) {
    switch (code) {
        case errc::deviceTimeout:
            return "    A fault has been detected: Is your Disk Drive turned on?    ";
        case errc::deviceFault:
            return "    Your Disk Drive has a fault, You'll have to START OVER!     ";
        case errc::diskFull:
            return "The selected diskette does not have enough space to merge files!";
        case errc::deviceUnavailable:
            return "    The Selected Disk Drive does not appear to be available!    ";
        case errc::diskNotReady:
        case errc::diskMediaError:
            return "There is an error in the diskette, You may need to reformat it!";
        case errc::tooManyQuestions:
            return "  The merged test would hold more than 100,000 questions!       ";
        default:
            return "     An unexpected error occured. Call " + app.settings.supportPhone +
                   " and report #" + numberField(static_cast<float>(code));
    }
}

// The merge's own handler: the report box, a key, then every file closed and TEMPA removed.
void showMergeError(App& app, int code) {
    using namespace glyph;
    Console& c = app.console;
    c.tone(1000, 2);
    c.tone(0, 3);
    c.tone(1000, 2);
    c.tone(0, 3);
    c.tone(1000, 2);
    c.printAt(20, 5,
              glyphText(doubleTopLeft) + repeatChar(16, doubleHorizontal) +
                  " Test Database - Merger Error Report " + repeatChar(15, doubleHorizontal) +
                  glyphText(doubleTopRight));
    for (int row = 21; row <= 23; ++row)
        c.printAt(row, 5, frameLine(doubleVertical, ' ', 68, doubleVertical));
    c.printAt(24, 5, frameLine(doubleBottomLeft, doubleHorizontal, 68, doubleBottomRight));
    c.printAt(25, 18, "Press any Key to Return to the Main Menu....");
    c.printAt(22, 8, mergeErrorMessage(app, code));
    waitAnyKey(c);
    app.closeAllFiles();
    removeScratchFile(app);
}

}  // namespace

void mergeDatabases(App& app) {
    selectSubject(app);
    drawMergeScreen(app);
    if (!chooseCandidate(app)) return;
    try {
        merge(app);
    } catch (const DeviceError& error) {
        showMergeError(app, error.code);
    }
}

}  // namespace sk
