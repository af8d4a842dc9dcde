/*
 * Carries answers, ratings and edits from the flows to app.history, filling in the subject, run
 * number and data path from the App state. Calls that record something need only a history to be
 * set, while the queries and the due-first order also need dueFirstOn. The order and the due count
 * of a bank come from the same history call, fed with the whole bank read afresh each time.
 */
#include "history/flow_history.h"

#include <algorithm>
#include <sstream>

#include "history/review_history.h"
#include "store/question_record.h"

namespace sk {

namespace {

// Any score mode other than these three is recorded as "test".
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

// No question is passed, so noteJudgedAnswer must already have run for the question these tries
// belong to.
void noteLaterTry(App& app, const std::string& chosen, int number) {
    if (app.history) app.history->laterTry(app.shell.dataPath, chosen, number);
}

namespace {

// The records of the open bank.
std::vector<WorkingQuestion> bankQuestions(App& app) {
    const long bankCount = app.catalogue.bankCount;
    std::string records;
    // One read fetches the whole bank, so record r + 1 starts at r * questionRecord::length in the
    // buffer. Callers check first that the database is open and bankCount is at least 1.
    app.question.testDatabase->readRecords(1, bankCount, records);
    std::vector<WorkingQuestion> questions(static_cast<std::size_t>(bankCount));
    for (long r = 0; r < bankCount; ++r)
        unpackQuestion(
            std::string_view(records).substr(static_cast<std::size_t>(r) * questionRecord::length,
                                             questionRecord::length),
            questions[static_cast<std::size_t>(r)]);
    return questions;
}

}  // namespace

bool orderDueFirst(App& app, long first) {
    // Cleared before the early returns, so that a run in random order does not keep the due count
    // of an earlier run.
    app.study.dueInRun = 0;
    if (!dueFirstOn(app)) return false;
    const long bankCount = app.catalogue.bankCount;
    if (bankCount < 1 || !app.question.testDatabase) return false;
    long due = 0;
    const auto order = app.history->dueFirstOrder(app.shell.dataPath, app.catalogue.subjectName,
                                                  bankQuestions(app), &due);
    if (!order) return false;

    StudyState& study = app.study;
    const long start = std::clamp<long>(first, 1, bankCount);
    // The run stops at the bank's end: with 50 records, first 45 and workCount 10, wanted is 6.
    const long wanted = std::min(study.workCount, bankCount - start + 1);
    // Two entries more than the run needs: index 0 is unused, as places count from 1, and the last
    // stays 0 after the final record.
    study.orderList.assign(static_cast<std::size_t>(wanted) + 2, 0);
    study.drawnFlags.assign(static_cast<std::size_t>(bankCount) + 2, 0);
    for (long k = 1; k <= wanted; ++k) {
        // The order counts from 0 but start and k from 1, hence the - 2: start 45 and k 1 read
        // index 44.
        const long record = (*order)[static_cast<std::size_t>(start + k - 2)];
        study.orderList[static_cast<std::size_t>(k)] = record;
        study.drawnFlags[static_cast<std::size_t>(record)] = 1;
    }
    study.orderPosition = 1;
    app.question.currentRecord = study.orderList[1];
    // The panel for the last due question only tells the truth when the run holds them all.
    study.dueInRun = start == 1 && due <= wanted ? due : 0;
    return true;
}

void putHistoryAway(App& app) {
    if (app.history) app.history->putAway();
}

void noteFlashRating(App& app, const WorkingQuestion& card, fsrs::Rating rating, double seconds) {
    if (!app.history) return;
    JudgedAnswer answer;
    answer.subject = app.catalogue.subjectName;
    answer.question = card;
    answer.mode = "flash";
    // Hard, Good and Easy all count as right; only Again is a wrong answer.
    answer.right = rating != fsrs::Rating::again;
    answer.seconds = seconds;
    answer.run = app.study.runNumber;
    app.history->answerJudged(app.shell.dataPath, answer, rating);
}

bool dueFirstOn(const App& app) {
    return app.history && app.history->settings().dueFirst;
}

std::optional<DueSummary> dueSummary(App& app) {
    if (!dueFirstOn(app)) return std::nullopt;
    return app.history->dueSummary(app.shell.dataPath);
}

std::optional<long> dueInBank(App& app) {
    if (!dueFirstOn(app) || !app.question.testDatabase) return std::nullopt;
    // An empty bank is a known count of 0, not a failure, and is answered without reading records.
    if (app.catalogue.bankCount < 1) return 0;
    long due = 0;
    if (!app.history->dueFirstOrder(app.shell.dataPath, app.catalogue.subjectName,
                                    bankQuestions(app), &due))
        return std::nullopt;
    return due;
}

std::optional<DaysAhead> daysAheadOfSubject(App& app) {
    if (!dueFirstOn(app)) return std::nullopt;
    return app.history->daysAhead(app.shell.dataPath, app.catalogue.subjectName);
}

void noteQuestionChanged(App& app, const WorkingQuestion& before) {
    if (!app.history) return;
    // The new text is taken from workingQuestion, so call this before another question is loaded
    // there.
    app.history->questionChanged(app.shell.dataPath, before, app.question.workingQuestion);
}

std::optional<LearnerStats> learnerStatistics(App& app) {
    if (!dueFirstOn(app)) return std::nullopt;
    std::ostringstream ignored;
    auto stats = learnerStats(app, app.history->now(), ignored);
    // Runs whether or not statistics came back.
    app.closeAllFiles();
    return stats;
}

}  // namespace sk
