/*
 * Runs a scored test in random order and asks for its time limit. The loop in runPracticeTest
 * keeps one step ahead: while a question is on screen, currentRecord already points to the next
 * one, which answerQuestion reads. The counts and the deadline live in the study state, where
 * answerQuestion updates or checks them and finalScore turns the counts into the score.
 */
#include "study/practice_test.h"

#include <algorithm>

#include "console/screen_kit.h"
#include "store/test_database.h"
#include "study/due_screens.h"
#include "study/final_score.h"
#include "study/question_display.h"
#include "study/score_log.h"
#include "study/study_setup.h"

namespace sk {

// scoreMode has to be "Test" on entry, since only the T branch changes it.
void chooseTimedOrStandard(App& app) {
    Console& c = app.console;
    c.printAt(21, 5, std::string(69, ' '));
    c.printAt(22, 5, "       Do you want to take a Timed Base Test or a Standard Test?     ");
    c.printAt(23, 5, "             Please enter <T>imed or <S>tandard (Not Timed)          ");
    c.printAt(24, 5, std::string(69, ' '));
    while (true) {
        c.printAt(3, 6, "SUBJECT: " + app.catalogue.subjectName);
        c.printAt(3, 68, c.timeText());
        const std::string key = upperKey(c.waitForKey(c.nextSecond()));
        if (key == "T") {
            app.flags.timedTest = true;
            app.study.scoreMode = "Time";
            askTimeLimit(app);
            return;
        }
        if (key == "S") {
            app.flags.timedTest = false;
            return;
        }
        if (!key.empty()) wrongKeyTone(c);
    }
}

void askTimeLimit(App& app) {
    Console& c = app.console;
    const bool minutes = app.flags.modeNumber == DrillMode::flashReview;
    c.printAt(21, 5, std::string(70, ' '));
    c.printAt(24, 5, std::string(70, ' '));
    c.printAt(22, 5,
              minutes
                  ? "          What will be the maximum allowable time for this test?      "
                  : "         How many Seconds did you want to spend on each question?         ");
    c.printAt(23, 5, std::string(70, ' '));
    while (true) {
        c.printAt(3, 68, c.timeText());
        c.locate(23, 5);
        const std::string entry =
            c.inputLine(minutes ? "               Please Enter Total Minutes: "
                                : "               Please Enter Total Seconds: ",
                        LineForm::singleItem, true);
        const std::optional<double> value = digitEntryValue(entry);
        if (!value) {
            wrongKeyTone(c);
            // Both prompts are 43 characters long and start at column 5, so the entry begins at
            // column 48; this wipes a refused one.
            c.printAt(23, 48, std::string(12, ' '));
            continue;
        }
        if (minutes)
            app.study.deadline = c.elapsedSeconds() + *value * 60;
        else
            app.study.secondsPerCard = static_cast<long>(std::min(*value, 86400.0));
        return;
    }
}

void runPracticeTest(App& app) {
    StudyState& study = app.study;
    study.orderList.clear();
    study.hurryFlag = false;
    selectStudySubject(app);
    openTestDatabase(app.store(), RecordAccess::readOnly);
    drawSubjectScreen(app.console, app.catalogue.subjectName);
    askStudyWorkCount(app);
    drawRandomOrder(app);
    prepareScoreLog(app);

    study.displayNumber = 1;
    study.askedCount = 0;
    study.runNumber += 1;
    study.wrongCount = 0;
    // finalScore takes this from the number of questions in a timed test, so a count left from an
    // earlier run would distort the score.
    study.passedOver = 0;
    study.scoreMode = "Test";
    study.orderPosition = 1;
    app.question.currentRecord = study.orderList[1];
    readQuestion(app.question, app.catalogue.bankCount);
    copyForStudy(app);
    // Comes last in the set-up, with the first question already read, so that a timed test loses
    // no time to preparation.
    chooseTimedOrStandard(app);
    while (study.displayNumber <= study.workCount) {
        showStudyQuestion(app);
        // Must follow showStudyQuestion and precede answerQuestion, which reads the record named
        // here and takes displayNumber as one past the question on screen.
        study.orderPosition += 1;
        app.question.currentRecord = study.orderList[static_cast<std::size_t>(study.orderPosition)];
        // From 0 a wrong answer brings tries to 1, which makes answerQuestion show the correct
        // answer instead of asking again.
        study.tries = 0;
        study.displayNumber += 1;
        if (!answerQuestion(app)) break;
        doneForTodayIfLastDue(app);
        copyForStudy(app);
    }
    finalScore(app);
}

}  // namespace sk
