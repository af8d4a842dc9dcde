/*
 * Shows the saved scores as a table, twenty to a screen, in the order the log holds them. The log
 * is read whole into memory and closed before the frame is drawn, so paging needs no open file.
 * Each page, the last one or an empty one included, stays up until a key is pressed.
 */
#include "study/score_review.h"

#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/record_file.h"
#include "study/score_log.h"

namespace sk {

namespace {

// Fills rows 4 to 23. The frame loop and the blanking loop spell out the same rows, so all three
// must change together.
constexpr int linesPerPage = 20;

void drawReviewFrame(Console& c) {
    using namespace glyph;
    c.clearScreen();
    c.printAt(1, 1, frameLine(doubleTopLeft, doubleHorizontal, 78, doubleTopRight));
    c.printAt(2, 1, frameLine(doubleVertical, ' ', 78, doubleVertical));
    c.printAt(3, 1, frameLine(doubleTeeRight, doubleHorizontal, 78, doubleTeeLeft));
    for (int row = 4; row <= 23; ++row)
        c.printAt(row, 1, frameLine(doubleVertical, ' ', 78, doubleVertical));
    c.printAt(24, 1, frameLine(doubleBottomLeft, doubleHorizontal, 78, doubleBottomRight));
    c.printAt(2, 4, "TEST DATE");
    c.printAt(2, 18, "SUBJECT AREA");
    c.printAt(2, 55, "MODE");
    c.printAt(2, 63, "ASKED");
    c.printAt(2, 72, "SCORES");
}

void waitForNextPage(Console& c) {
    c.printAt(25, 25, "Press any Key to Continue......");
    waitAnyKey(c);
}

}  // namespace

void reviewScores(App& app) {
    Console& c = app.console;
    // Opening creates an empty log where there is none; a disk fault goes to the error
    // recovery before anything is drawn.
    RecordFile(app.files, scoreLogName(app), scoreLog::recordLength).close();
    app.closeAllFiles();
    const std::vector<ScoreRecord> lines = readScoreLog(app);

    c.showCursor(false);
    drawReviewFrame(c);
    int row = 4;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Tested before a line is drawn, so 40 scores pause here once, at i = 20, and end at the
        // final wait without an empty third page.
        if (i > 0 && i % linesPerPage == 0) {
            waitForNextPage(c);
            // Columns 4 to 78 only, which keeps the frame's sides in columns 1 and 80.
            for (int r = 4; r <= 23; ++r) c.printAt(r, 4, std::string(75, ' '));
            row = 4;
        }
        const ScoreRecord& line = lines[i];
        c.printAt(row, 4, line.date);
        c.printAt(row, 18, line.subject);
        c.printAt(row, 55, line.mode);
        c.printAt(row, 63, formatUsing("#####", line.asked()));
        c.printAt(row, 72, formatUsing("###.##%", line.score()));
        ++row;
    }
    waitForNextPage(c);
    app.closeAllFiles();
}

}  // namespace sk
