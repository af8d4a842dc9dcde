/*
 * Puts the figures of the review history on the study screens: a note beside the subjects, the
 * number of questions a perfect-match run takes, and a panel when a run has used up its due
 * questions. The history's answers are optionals, and an empty one makes selectStudySubject and
 * askMatchCount fall back to the plain selection and the whole bank. The two panels share their
 * texts through doneTexts and rely on dueInRun in the study state having been set for the run.
 */
#include "study/due_screens.h"

#include <algorithm>
#include <cstdio>

#include "app/flow_exits.h"
#include "console/calendar.h"
#include "console/cp437.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "history/flow_history.h"
#include "shell/select_subject.h"
#include "study/question_display.h"
#include "study/study_setup.h"

namespace sk {

namespace {

// The message-box lines of the panel: the two texts under its title.
struct DoneTexts {
    std::string tomorrow;
    std::string next;
};

DoneTexts doneTexts(App& app) {
    const std::optional<DaysAhead> ahead = daysAheadOfSubject(app);
    DoneTexts texts;
    // Without figures the panel still gets both texts: zero for tomorrow, and below it the line
    // saying that nothing is waiting.
    const long tomorrow = ahead ? ahead->dueTomorrow : 0;
    texts.tomorrow = "Due tomorrow:" + numberField(static_cast<float>(tomorrow)) +
                     (tomorrow == 1 ? "question." : "questions.");
    texts.next = ahead && ahead->nextDueDay
                     ? "The next day any question falls due: " + dayDateText(*ahead->nextDueDay)
                     : std::string("No question of this subject is waiting to fall due.");
    return texts;
}

std::string padded(std::string text, std::size_t width) {
    // Lengthens the text but never cuts it. The added blanks wipe what stood on the row before, so
    // a short text leaves no remains of a longer one.
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

}  // namespace

std::string subjectDueNote(long due, long fresh) {
    return std::to_string(due) + " due today, " + std::to_string(fresh) + " new";
}

std::string dayDateText(int day) {
    int year = 0, month = 0, date = 0;
    civilFromDays(day, year, month, date);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, date, year);
    return text;
}

void selectStudySubject(App& app) {
    const std::optional<DueSummary> summary = dueSummary(app);
    if (!summary) {
        selectSubject(app);
        return;
    }
    selectSubject(app, [&](int slot) {
        const auto index = static_cast<std::size_t>(slot);
        const auto found = summary->bySubject.find(app.catalogue.subjectNames[index]);
        const SubjectDue due = found == summary->bySubject.end() ? SubjectDue{} : found->second;
        const long count = app.catalogue.questionCounts[index];
        // Both figures are held to the size of the bank: with 12 due and 15 reviewed but 10
        // questions in the bank, the note reads 10 due today, 0 new.
        return subjectDueNote(std::min(due.due, count), std::max(0L, count - due.reviewed));
    });
}

void doneForTodayIfLastDue(App& app) {
    const StudyState& study = app.study;
    // displayNumber is already one past the question answered: with 5 due the panel comes when it
    // is 6, and not again at 7.
    if (study.dueInRun < 1 || study.displayNumber - 1 != study.dueInRun) return;
    Console& c = app.console;
    const DoneTexts texts = doneTexts(app);
    c.printAt(21, 5, padded("                            DONE FOR TODAY!", 74));
    c.printAt(22, 5, padded("   Every question due today is answered.   " + texts.tomorrow, 74));
    c.printAt(23, 5, padded("   " + texts.next, 74));
    c.printAt(24, 5, "                     Press any Key to Continue...                     ");
    // The header runs on as in the question (a timed test's minutes too); a key, or the time
    // of a timed test running out, ends the panel.
    while (showRunningHeader(app))
        if (!c.waitForKey(c.nextSecond()).empty()) break;
}

void matchDoneForTodayIfLastDue(App& app, long answered) {
    const StudyState& study = app.study;
    if (study.dueInRun < 1 || answered != study.dueInRun) return;
    Console& c = app.console;
    const DoneTexts texts = doneTexts(app);
    c.printAt(22, 8, padded("DONE FOR TODAY!   " + texts.tomorrow, 63));
    c.printAt(24, 8, padded(texts.next, 63));
    while (true) {
        c.printAt(3, 68, c.timeText());
        if (!c.waitForKey(c.nextSecond()).empty()) break;
    }
    // The key that closed the panel is not passed on; row 24 gets the prompt that asks for the
    // next one.
    c.printAt(22, 8, std::string(63, ' '));
    c.printAt(24, 8, "<Escape> to Quit      Any <Key> to Continue...                    ");
}

void askMatchCount(App& app) {
    StudyState& study = app.study;
    const long bankCount = app.catalogue.bankCount;
    // The whole bank is the standing answer: it holds when dueInBank gives nothing, for ALL, and
    // for Enter alone with none due.
    study.workCount = bankCount;
    const std::optional<long> due = dueInBank(app);
    if (!due) return;
    Console& c = app.console;
    while (true) {
        c.printAt(22, 8,
                  padded("Due today:" + numberField(static_cast<float>(*due)) + "of the" +
                             numberField(static_cast<float>(bankCount)) + "questions.",
                         63));
        c.printAt(24, 8, std::string(63, ' '));
        c.locate(24, 8);
        const std::string entry =
            c.inputLine(*due > 0 ? "How many? A number, 'ALL', or <Enter> for the due ones: "
                                 : "How many? A number, or 'ALL' (<Enter> takes them all): ",
                        LineForm::singleItem, true);
        const std::optional<double> value = digitEntryValue(entry);
        if (upperText(entry) == "ALL" || (entry.empty() && *due == 0)) break;
        if (entry.empty()) {
            study.workCount = *due;
            break;
        }
        if (!value) {
            wrongKeyTone(c);
            continue;
        }
        if (*value == 0) throw GoToMainMenu{};
        // The entry is capped while it is still a double, since converting a number beyond the
        // range of long is undefined. With 52 questions in the bank, 80 takes 52.
        study.workCount = static_cast<long>(std::min(*value, static_cast<double>(bankCount)));
        break;
    }
    c.printAt(22, 8, std::string(63, ' '));
    c.printAt(24, 8, std::string(63, ' '));
}

}  // namespace sk
