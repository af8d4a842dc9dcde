/*
 * Prints the score log as a paged table with its average, highest and lowest score, then offers to
 * delete it. printScoreLog leads the way: it refreshes the count, asks for the printer to be
 * ready, reads the log into memory and prints it as one printer job. The question about deleting
 * comes only after that job has ended, so an exception during printing leaves the log in place.
 */
#include "printing/score_printout.h"

#include <string>
#include <vector>

#include "console/number_text.h"
#include "console/screen_kit.h"
#include "files/text_file.h"
#include "printing/print_job.h"
#include "store/score_counter.h"
#include "study/score_log.h"

namespace sk {
namespace {

constexpr int scoresPerPage = 50;

// Prints four lines, which the page arithmetic in printScores relies on. The columns 15, 50, 60
// and 70 are those of the score lines.
void printScoreHeadings(App& app) {
    printLine(app, {Tab{50}, std::string("MODE"), Tab{60}, std::string("TOTAL"), Tab{70},
                    std::string("TOTAL")});
    printLine(app,
              {std::string("TEST DATE"), Tab{15}, std::string("TESTED SUBJECT"), Tab{50},
               std::string("USED"), Tab{60}, std::string("ASKED"), Tab{70}, std::string("SCORE")});
    printLine(app, {std::string(78, '=')});
    printEmptyLines(app, 1);
}

// The printout itself: the header, a line per score with a continuation header after every
// 50, the totals and the end fill. Scores that SCORES.DAT does not hold are not counted.
void printScores(App& app, const std::vector<ScoreRecord>& scores) {
    const std::string& path = app.shell.dataPath;
    const std::string date = app.console.dateText();
    printEmptyLines(app, 4);
    printLine(app, {"SCORES FROM: " + path, Tab{59}, "PRINTED: " + date});
    printEmptyLines(app, 1);
    printScoreHeadings(app);
    int scoreLineCount = 1;
    // The extremes start at the opposite ends of a percentage, so the first score between 0 and
    // 100 replaces them or equals them.
    float scoreSum = 0, highestScore = 0, lowestScore = 100;
    for (const ScoreRecord& record : scores) {
        // Tested before a line is printed, so exactly 50 scores start no second page. The first
        // page then holds 10 lines of header and 50 scores; of the 10 empty lines, 6 complete 66
        // and 4 open the next page.
        if (scoreLineCount > scoresPerPage) {
            printEmptyLines(app, 10);
            printLine(app, {"SCORES CONTINUED FROM: " + path, Tab{60}, "PRINTED: " + date});
            printEmptyLines(app, 1);
            printScoreHeadings(app);
            scoreLineCount = 1;
        }
        const float score = record.score();
        scoreSum += score;
        if (score > highestScore) highestScore = score;
        if (score < lowestScore) lowestScore = score;
        printLine(app,
                  {record.date, Tab{15}, record.subject, Tab{50}, record.mode, Tab{60},
                   formatUsing("#####", record.asked()), Tab{70}, formatUsing("###.##%", score)});
        ++scoreLineCount;
    }
    // Counts the records read, not the stored counter: if that says 12 and the log holds 10, the
    // average is over 10. The caller returns on an empty log, which would divide by zero here.
    const auto count = static_cast<float>(scores.size());
    printLine(app, {std::string("END OF SCORES")});
    printLine(app, {std::string(78, '=')});
    printLine(app, {"TOTAL AVERAGE: " + formatUsing("###.###%", scoreSum / count)});
    printLine(app, {"NUMBER OF TESTS TAKEN: " + formatUsing("####", count), Tab{40},
                    "Highest: " + formatUsing("###.##%", highestScore), Tab{60},
                    "Lowest: " + formatUsing("###.##%", lowestScore)});
    app.closeAllFiles();
    // Fills the last page. With 20 scores the counter is 21, giving 32 empty lines: 10 + 20 + 4
    // closing lines + 32 = 66. After a full page of 50 it is 51 and 2 lines remain.
    printEmptyLines(app, (scoresPerPage - scoreLineCount) + 3);
}

// Files are closed first, since some systems refuse to remove an open one. The counter file is
// removed and then written again with 0, so the disk and the count in memory agree.
void deleteScoreLog(App& app) {
    app.closeAllFiles();
    TextFile::removeFile(app.files, scoreLogName(app));
    TextFile::removeFile(app.files, app.shell.dataPath + scoreCounterFileName);
    app.shell.scoreCount = 0;
    writeScoreCounter(app.store(), app.shell.scoreCount);
}

}  // namespace

void printScoreLog(App& app) {
    Console& c = app.console;
    rereadScoreCount(app);
    c.clearScreen();
    beeps(c, 2);
    drawDoubleFrame(c, 6, 13, 15, 50);
    c.printAt(8, 23, "Please make sure your print is set up     ");
    c.printAt(9, 23, "according to the User's Guide.            ");
    c.printAt(11, 23, "    Press any Key when Ready.....");
    c.printAt(17, 23, "     Press <ESCAPE> to Cancel.");
    if (c.waitKey() == keys::esc) return;

    c.printAt(8, 20, "Please Stand By.... Printing On-Screen    ");
    c.printAt(9, 20, "SCORES for Drive/Directory:               ");
    c.printAt(11, 20, std::string(41, ' '));
    c.printAt(11, 20, app.shell.dataPath);
    c.present();
    if (app.shell.scoreCount < 1) return;
    // A counter that names more lines than the log holds prints what the log holds.
    const std::vector<ScoreRecord> scores = readScoreLog(app);
    if (scores.empty()) return;
    {
        // One printer job, ended here; a failure on the way leaves no job open behind it.
        struct JobGuard {
            Printer& printer;
            // Runs on every way out of the block, including after endJob, so abandonJob must be
            // harmless once the job has ended.
            ~JobGuard() { printer.abandonJob(); }
        } guard{app.printer};
        nameJob(app, "SCORES");
        printScores(app, scores);
        app.printer.endJob();
    }

    beeps(c, 2);
    c.printAt(8, 20, "Do you want to DELETE the On-Screen Test  ");
    c.printAt(9, 20, std::string(42, ' '));
    c.printAt(9, 20, "SCORES for: " + app.shell.dataPath);
    c.printAt(11, 20, "         Please Enter <D>elete            ");
    while (true) {
        const std::string key = upperKey(c.waitKey());
        if (key == "D") {
            deleteScoreLog(app);
            return;
        }
        if (key == keys::esc || key == keys::enter) return;
        // Other keys sound the tone and leave the question standing; only D deletes.
        if (!key.empty()) wrongKeyTone(c);
    }
}

}  // namespace sk
