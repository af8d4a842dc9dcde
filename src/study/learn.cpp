#include "study/learn.h"

#include "console/screen_kit.h"
#include "history/flow_history.h"
#include "store/test_database.h"
#include "study/due_screens.h"
#include "study/final_score.h"
#include "study/question_display.h"
#include "study/score_log.h"
#include "study/study_setup.h"

namespace sk {

void runLearn(App& app) {
    StudyState& study = app.study;
    selectStudySubject(app);
    openTestDatabase(app.store(), RecordAccess::readOnly);
    drawSubjectScreen(app.console, app.catalogue.subjectName);
    askStudyWorkCount(app);
    // The due ones lead the due-first order: taking them leaves nothing to choose a start in.
    if (!study.tookDue) askStartNumber(app);
    // The due-first order (when it is set) takes the block from the start chosen on.
    const bool dueFirst = orderDueFirst(app, app.question.currentRecord);
    prepareScoreLog(app);

    study.displayNumber = 1;
    study.askedCount = 0;
    study.runNumber += 1;
    study.wrongCount = 0;
    study.hurryFlag = false;
    study.scoreMode = "Learn";
    readQuestion(app.question, app.catalogue.bankCount);
    copyForStudy(app);
    while (study.displayNumber <= study.workCount) {
        showStudyQuestion(app);
        if (dueFirst) {
            study.orderPosition += 1;
            app.question.currentRecord =
                study.orderList[static_cast<std::size_t>(study.orderPosition)];
        } else {
            app.question.currentRecord += 1;
        }
        study.tries = 1;
        study.displayNumber += 1;
        if (!answerQuestion(app)) break;
        doneForTodayIfLastDue(app);
        copyForStudy(app);
    }
    finalScore(app);
}

}  // namespace sk
