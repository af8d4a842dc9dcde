/*
 * Settles how many questions a run takes and which comes first. The work count is asked before
 * anything else, because both the start number and the random draw are worked out from it. A run
 * in stored order then gets its first record from the start dialogue, while a random one gets a
 * list of distinct record numbers and begins at its first entry. Results are left in app.study and
 * app.question, and backing out is done by throwing GoToMainMenu, so callers get no return value
 * to test.
 */
#include "study/study_setup.h"

#include <algorithm>
#include <cmath>

#include "app/flow_exits.h"
#include "console/cp437.h"
#include "console/number_text.h"
#include "console/screen_kit.h"
#include "history/flow_history.h"
#include "store/progress_throttle.h"

namespace sk {

namespace {

std::string countText(long count) {
    return numberField(static_cast<float>(count));
}

}  // namespace

// Accepts digits only, so "2.5", "-3" or an entry with a blank gives nullopt. An empty entry gives
// 0, and callers must decide what that means. "12" builds up as 1, then 1 * 10 + 2 = 12. A double
// is used so that a very long entry becomes a huge value to compare against a limit instead of
// overflowing an integer.
std::optional<double> digitEntryValue(const std::string& entry) {
    double value = 0;
    for (char ch : entry) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    return value;
}

namespace {

void askWorkCountOffering(App& app, bool offerDue) {
    Console& c = app.console;
    const long bankCount = app.catalogue.bankCount;
    // Cleared on every call, so that a choice made for an earlier run does not carry over.
    app.study.tookDue = false;
    // With the due-first order: how many are due (-1 when not told), and Enter alone takes
    // them.
    const long due = offerDue ? dueInBank(app).value_or(-1) : -1;
    const bool dueTold = due >= 0;
    const auto clearDueLine = [&] {
        if (dueTold) c.printAt(21, 5, std::string(74, ' '));
    };
    while (true) {
        if (dueTold) {
            c.printAt(
                21, 5,
                due > 0 ? "Due today:" + countText(due) + "of them." : "Nothing is due today.");
            if (due > 0) c.printAt(21, 43, "<Enter> alone takes the due ones.");
        }
        c.printAt(22, 5, "You have" + countText(bankCount) + "questions in the Test");
        c.printAt(23, 5, "Bank: " + app.catalogue.subjectName);
        c.printAt(22, 43, "Enter the NUMBER of questions you");
        c.locate(23, 43);
        const std::string entry =
            c.inputLine("want to work with, or 'ALL':", LineForm::singleItem, true);
        c.printAt(23, 43, std::string(37, ' '));
        if (upperText(entry) == "ALL") {
            app.study.workCount = bankCount;
            app.question.currentRecord = 1;
            clearDueLine();
            return;
        }
        // Must come before the digits are read: an empty entry would convert to 0 there and lead
        // to the main menu.
        if (due > 0 && entry.empty()) {
            app.study.workCount = std::min(due, bankCount);
            app.study.tookDue = true;
            app.question.currentRecord = 1;
            clearDueLine();
            c.printAt(22, 3, std::string(75, ' '));
            c.printAt(23, 3, std::string(75, ' '));
            return;
        }
        const std::optional<double> value = digitEntryValue(entry);
        if (!value) {
            wrongKeyTone(c);
            c.printAt(23, 71, std::string(5, ' '));
            continue;
        }
        const double n = *value;
        // Asking for more than the bank holds means all of it: 80 from a bank of 50 gives 50. Past
        // this test the value is below bankCount, so the conversion to long further down cannot
        // overflow.
        if (n >= static_cast<double>(bankCount)) {
            app.study.workCount = bankCount;
            app.question.currentRecord = 1;
            clearDueLine();
            return;
        }
        if (n == 0) throw GoToMainMenu{};
        // currentRecord is left alone here, unlike in the other branches that return; for a
        // partial count askStartNumber or drawRandomOrder sets it.
        app.study.workCount = static_cast<long>(n);
        clearDueLine();
        c.printAt(22, 3, std::string(75, ' '));
        c.printAt(23, 3, std::string(75, ' '));
        return;
    }
}

}  // namespace

void askWorkCount(App& app) {
    askWorkCountOffering(app, false);
}

void askStudyWorkCount(App& app) {
    askWorkCountOffering(app, true);
}

void askStartNumber(App& app) {
    Console& c = app.console;
    const long bankCount = app.catalogue.bankCount;
    const bool flash = app.flags.flashFlow;
    // A run over the whole bank can only start at 1, which askWorkCountOffering has already set.
    // The flash flow is asked all the same.
    if (!flash && app.study.workCount == bankCount) return;
    // The last start that still leaves workCount questions: with 50 in the bank and 20 wanted it
    // is 31, since 31 to 50 are 20 questions.
    const long highest = bankCount - app.study.workCount + 1;
    // An empty bank offers no start at all; the dialogue could never be left.
    if (highest < 1) throw GoToMainMenu{};
    while (true) {
        c.printAt(22, 5,
                  "You're working with" + countText(flash ? bankCount : app.study.workCount) +
                      "question(s).");
        c.printAt(23, 5, "Please pick a number from 1 to" + countText(highest));
        c.printAt(22, 43, "What number would you like to begin");
        c.locate(23, 43);
        const std::string entry = c.inputLine("with? ", LineForm::singleItem, true);
        const std::optional<double> value = digitEntryValue(entry);
        if (!value) {
            // Column 49 is where the typed text begins, after the six characters of the prompt at
            // column 43.
            c.printAt(23, 49, std::string(10, ' '));
            continue;
        }
        const double start = *value;
        // Also catches Enter alone, which reads as 0. Here it only sounds the tone and asks again,
        // whereas a 0 for the work count leaves for the main menu.
        if (start == 0) {
            wrongKeyTone(c);
            continue;
        }
        if (start > static_cast<double>(highest)) {
            wrongKeyTone(c);
            c.printAt(23, 49, std::string(10, ' '));
            continue;
        }
        app.question.currentRecord = static_cast<long>(start);
        return;
    }
}

void drawRandomOrder(App& app) {
    Console& c = app.console;
    StudyState& study = app.study;
    const long bankCount = app.catalogue.bankCount;
    // Nothing can be drawn from an empty bank.
    if (bankCount < 1 || study.workCount < 1) throw GoToMainMenu{};
    // The draw loop relies on this limit: with more wanted than the bank holds, no undrawn number
    // would be left and it would never end.
    const long wanted = std::min(study.workCount, bankCount);

    const std::string searching = "             ....Searching for question:";
    // The count stands as a number does in a print list, a blank before and after it.
    const std::string count = numberField(static_cast<float>(study.workCount));
    if (app.flags.modeNumber == DrillMode::perfectMatch) {
        c.printAt(22, 5,
                  "   Stand by...   Preparing Your Random " + count + " Question Exercise.     ");
    } else {
        c.printAt(21, 5,
                  "   Stand by...    Preparing Your Random " + count + " Question Test...      ");
        c.printAt(22, 5, std::string(74, ' '));
        c.printAt(23, 5,
                  "   This could take a little while... Don't want any repeat questions.     ");
    }
    c.printAt(24, 5, searching + countText(0));
    // When this returns true, the random draw and its setting of orderPosition and currentRecord
    // below are skipped.
    if (orderDueFirst(app)) {
        c.printAt(24, 5, searching + countText(wanted));
        return;
    }

    // One entry past the last drawn one stays 0 for the read-ahead after the last question.
    study.orderList.assign(static_cast<std::size_t>(wanted) + 2, 0);
    // Indexed by record number, 1 to bankCount, while orderList is indexed by position in the run.
    study.drawnFlags.assign(static_cast<std::size_t>(bankCount) + 2, 0);
    c.reseedRandom();
    ProgressThrottle throttle(c);
    const float n = static_cast<float>(bankCount);
    for (long k = 1; k <= wanted; ++k) {
        long r = 0;
        do {
            // Scaling by n + 1 makes bankCount reachable but also yields 0, which is redrawn: in a
            // bank of 10, a fraction of 0.95 gives 10 and 0.05 gives 0. The range tests must stay
            // ahead of the drawnFlags lookup, as they keep its index valid. Repeats are simply
            // drawn again, so the last number of a full draw from 50 takes about 51 tries.
            r = static_cast<long>(std::floor(c.randomFraction() * (n + 1)));
        } while (r <= 0 || r > bankCount || study.drawnFlags[static_cast<std::size_t>(r)]);
        study.orderList[static_cast<std::size_t>(k)] = r;
        study.drawnFlags[static_cast<std::size_t>(r)] = 1;
        c.printAt(3, 68, c.timeText());
        c.printAt(24, 5, searching + countText(k));
        if (throttle.due(k, wanted)) c.present();
    }
    // Positions count from 1; entry 0 of the list is never filled.
    study.orderPosition = 1;
    app.question.currentRecord = study.orderList[1];
}

}  // namespace sk
