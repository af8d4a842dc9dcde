/*
 * Shows the learner's review figures on two pages and lets the user turn between them until
 * Escape. The figures are fetched once on entry and handed to the page functions, which clear the
 * screen, draw the frame and fill fixed rows. The key loop redraws a page only after a turn but
 * prints the clock on every pass. When there are no figures, the same loop runs under a one-line
 * message.
 */
#include "study/statistics_screen.h"

#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "history/flow_history.h"

namespace sk {

namespace {

constexpr int contentColumn = 3;
// Text covers columns 3 to 78, one blank column short of the frame on either side.
constexpr std::size_t contentWidth = 76;

void drawFrame(App& app, const std::string& keysLine) {
    using namespace glyph;
    Console& c = app.console;
    c.clearScreen();
    c.showCursor(false);
    const std::string title = " Study STATISTICS ";
    // The title has 18 characters: 30 + 18 + 30 is 78, and the corners make 80. A title of another
    // length needs other runs.
    c.printAt(1, 1,
              glyphText(doubleTopLeft) + repeatChar(30, doubleHorizontal) + title +
                  repeatChar(30, doubleHorizontal) + glyphText(doubleTopRight));
    for (int row = 2; row <= 24; ++row) {
        c.printAt(row, 1, glyphText(doubleVertical));
        c.printAt(row, 80, glyphText(doubleVertical));
    }
    // The two rules overwrite the plain sides in rows 3 and 23, so they must be drawn after the
    // loop.
    c.printAt(3, 1, frameLine(doubleSingleTeeRight, singleHorizontal, 78, doubleSingleTeeLeft));
    c.printAt(23, 1, frameLine(doubleSingleTeeRight, singleHorizontal, 78, doubleSingleTeeLeft));
    c.printAt(25, 1, frameLine(doubleBottomLeft, doubleHorizontal, 78, doubleBottomRight));
    c.printAt(2, 4, c.dateText());
    c.printAt(2, 34, "All subjects");
    c.printAt(24, 4, keysLine);
}

// A UTF-8 line in the code page, cut to the inside of the frame.
void line(App& app, int row, const std::string& utf8, int column = contentColumn) {
    // Converted before the cut because the code page has one byte per character, so size() then
    // counts columns; cutting the UTF-8 could split a character.
    std::string text = utf8ToCp437(utf8);
    if (text.size() > contentWidth) text.resize(contentWidth);
    app.console.printAt(row, column, text);
}

void drawDaysAhead(App& app, const LearnerStats& stats) {
    drawFrame(app, "<PgDn> The hardest questions and the calendar           <Esc> Main Menu");
    line(app, 4, "Due in the next 30 days (the first column is today, with any overdue)");
    int row = 5;
    // The chart has rows 5 to 13 to itself; a tenth line would be overwritten by the question
    // counts in row 14.
    for (const std::string& chart : dueChartLines(stats, true, 6)) line(app, row++, chart);
    line(app, 14, "Questions  " + questionCountsLine(stats));
    line(app, 15, "           (learning: due again within a day; young: under 21 days)");
    line(app, 17, "Recall reached by month");
    row = 18;
    for (const std::string& month : monthRecallLines(stats, 4)) line(app, row++, month);
}

void drawHardestAndCalendar(App& app, const LearnerStats& stats) {
    drawFrame(app, "<PgUp> The days ahead, the counts and the recall         <Esc> Main Menu");
    line(app, 4, "The hardest questions");
    int row = 5;
    const auto hardest = hardestLines(stats, 6, contentWidth);
    // A single line is taken to be the heading with no question under it.
    if (hardest.size() == 1)
        line(app, row, "   No question has been reviewed yet.");
    else
        for (const std::string& h : hardest) line(app, row++, h);
    line(app, 13, "Reviews a day over the last twelve weeks");
    row = 14;
    const std::string calendar = heatMap(stats.reviewsByDay, stats.today, true);
    std::size_t start = 0;
    // Stops at row 22, above the rule in row 23, however many lines the calendar has. A newline at
    // the very end adds no empty row, since start then equals the size.
    while (start < calendar.size() && row <= 22) {
        const std::size_t end = calendar.find('\n', start);
        line(app, row++, "  " + calendar.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

void runStatisticsScreen(App& app) {
    Console& c = app.console;
    const std::optional<LearnerStats> stats = learnerStatistics(app);
    if (!stats) {
        c.setWidth(80);
        drawFrame(app, "                                                         <Esc> Main Menu");
        line(app, 12, "              The review history of this directory cannot be read.");
    }
    bool second = false;
    // Without figures the message counts as drawn, so the loop never dereferences the empty stats;
    // the page-key test below checks stats for the same reason.
    bool drawn = !stats;
    while (true) {
        if (!drawn) {
            if (second)
                drawHardestAndCalendar(app, *stats);
            else
                drawDaysAhead(app, *stats);
            drawn = true;
        }
        c.printAt(2, 69, c.timeText());
        const std::string key = c.waitForKey(c.nextSecond());
        // No key came before the next second: go round again to refresh the clock.
        if (key.empty()) continue;
        if (key == keys::esc) return;
        // Only the key leading to the other page is accepted; PgUp on the first page gets the tone
        // like any wrong key.
        if (stats && key == (second ? keys::pageUp : keys::pageDown)) {
            second = !second;
            drawn = false;
            continue;
        }
        wrongKeyTone(c);
    }
}

}  // namespace sk
