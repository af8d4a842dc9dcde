/*
 * Runs three question-card drills on the console. runFlashDrill does the set-up they share and
 * then hands over to one of three loops. A record goes from readQuestion into workingQuestion,
 * copyPlain puts it into displayQuestion, and the screen functions print from there, so a card
 * stays on screen while the next record is already being read. showStem has to run before
 * showAnswerText, because it sets the stemEnd from which the answer is searched and placed.
 * Perfect match also keeps the counts that finalScore reads when its loop ends.
 */
#include "study/flash_drills.h"

#include <algorithm>

#include "app/flow_exits.h"
#include "console/cp437.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "history/flow_history.h"
#include "shell/select_subject.h"
#include "store/question_record.h"
#include "store/test_database.h"
#include "study/answer_box.h"
#include "study/due_screens.h"
#include "study/final_score.h"
#include "study/practice_test.h"
#include "study/question_display.h"
#include "study/score_log.h"
#include "study/study_setup.h"

namespace sk {

namespace {

const std::string& displayLine(const App& app, int n) {
    return app.study.displayQuestion[static_cast<std::size_t>(n)];
}

// The display line that holds the correct alternative, from line `from` on; 0 when the
// answer letter heads none.
int answerLineFrom(const App& app, int from) {
    const std::string& letter = displayLine(app, questionRecord::answerEntry);
    if (letter.empty() || letter[0] == ' ') return 0;
    // A stored answer of "b" becomes "B." and is held against the first two characters of each
    // line, so "b. Paris" matches and "B) Paris" does not.
    const std::string wanted = upperText(letter.substr(0, 1)) + ".";
    for (int j = from; j <= questionRecord::textLineCount; ++j)
        if (upperText(displayLine(app, j).substr(0, 2)) == wanted) return j;
    // Text lines count from 1, which leaves 0 free to mean "not found"; callers test for it before
    // they use the line.
    return 0;
}

DrillMode mode(const App& app) {
    return app.flags.modeNumber;
}

void drawCardPanel(App& app) {
    using namespace glyph;
    Console& c = app.console;
    const bool overview = mode(app) == DrillMode::flashOverview;
    // Either title gives a strip of 78 columns, 31 + 16 + 31 or 27 + 24 + 27, so that with its two
    // corners it ends at column 80, where the right side is drawn. A new title needs its line
    // lengths adjusted to match.
    const std::string strip = overview
                                  ? repeatChar(31, doubleHorizontal) + " Flash OVERVIEW " +
                                        repeatChar(31, doubleHorizontal)
                                  : repeatChar(27, doubleHorizontal) + " Flash Card Review Menu " +
                                        repeatChar(27, doubleHorizontal);
    c.printAt(20, 1, glyphText(doubleTopLeft) + strip + glyphText(doubleTopRight));
    for (int row : {21, 22, 24}) {
        c.printAt(row, 1, glyphText(doubleVertical));
        c.printAt(row, 80, glyphText(doubleVertical));
    }
    c.printAt(23, 1, frameLine(doubleTeeRight, doubleHorizontal, 78, doubleTeeLeft));
    c.printAt(25, 1, frameLine(doubleBottomLeft, doubleHorizontal, 78, doubleBottomRight));
    // The 67 blanks are as long as the four choices they replace, so <Q>uit starts at column 71 in
    // both panels.
    c.printAt(24, 4,
              overview ? std::string(67, ' ') + "<Q>uit"
                       : "<R>eference    <A>nswer    <E>ntire Question    <N>ext Question    "
                         "<Q>uit");
}

// Draws two boxes: the question's, rows 2 to 20 and columns 3 to 78, and the prompt's below it,
// rows 21 to 25 over all 80 columns. Text printed later has to stay inside these sides, since the
// loop does not redraw them.
void drawMatchScreen(App& app) {
    using namespace glyph;
    Console& c = app.console;
    c.clearScreen();
    c.printAt(2, 3, frameLine(doubleTopLeft, doubleHorizontal, 74, doubleTopRight));
    c.printAt(3, 3, glyphText(doubleVertical));
    c.printAt(3, 78, glyphText(doubleVertical));
    c.printAt(3, 6, "SUBJECT: " + app.catalogue.subjectName);
    c.printAt(3, 68, c.timeText());
    c.printAt(4, 3, frameLine(doubleTeeRight, doubleHorizontal, 74, doubleTeeLeft));
    for (int row = 5; row <= 19; ++row) {
        c.printAt(row, 3, glyphText(doubleVertical));
        c.printAt(row, 78, glyphText(doubleVertical));
    }
    c.printAt(20, 3, frameLine(doubleBottomLeft, doubleHorizontal, 74, doubleBottomRight));
    c.printAt(21, 1, frameLine(doubleTopLeft, doubleHorizontal, 78, doubleTopRight));
    for (int row : {22, 24}) {
        c.printAt(row, 1, glyphText(doubleVertical));
        c.printAt(row, 80, glyphText(doubleVertical));
    }
    c.printAt(23, 1, frameLine(doubleSingleTeeRight, singleHorizontal, 78, doubleSingleTeeLeft));
    c.printAt(25, 1, frameLine(doubleBottomLeft, doubleHorizontal, 78, doubleBottomRight));
}

// Reads the next record and copies it plainly, wrapping round from the last to the first.
void nextCard(App& app) {
    // In a bank of 40, record 40 is followed by 41, which is set back to 1 before anything is
    // read.
    app.question.currentRecord += 1;
    if (app.question.currentRecord > app.catalogue.bankCount) app.question.currentRecord = 1;
    readQuestion(app.question, app.catalogue.bankCount);
    copyPlain(app);
}

// With the due-first order the learner rates each card once its answer is shown.
constexpr const char* ratingPrompt =
    "How well did you know it?   <1> Again   <2> Hard   <3> Good   <4> Easy";

// Shows one card after another. The inner loop takes keys until a rating or N moves on to the next
// card; the outer loop has no end of its own and is left with Q.
void runFlashCardReview(App& app) {
    Console& c = app.console;
    const bool rating = dueFirstOn(app);
    app.study.runNumber += 1;
    while (true) {
        showStem(app);
        const double shownAt = c.elapsedSeconds();
        while (true) {
            // The wait ends at the next second even without a key, so that the clock in the header
            // can be redrawn; an empty key then goes back to waiting.
            const std::string key = upperKey(c.waitForKey(c.nextSecond()));
            c.printAt(3, 6, "SUBJECT: " + app.catalogue.subjectName);
            c.printAt(3, 68, c.timeText());
            c.printAt(3, 78, glyphText(glyph::doubleVertical));
            if (key.empty()) continue;
            // Ratings open up once A has set answerShown, and a second A gets the wrong-key tone.
            // E prints the answer letter but leaves answerShown alone, so a card still needs A
            // before it can be rated.
            if (key == "A" && !app.study.answerShown) {
                showAnswerText(app);
                if (rating) c.printAt(22, 5, std::string(ratingPrompt) + std::string(3, ' '));
            } else if (rating && app.study.answerShown && key.size() == 1 && key[0] >= '1' &&
                       key[0] <= '4') {
                // Must come before nextCard, which reads the next record over workingQuestion. Key
                // "3" is passed on as 3, and the time runs from the showing of the card to the
                // rating, the reading of the answer included.
                noteFlashRating(app, app.question.workingQuestion,
                                static_cast<fsrs::Rating>(key[0] - '0'),
                                c.elapsedSeconds() - shownAt);
                break;
            } else if (key == "R") {
                showReference(app);
            } else if (key == "E") {
                showWholeQuestion(app);
            } else if (key == "N") {
                break;
            } else if (key == "Q") {
                return;
            } else {
                wrongKeyTone(c);
            }
        }
        // Without this reset the next card would take a rating before its answer was shown, and
        // would refuse A.
        app.study.answerShown = false;
        nextCard(app);
    }
}

// Waits until advanceAt, on the reading that never wraps at midnight; Q leaves for the menu.
// What is shown stays for a clock tick at least, so that a pace of 0 seconds shows the cards
// as fast as the PC's clock could tell them apart instead of keeping a processor busy, and
// can still be left with Q.
void overviewWait(App& app) {
    Console& c = app.console;
    const double until = std::max(app.study.advanceAt, c.elapsedSeconds() + 1.0 / ticksPerSecond);
    // The end is fixed on entry and a key does not shorten it: a wrong key sounds the tone and the
    // loop waits out the rest. Each single wait also stops at the next second to keep the clock
    // running.
    do {
        const std::string key = upperKey(c.waitForKey(std::min(c.nextSecond(), until)));
        c.printAt(3, 68, c.timeText());
        // The exception leaves the drill's loop and runFlashDrill in one go, so no caller has to
        // test a result.
        if (key == "Q") throw GoToMainMenu{};
        if (!key.empty()) wrongKeyTone(c);
    } while (c.elapsedSeconds() < until);
}

void runFlashOverview(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    // Whole-number division: a pace of 5 seconds gives a half of 2, so the stem stays for 2 + 1 =
    // 3 seconds and the answer for 2.
    const long half = study.secondsPerCard / 2;
    while (true) {
        // A card that has to keep its order is shown whole, answer letter included, in one step
        // that lasts the full pace.
        if (keepsOrder(displayLine(app, questionRecord::referenceEntry))) {
            showWholeQuestion(app);
            study.advanceAt = c.elapsedSeconds() + static_cast<double>(study.secondsPerCard);
            // Reading ahead changes displayQuestion but not the screen. The end of the wait was
            // set before, so the time for reading comes out of the card's own pace.
            nextCard(app);
            overviewWait(app);
            c.printAt(22, 5, std::string(74, ' '));
            continue;
        }
        showStem(app);
        study.advanceAt = c.elapsedSeconds() + static_cast<double>(half + 1);
        overviewWait(app);
        study.advanceAt = c.elapsedSeconds() + static_cast<double>(half);
        showAnswerText(app);
        overviewWait(app);
        app.question.currentRecord += 1;
        if (app.question.currentRecord > app.catalogue.bankCount) return;
        readQuestion(app.question, app.catalogue.bankCount);
        copyPlain(app);
    }
}

// Moves on through the random order to the next question perfect match can ask: one whose
// alternatives may be shuffled and whose answer letter heads one of its lines. False when
// there is none left.
bool findMatchQuestion(App& app, long& position) {
    // position belongs to the caller and is moved on before it is used: starting from 0, the first
    // call looks at entry 1 of orderList, and each later call goes on behind the last question
    // found.
    StudyState& study = app.study;
    while (true) {
        position += 1;
        if (position > study.workCount) return false;
        app.question.currentRecord = study.orderList[static_cast<std::size_t>(position)];
        readQuestion(app.question, app.catalogue.bankCount);
        if (keepsOrder(app.question.workingQuestion[questionRecord::referenceEntry])) continue;
        // answerLineFrom looks in displayQuestion, so the copy has to be made before the test.
        copyPlain(app);
        if (answerLineFrom(app, 1) != 0) return true;
    }
}

// Asks questions in random order, has each answer typed in words and judges it. Each pass judges
// the question on screen, looks for the next one, and only then waits for the key that settles the
// count.
void runPerfectMatch(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    askMatchCount(app);
    drawRandomOrder(app);
    prepareScoreLog(app);
    study.displayNumber = 0;
    study.askedCount = 0;
    study.wrongCount = 0;
    study.matchResult = 0;
    study.runNumber += 1;
    study.hurryFlag = false;
    study.scoreMode = "Match";
    c.printAt(22, 8, std::string(63, ' '));
    long position = 0;
    // With nothing to ask, askedCount is still 0 and finalScore returns at once, without a screen
    // or a log entry.
    if (!findMatchQuestion(app, position)) {
        finalScore(app);
        return;
    }
    while (true) {
        study.displayNumber += 1;
        showStem(app);
        const double shownAt = c.elapsedSeconds();
        c.printAt(
            22, 8,
            "<Esc>ape to Exit      Reference: " + displayLine(app, questionRecord::referenceEntry));
        study.expectedAnswer = expectedAnswerOf(app);
        const TypedAnswer typed = typeAnswer(app);
        study.typedAnswer = typed.text;
        // Escape while typing leaves before askedCount goes up, so the unanswered question does
        // not count.
        if (typed.escaped) break;
        showAnswerText(app);
        study.matchResult = judgeTypedAnswer(study.typedAnswer, study.expectedAnswer);
        if (study.matchResult != 0) {
            c.tone(800, 2);
            c.tone(0, 2);
            c.tone(400, 4);
            c.printAt(22, 8,
                      "Were you close?   <Y>es                                               ");
        } else {
            c.tone(400, 3);
            c.tone(0, 2);
            c.tone(800, 1);
            c.printAt(22, 8,
                      "PERFECT MATCH!                                                        ");
        }
        using namespace glyph;
        c.printAt(14, 3,
                  frameLine(doubleSingleTeeRight, singleHorizontal, 74, doubleSingleTeeLeft));
        c.printAt(24, 8, "<Escape> to Quit      Any <Key> to Continue...                    ");
        study.askedCount += 1;
        // findMatchQuestion below reads over workingQuestion while this question is still on
        // screen, so noteJudgedAnswer needs a copy of it.
        const WorkingQuestion asked = app.question.workingQuestion;
        // Taken before the wait for a key, so that the time spent looking at the result is not
        // counted as answering time.
        const double judgedAt = c.elapsedSeconds();
        const bool more = findMatchQuestion(app, position);
        std::string key;
        while (key.empty()) {
            c.printAt(3, 68, c.timeText());
            key = upperKey(c.waitForKey(c.nextSecond()));
        }
        // The question on screen has been judged and its answer shown: it counts once, right
        // or wrong, also when the run ends here.
        if (key == "Y") study.matchResult = 0;
        study.wrongCount += static_cast<float>(study.matchResult);
        noteJudgedAnswer(app, asked, study.matchResult == 0, judgedAt - shownAt);
        if (key == keys::esc) break;
        matchDoneForTodayIfLastDue(app, static_cast<long>(study.askedCount));
        if (!more) break;
    }
    finalScore(app);
}

}  // namespace

// Joins the lines of the correct alternative: "B. New" followed by "   York" gives "NEW YORK".
// Empty lines after the alternative count as continuations and each add a blank, which the last
// trimBlanks takes off.
std::string expectedAnswerOf(const App& app) {
    const int first = answerLineFrom(app, 1);
    if (first == 0) return {};
    std::string expected = upperText(trimBlanks(displayLine(app, first).substr(3))) + " ";
    for (int j = first + 1;
         j <= questionRecord::textLineCount && continuesAlternative(displayLine(app, j)); ++j)
        expected += upperText(trimBlanks(displayLine(app, j))) + " ";
    return trimBlanks(expected);
}

// The expected text must already be in upper case, as expectedAnswerOf returns it; only the typed
// one is converted here. Typed "paris" matches "PARIS", "PARIS." and "PARIS" in double quotes, but
// not a text that has both the full stop and the quotes.
int judgeTypedAnswer(const std::string& typed, const std::string& expected) {
    const std::string t = upperText(typed);
    return t == expected || t + "." == expected || "\"" + t + "\"" == expected ? 0 : 1;
}

// Prints the question up to the first line that begins with ten blanks and keeps that line's
// number in stemEnd, or textLineCount + 1 when there is none. Line j goes to row j + 5, and the
// rows from stemEnd on are blanked so that the last card's answer does not stay visible. Perfect
// match numbers its questions as asked, the flash drills by record.
void showStem(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    const bool match = mode(app) == DrillMode::perfectMatch;
    const long number = match ? study.displayNumber : app.question.currentRecord;
    c.printAt(6, 5, formatUsing("###. ", static_cast<float>(number)) + displayLine(app, 1));
    int j = 2;
    for (; j <= questionRecord::textLineCount; ++j) {
        if (startsWithTenBlanks(displayLine(app, j))) break;
        c.printAt(j + 5, 10, displayLine(app, j));
    }
    study.stemEnd = j;
    for (int row = j + 5; row <= (match ? 14 : 16); ++row) c.printAt(row, 10, std::string(66, ' '));
    if (match) return;
    c.printAt(21, 5, std::string(74, ' '));
    c.printAt(22, 5, std::string(74, ' '));
    if (mode(app) == DrillMode::flashReview)
        c.printAt(22, 5, "Try to answer the question mentally.  What do you think the answer is?");
}

void showAnswerText(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    study.answerShown = true;
    // The search starts at stemEnd so that a line of the stem that happens to begin with the same
    // letter and a full stop is not taken for the answer.
    const int first = answerLineFrom(app, study.stemEnd);
    if (first != 0) {
        int row = study.stemEnd + 6;
        c.printAt(row, 10, displayLine(app, first).substr(3));
        for (int j = first + 1;
             j <= questionRecord::textLineCount && continuesAlternative(displayLine(app, j)); ++j)
            c.printAt(++row, 10, trimBlanks(displayLine(app, j)));
    }
    if (mode(app) == DrillMode::flashReview)
        c.printAt(22, 5, "Where You Correct?                                                     ");
}

void showReference(App& app) {
    Console& c = app.console;
    c.printAt(21, 5, std::string(74, ' '));
    c.printAt(22, 5, std::string(74, ' '));
    c.printAt(22, 5, "Reference: " + displayLine(app, questionRecord::referenceEntry));
    // Printed after the reference, which starts at column 16 and so has 29 columns before this
    // question.
    c.printAt(22, 45, "Does the reference help?      ");
}

void showWholeQuestion(App& app) {
    Console& c = app.console;
    c.printAt(
        6, 5,
        formatUsing("###. ", static_cast<float>(app.question.currentRecord)) + displayLine(app, 1));
    for (int j = 2; j <= questionRecord::textLineCount; ++j)
        c.printAt(j + 5, 10, displayLine(app, j));
    c.printAt(21, 5, std::string(74, ' '));
    c.printAt(22, 5, std::string(74, ' '));
    c.printAt(22, 5, "Reference: " + displayLine(app, questionRecord::referenceEntry));
    c.printAt(22, 50, "Correct Answer: " + displayLine(app, questionRecord::answerEntry));
}

void runFlashDrill(App& app) {
    StudyState& study = app.study;
    selectStudySubject(app);
    openTestDatabase(app.store(), RecordAccess::readOnly);
    if (mode(app) == DrillMode::perfectMatch)
        drawMatchScreen(app);
    else
        drawSubjectScreen(app.console, app.catalogue.subjectName);
    study.workCount = 1;
    study.displayNumber = 1;
    study.askedCount = 0;
    study.wrongCount = 0;
    // Perfect match leaves here because it asks for a number of questions and draws its own random
    // order; a start number and the card panel belong to the flash drills.
    if (mode(app) == DrillMode::perfectMatch) {
        runPerfectMatch(app);
        return;
    }
    app.flags.flashFlow = true;
    askStartNumber(app);
    // Has to come before runFlashOverview, which works out its half pace from secondsPerCard once,
    // ahead of its loop.
    if (mode(app) == DrillMode::flashOverview) askTimeLimit(app);
    drawCardPanel(app);
    study.answerShown = false;
    readQuestion(app.question, app.catalogue.bankCount);
    copyPlain(app);
    if (mode(app) == DrillMode::flashOverview)
        runFlashOverview(app);
    else
        runFlashCardReview(app);
}

}  // namespace sk
