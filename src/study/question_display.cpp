#include "study/question_display.h"

#include <cmath>
#include <vector>

#include "console/cp437.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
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

bool isBlankLine(const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos;
}

// The first two characters of a line, upper-cased.
std::string upperStart(const std::string& line) {
    return upperText(line.substr(0, 2));
}

// The letter of the correct answer, upper-cased; a blank when there is none.
char answerLetter(const App& app) {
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
    c.printAt(23, 5,
              std::string("               (Enter: A - ") +
                  static_cast<char>(64 + app.study.alternativeCount) +
                  ")  or  <Escape> to Exit               ");
    c.printAt(24, 5, std::string(74, ' '));
}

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
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool continuesAlternative(const std::string& line) {
    return !isLetteredLine(line) && !startsWithTenBlanks(line);
}

bool startsWithTenBlanks(const std::string& line) {
    return line.size() >= 10 && line.compare(0, 10, std::string(10, ' ')) == 0;
}

bool isLetteredLine(const std::string& line) {
    return line.size() >= 2 && line[1] == '.';
}

void countAlternatives(App& app) {
    for (int j = 3; j <= lastTextLine; ++j) {
        const std::string& line = displayLine(app, j);
        if (isLetteredLine(line)) app.study.alternativeCount = upperLetter(line[0]) - 64;
    }
}

void copyPlain(App& app) {
    for (int n = 1; n <= questionRecord::fieldCount; ++n) displayLine(app, n) = workingLine(app, n);
    countAlternatives(app);
}

void copyShuffled(App& app) {
    // The alternatives are the lettered lines after the first blank line.
    int blankLine = 0;
    for (int j = 1; j <= lastTextLine && blankLine == 0; ++j)
        if (isBlankLine(workingLine(app, j))) blankLine = j;
    int first = 0, count = 0;
    for (int j = blankLine + 1; j <= lastTextLine; ++j) {
        if (!isLetteredLine(workingLine(app, j))) continue;
        if (first == 0) first = j;
        ++count;
    }
    // Each of the letters A, B ... up to the count must head a line of the block, or there is
    // nothing sound to shuffle.
    std::vector<int> lineOf(static_cast<std::size_t>(count) + 1, 0);
    for (int m = 1; m <= count; ++m) {
        const std::string wanted = std::string(1, static_cast<char>(64 + m)) + ".";
        for (int s = first; s <= lastTextLine && lineOf[static_cast<std::size_t>(m)] == 0; ++s)
            if (upperStart(workingLine(app, s)) == wanted) lineOf[static_cast<std::size_t>(m)] = s;
        if (lineOf[static_cast<std::size_t>(m)] == 0) count = 0;
    }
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
            r = static_cast<int>(std::floor(c.randomFraction() * static_cast<float>(count + 1)));
        } while (r <= 0 || r > count || drawn[static_cast<std::size_t>(r)]);
        order[static_cast<std::size_t>(m)] = r;
        drawn[static_cast<std::size_t>(r)] = 1;
    }

    for (int j = 1; j < first; ++j) displayLine(app, j) = workingLine(app, j);
    // The new letter of the correct answer; one that names no alternative is kept as it
    // stands, so the question is never judged against an earlier one.
    const std::string& answer = workingLine(app, questionRecord::answerEntry);
    displayLine(app, questionRecord::answerEntry) = answer;
    for (int m = 1; m <= count; ++m) {
        if (!answer.empty() &&
            upperLetter(answer[0]) == static_cast<char>(64 + order[static_cast<std::size_t>(m)])) {
            displayLine(app, questionRecord::answerEntry) =
                std::string(1, static_cast<char>(64 + m));
            break;
        }
    }
    int t = first;
    for (int m = 1; m <= count && t <= lastTextLine; ++m) {
        int s = lineOf[static_cast<std::size_t>(order[static_cast<std::size_t>(m)])];
        displayLine(app, t++) = static_cast<char>(96 + m) + workingLine(app, s).substr(1);
        for (++s;
             s <= lastTextLine && t <= lastTextLine && continuesAlternative(workingLine(app, s));
             ++s)
            displayLine(app, t++) = workingLine(app, s);
    }
    for (; t <= lastTextLine; ++t) displayLine(app, t) = workingLine(app, t);
    displayLine(app, questionRecord::referenceEntry) =
        workingLine(app, questionRecord::referenceEntry);
    countAlternatives(app);
}

void copyForStudy(App& app) {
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

bool answerQuestion(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    readQuestion(app);
    while (true) {
        showAnswerPrompt(app);
        const char highest = static_cast<char>(64 + study.alternativeCount);
        std::string key;
        while (true) {
            if (!showRunningHeader(app)) return false;
            key = upperKey(c.readKey());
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
        study.askedCount += 1;
        if (key[0] == answer) return true;
        c.tone(1000, 3);
        study.tries += 1;
        study.wrongCount += 1;
        c.tone(700, 6);
        if (study.tries > 1) {
            showTryAgainPanel(app);
            while (true) {
                subjectHeader(app);
                if (!c.readKey().empty()) break;
            }
            continue;
        }
        showCorrectAnswerPanel(app);
        while (true) {
            if (!showRunningHeader(app)) return false;
            if (!c.readKey().empty()) return true;
        }
    }
}

}  // namespace sk
