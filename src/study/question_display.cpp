/*
 * Prepares a stored question for the screen, shows it and judges the key pressed. copyForStudy
 * fills displayQuestion from workingQuestion, with the alternatives shuffled where that is
 * allowed, and bankLetters keeps the way back from a shown letter to the stored one.
 * answerQuestion then judges against displayQuestion while it reads the next record into
 * workingQuestion, so the caller must advance currentRecord before it and call copyForStudy again
 * after it. The line tests here also decide for the card drills where an alternative ends.
 */
#include "study/question_display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/cp437.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "history/flow_history.h"
#include "store/question_record.h"
#include "store/test_database.h"

namespace sk {

namespace {

constexpr int lastTextLine = questionRecord::textLineCount;

std::string& displayLine(App& app, int n) {
    return app.study.displayQuestion[static_cast<std::size_t>(n)];
}
const std::string& workingLine(const App& app, int n) {
    return app.question.workingQuestion[static_cast<std::size_t>(n)];
}

// An empty line and one made up of blanks both count as blank.
bool isBlankLine(const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos;
}

// The first two characters of a line, upper-cased.
std::string upperStart(const std::string& line) {
    return upperText(line.substr(0, 2));
}

// The letter of the correct answer, upper-cased; a blank when there is none.
char answerLetter(const App& app) {
    // The blank lies below 'A', so answerQuestion passes such a question over instead of judging
    // it.
    const std::string& line = app.study.displayQuestion[questionRecord::answerEntry];
    return line.empty() ? ' ' : upperLetter(line[0]);
}

void subjectHeader(App& app) {
    Console& c = app.console;
    c.printAt(3, 6, "SUBJECT: " + app.catalogue.subjectName);
    c.printAt(3, 68, c.timeText());
}

void showAnswerPrompt(App& app) {
    Console& c = app.console;
    c.printAt(21, 5, std::string(74, ' '));
    c.printAt(22, 5, "               What do you think the CORRECT answer is?                   ");
    // With four alternatives 64 + 4 is 'D', and the prompt offers A - D.
    c.printAt(23, 5,
              std::string("               (Enter: A - ") +
                  static_cast<char>(64 + app.study.alternativeCount) +
                  ")  or  <Escape> to Exit               ");
    c.printAt(24, 5, std::string(74, ' '));
}

// For a question that will be asked again: it gives the reference but not the answer, which
// showCorrectAnswerPanel does reveal.
void showTryAgainPanel(App& app) {
    Console& c = app.console;
    c.printAt(21, 5, "                             INCORRECT!                                ");
    c.printAt(23, 5, std::string(71, ' '));
    c.printAt(22, 5, "Please Check the Reference!");
    c.tabTo(48);
    c.print("Reference: " + displayLine(app, questionRecord::referenceEntry));
    c.printAt(24, 5, "           Please Try Again...     Press any Key to Continue...        ");
}

void showCorrectAnswerPanel(App& app) {
    Console& c = app.console;
    c.printAt(21, 5, "                             INCORRECT!                               ");
    c.printAt(23, 5, std::string(70, ' '));
    c.printAt(22, 5, "Correct Answer: " + displayLine(app, questionRecord::answerEntry));
    c.tabTo(48);
    c.print("Reference:" + displayLine(app, questionRecord::referenceEntry));
    c.printAt(24, 5, "                     Press any Key to Continue...                     ");
}

}  // namespace

std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // For "  ab " the first character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are
    // taken.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An empty line or one indented by fewer than ten blanks still belongs to the alternative above
// it; a new letter or ten blanks end it.
bool continuesAlternative(const std::string& line) {
    return !isLetteredLine(line) && !startsWithTenBlanks(line);
}

bool startsWithTenBlanks(const std::string& line) {
    return line.size() >= 10 && line.compare(0, 10, std::string(10, ' ')) == 0;
}

// Only the second character is tested, so "1." passes too; findAlternatives looks at the letters
// themselves.
bool isLetteredLine(const std::string& line) {
    return line.size() >= 2 && line[1] == '.';
}

// The last lettered line decides: after "D." the count is 68 - 64 = 4. This also holds for a
// shuffled question, whose letters have been rewritten in rising order.
void countAlternatives(App& app) {
    for (int j = 3; j <= lastTextLine; ++j) {
        const std::string& line = displayLine(app, j);
        if (isLetteredLine(line)) app.study.alternativeCount = upperLetter(line[0]) - 64;
    }
}

void copyPlain(App& app) {
    for (int n = 1; n <= questionRecord::fieldCount; ++n) displayLine(app, n) = workingLine(app, n);
    // Nothing has moved, so each letter stands for itself and a chosen C is recorded as C.
    for (int m = 1; m <= 26; ++m)
        app.study.bankLetters[static_cast<std::size_t>(m)] = static_cast<char>(64 + m);
    countAlternatives(app);
}

AlternativeLines findAlternatives(const WorkingQuestion& q) {
    // The alternatives are the lettered lines after the first blank line.
    int blankLine = 0;
    for (int j = 1; j <= lastTextLine && blankLine == 0; ++j)
        if (isBlankLine(q[static_cast<std::size_t>(j)])) blankLine = j;
    AlternativeLines at;
    int count = 0;
    for (int j = blankLine + 1; j <= lastTextLine; ++j) {
        if (!isLetteredLine(q[static_cast<std::size_t>(j)])) continue;
        if (at.first == 0) at.first = j;
        ++count;
    }
    // Each of the letters A, B ... up to the count must head a line of the block, or there is
    // nothing sound to shuffle.
    at.lineOf.assign(static_cast<std::size_t>(count) + 1, 0);
    // Lines headed A, B and B count as three, but no line is headed C, so the empty result makes
    // copyShuffled fall back to the plain copy. lineOf[m] holds the line of the m-th letter; slot
    // 0 is unused.
    for (int m = 1; m <= count; ++m) {
        const std::string wanted = std::string(1, static_cast<char>(64 + m)) + ".";
        int& line = at.lineOf[static_cast<std::size_t>(m)];
        for (int s = at.first; s <= lastTextLine && line == 0; ++s)
            if (upperStart(q[static_cast<std::size_t>(s)]) == wanted) line = s;
        if (line == 0) return {};
    }
    return at;
}

// order[m] is the old number of the alternative that moves to place m. With an order of 3, 1, 2,
// the old C becomes the new A, and a correct answer "A" becomes "B", because old number 1 now
// stands in place 2.
WorkingQuestion reorderAlternatives(const WorkingQuestion& q, const AlternativeLines& at,
                                    const std::vector<int>& order, bool lowerCaseLetters) {
    // Starting from a full copy keeps the stem, the reference and any line that is not written
    // below.
    WorkingQuestion out = q;
    const auto line = [&q](int n) -> const std::string& { return q[static_cast<std::size_t>(n)]; };
    // The new letter of the correct answer; one that names no alternative is kept as it
    // stands, so the question is never judged against an earlier one.
    const std::string& answer = line(questionRecord::answerEntry);
    for (int m = 1; m < static_cast<int>(order.size()); ++m) {
        if (!answer.empty() &&
            upperLetter(answer[0]) == static_cast<char>(64 + order[static_cast<std::size_t>(m)])) {
            out[questionRecord::answerEntry] = std::string(1, static_cast<char>(64 + m));
            break;
        }
    }
    // t is the next line to write and s the line being read from q. Reading from q and writing to
    // out keeps a moved alternative from overwriting one still to be copied.
    int t = at.first;
    for (int m = 1; m < static_cast<int>(order.size()) && t <= lastTextLine; ++m) {
        int s = at.lineOf[static_cast<std::size_t>(order[static_cast<std::size_t>(m)])];
        const bool lower = lowerCaseLetters || (line(s)[0] >= 'a' && line(s)[0] <= 'z');
        // Only the letter is replaced: place 2 gives 96 + 2 = 'b' or 64 + 2 = 'B', and the full
        // stop and the text follow unchanged.
        out[static_cast<std::size_t>(t++)] =
            static_cast<char>((lower ? 96 : 64) + m) + line(s).substr(1);
        // Continuation lines move along with their alternative; the checks on s and t keep both
        // inside the question's text.
        for (++s; s <= lastTextLine && t <= lastTextLine && continuesAlternative(line(s)); ++s)
            out[static_cast<std::size_t>(t++)] = line(s);
    }
    return out;
}

void copyShuffled(App& app) {
    const WorkingQuestion& working = app.question.workingQuestion;
    const AlternativeLines at = findAlternatives(working);
    const int count = at.count();
    if (count == 0) {
        copyPlain(app);
        return;
    }

    // A random order of 1 .. count, redrawing zeros and repeats.
    Console& c = app.console;
    std::vector<int> order(static_cast<std::size_t>(count) + 1, 0);
    std::vector<char> drawn(static_cast<std::size_t>(count) + 2, 0);
    c.reseedRandom();
    for (int m = 1; m <= count; ++m) {
        int r = 0;
        do {
            // With four alternatives a fraction of 0.5 gives floor(2.5) = 2. A 0 is drawn again
            // instead of being mapped to a number, which would make that number come up more
            // often. The range is tested before drawn is indexed.
            r = static_cast<int>(std::floor(c.randomFraction() * static_cast<float>(count + 1)));
        } while (r <= 0 || r > count || drawn[static_cast<std::size_t>(r)]);
        order[static_cast<std::size_t>(m)] = r;
        drawn[static_cast<std::size_t>(r)] = 1;
    }
    // If old C is shown in place 1, bankLetters[1] is 'C', so a press of A can be recorded under
    // the stored letter. Letters beyond the count stand for themselves.
    for (int m = 1; m <= 26; ++m)
        app.study.bankLetters[static_cast<std::size_t>(m)] =
            static_cast<char>(64 + (m <= count ? order[static_cast<std::size_t>(m)] : m));

    const WorkingQuestion shown = reorderAlternatives(working, at, order, true);
    for (int n = 1; n <= questionRecord::fieldCount; ++n)
        displayLine(app, n) = shown[static_cast<std::size_t>(n)];
    countAlternatives(app);
}

void copyForStudy(App& app) {
    // Kept in its stored form, because answerQuestion reads the next record over workingQuestion
    // before this one is judged.
    app.study.askedQuestion = app.question.workingQuestion;
    if (keepsOrder(workingLine(app, questionRecord::referenceEntry)))
        copyPlain(app);
    else
        copyShuffled(app);
}

void showStudyQuestion(App& app) {
    Console& c = app.console;
    c.printAt(
        6, 5,
        formatUsing("###. ", static_cast<float>(app.study.displayNumber)) + displayLine(app, 1));
    for (int j = 2; j <= lastTextLine; ++j) c.printAt(j + 5, 10, displayLine(app, j));
}

// Returns false once the deadline of a timed test has passed; a standard run has no limit and gets
// true. With 90 seconds left it shows 1.50.
bool showRunningHeader(App& app) {
    Console& c = app.console;
    if (!app.flags.timedTest) {
        subjectHeader(app);
        return true;
    }
    const double now = c.elapsedSeconds();
    c.printAt(3, 60,
              formatUsing("###.## Min. Left", static_cast<float>((app.study.deadline - now) / 60)));
    return now <= app.study.deadline;
}

namespace {

// When the running header next changes: the clock's next second or, in a timed test, the
// moment the minutes left (shown to a hundredth, 0.6 seconds) go down or the time is up.
double nextHeaderChange(App& app) {
    Console& c = app.console;
    if (!app.flags.timedTest) return c.nextSecond();
    const double now = c.elapsedSeconds();
    const double deadline = app.study.deadline;
    const double hundredth = 0.6;
    const double shown = std::round((deadline - now) / hundredth);
    // With 60.2 seconds left, 60.2 / 0.6 rounds to 100, shown as 1.00. That changes when 99.5 *
    // 0.6 = 59.7 seconds are left, half a second from now; the added 0.001 makes the wait end just
    // after the change.
    const double change = deadline - (shown - 0.5) * hundredth + 0.001;
    // Not std::clamp: past the deadline (the clock moved on since it was checked) the upper
    // bound is below the lower one, and the moment is the deadline's, now gone.
    return std::min(std::max(change, now + 0.001), std::min(now + hundredth, deadline + 0.001));
}

}  // namespace

// Returns true when the question is finished and the run may go on, false when Escape or the end
// of the time stops the run. A wrong answer in learn goes round the outer loop again until the
// right key is pressed.
bool answerQuestion(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    const double shownAt = c.elapsedSeconds();
    // The caller has already set currentRecord to the next question. From here on workingQuestion
    // no longer holds the one on screen, so the judging uses displayQuestion and askedQuestion.
    readQuestion(app.question, app.catalogue.bankCount);
    while (true) {
        showAnswerPrompt(app);
        const char highest = static_cast<char>(64 + study.alternativeCount);
        std::string key;
        while (true) {
            if (!showRunningHeader(app)) return false;
            key = upperKey(c.waitForKey(nextHeaderChange(app)));
            // displayNumber is already one ahead, so with question 6 of 10 on screen this is 10 -
            // 6 = 4 questions still to come, enough to set the flag in the last 30 seconds.
            // finalScore then waits for one extra key.
            if (app.flags.timedTest && study.deadline - c.elapsedSeconds() < 30 &&
                study.workCount - (study.displayNumber - 1) > 3)
                study.hurryFlag = true;
            if (key == keys::esc) return false;
            if (key.empty()) continue;
            if (key.size() == 1 && key[0] >= 'A' && key[0] <= highest) break;
            wrongKeyTone(c);
        }
        // A question whose answer letter names none of the offered alternatives cannot be
        // judged: it is passed over without counting.
        const char answer = answerLetter(app);
        if (answer < 'A' || answer > highest) {
            study.passedOver += 1;
            return true;
        }
        // Each try counts: a learn question answered right on the third try adds 3 here and 2 to
        // wrongCount.
        study.askedCount += 1;
        // The first judgement of the question is its review; learn's later tries are kept
        // with it.
        const std::string chosen(1, study.bankLetters[static_cast<std::size_t>(key[0] - 64)]);
        if (study.tries <= 1)
            noteJudgedAnswer(app, study.askedQuestion, key[0] == answer,
                             c.elapsedSeconds() - shownAt, chosen);
        else
            noteLaterTry(app, chosen, study.tries);
        if (key[0] == answer) return true;
        c.tone(1000, 3);
        // Learn starts a question at 1 and gets 2 here, which leads to another try; the practice
        // test starts at 0 and gets 1, which leads to the correct answer.
        study.tries += 1;
        study.wrongCount += 1;
        c.tone(700, 6);
        if (study.tries > 1) {
            showTryAgainPanel(app);
            while (true) {
                subjectHeader(app);
                if (!c.waitForKey(c.nextSecond()).empty()) break;
            }
            continue;
        }
        showCorrectAnswerPanel(app);
        while (true) {
            // A timed test keeps running while the correct answer is on show, so the time can end
            // the run here too.
            if (!showRunningHeader(app)) return false;
            if (!c.waitForKey(nextHeaderChange(app)).empty()) return true;
        }
    }
}

}  // namespace sk
