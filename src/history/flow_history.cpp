#include "history/flow_history.h"

#include <algorithm>

#include "history/review_history.h"
#include "store/question_record.h"

namespace sk {

namespace {

std::string modeOf(const std::string& scoreMode) {
    if (scoreMode == "Learn") return "learn";
    if (scoreMode == "Match") return "match";
    if (scoreMode == "Time") return "timed";
    return "test";
}

}  // namespace

void noteJudgedAnswer(App& app, const WorkingQuestion& asked, bool right, double seconds,
                      const std::string& chosen) {
    if (!app.history) return;
    JudgedAnswer answer;
    answer.subject = app.catalogue.subjectName;
    answer.question = asked;
    answer.mode = modeOf(app.study.scoreMode);
    answer.right = right;
    answer.seconds = seconds;
    answer.chosen = chosen;
    answer.run = app.study.runNumber;
    app.history->answerJudged(app.shell.dataPath, answer);
}

void noteLaterTry(App& app, const std::string& chosen, int number) {
    if (app.history) app.history->laterTry(app.shell.dataPath, chosen, number);
}

bool orderDueFirst(App& app, long first) {
    if (!app.history || !app.history->settings().dueFirst) return false;
    const long bankCount = app.catalogue.bankCount;
    if (bankCount < 1 || !app.question.testDatabase) return false;
    std::string records;
    app.question.testDatabase->readRecords(1, bankCount, records);
    std::vector<WorkingQuestion> questions(static_cast<std::size_t>(bankCount));
    for (long r = 0; r < bankCount; ++r)
        unpackQuestion(
            std::string_view(records).substr(static_cast<std::size_t>(r) * questionRecord::length,
                                             questionRecord::length),
            questions[static_cast<std::size_t>(r)]);
    const auto order =
        app.history->dueFirstOrder(app.shell.dataPath, app.catalogue.subjectName, questions);
    if (!order) return false;

    StudyState& study = app.study;
    const long start = std::clamp<long>(first, 1, bankCount);
    const long wanted = std::min(study.workCount, bankCount - start + 1);
    study.orderList.assign(static_cast<std::size_t>(wanted) + 2, 0);
    study.drawnFlags.assign(static_cast<std::size_t>(bankCount) + 2, 0);
    for (long k = 1; k <= wanted; ++k) {
        const long record = (*order)[static_cast<std::size_t>(start + k - 2)];
        study.orderList[static_cast<std::size_t>(k)] = record;
        study.drawnFlags[static_cast<std::size_t>(record)] = 1;
    }
    study.orderPosition = 1;
    app.question.currentRecord = study.orderList[1];
    return true;
}

void putHistoryAway(App& app) {
    if (app.history) app.history->putAway();
}

void noteQuestionChanged(App& app, const WorkingQuestion& before) {
    if (!app.history) return;
    app.history->questionChanged(app.shell.dataPath, before, app.question.workingQuestion);
}

}  // namespace sk
