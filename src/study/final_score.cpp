#include "study/final_score.h"

#include "console/number_text.h"
#include "console/screen_kit.h"
#include "study/score_log.h"

namespace sk {

float scorePercent(float asked, float wrong, float over) {
    return (asked - wrong) * 100.0f / over;
}

void finalScore(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    if (study.askedCount < 1) return;
    if (study.wrongCount > study.askedCount) study.wrongCount = study.askedCount;
    // A timed test is scored over all its questions, those not reached in time as wrong;
    // one that could not be judged counts nowhere, as in every other run.
    const float over = app.flags.timedTest ? static_cast<float>(study.workCount - study.passedOver)
                                           : study.askedCount;
    const float score = scorePercent(study.askedCount, study.wrongCount, over);

    using namespace glyph;
    c.showCursor(false);
    c.printAt(23, 1, frameLine(doubleVertical, ' ', 78, doubleVertical));
    const int firstRow = app.flags.modeNumber == DrillMode::perfectMatch ? 22 : 21;
    c.printAt(firstRow, 5,
              " You Answered" + numberField(study.askedCount) + "Questions.  Scoring" +
                  numberField(study.askedCount - study.wrongCount) + "out of" + numberField(over) +
                  "Questions Correctly    ");
    c.printAt(firstRow + 1, 5,
              "                    For a Final Score of " +
                  formatUsing(" ###.##%                         ", score));
    logScore(app, study.scoreMode, over, score);

    if (study.scoreMode == "Test" || study.scoreMode == "Time") {
        for (int row = 5; row <= 16; ++row) c.printAt(row, 5, std::string(69, ' '));
        c.tone(1000, 2);
    }
    c.printAt(24, 5, "                     Press any Key to Continue...                     ");
    // A user hurrying at the end of a timed test may press a key meant for a question.
    if (study.hurryFlag) c.waitKey();
    while (true) {
        c.printAt(3, 6, "SUBJECT: " + app.catalogue.subjectName);
        c.printAt(3, 68, c.timeText());
        if (!c.waitForKey(c.nextSecond()).empty()) return;
    }
}

}  // namespace sk
