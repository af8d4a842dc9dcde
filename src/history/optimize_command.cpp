/*
 * Carries out the optimize command, from the request to the exit status. optimize() checks the
 * data folder, finds whose answers are to be fitted, opens the review store, and then either
 * removes the stored weights or hands over to fitAndStore(), which fits, reports and stores. A
 * step that cannot go on returns a Refusal, which optimizeCommand() turns into a message on err
 * and a status; too little history is an ordinary result, told on out. The report goes to out and
 * the progress bar to err, so a redirected report holds no bar.
 */
#include "history/optimize_command.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "console/console.h"
#include "console/cp437.h"
#include "files/data_directory.h"
#include "files/errors.h"
#include "history/fsrs_optimizer.h"
#include "history/history_commands.h"
#include "history/review_history.h"
#include "history/review_store.h"
#include "store/catalogue.h"

namespace sk {

namespace {

// Only blanks are cut, not tabs, and a text of nothing but blanks gives an empty one. For "  AB "
// the first letter is at 2 and the last at 3, so two characters are taken from 2.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "1 question", "2 questions"
std::string counted(std::size_t n, const std::string& what) {
    // Only exactly one is singular, so zero reads "0 questions".
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// snprintf cuts a text too long for the buffer instead of running past it.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A bar of 30 cells and the share done, redrawn in place whenever the share moves a percent.
class ProgressBar {
public:
    explicit ProgressBar(std::ostream& out) : out_(out) {}
    void show(long done, long total) {
        // Multiplying before the integer division keeps the percent: 1 of 3 gives 100 / 3 = 33,
        // where 1 / 3 would give 0. A total of zero counts as finished, which avoids dividing by
        // it.
        const int percent = total > 0 ? static_cast<int>(100 * done / total) : 100;
        if (percent == shown_) return;
        shown_ = percent;
        // Rounded down, so the bar is full only at 100: 99 percent gives 2970 / 100 = 29 cells.
        const int cells = percent * 30 / 100;
        out_ << "\rFitting [" << std::string(cells, '#') << std::string(30 - cells, '.') << "] "
             << percent << "%" << std::flush;
    }
    void clear() {
        // The longest line drawn is 45 characters, so 50 blanks wipe it. When nothing was drawn,
        // nothing is written to err either.
        if (shown_ >= 0) out_ << '\r' << std::string(50, ' ') << '\r' << std::flush;
    }

private:
    std::ostream& out_;
    // No percent drawn yet; being below zero, it lets the first call draw even at 0 percent.
    int shown_ = -1;
};

// Keeps the order of questions and reviews but drops the question ids: the fit needs only the day
// and the rating of each review.
std::vector<fsrs::DayReviews> modelSequences(const std::vector<ReviewSequence>& stored) {
    std::vector<fsrs::DayReviews> out;
    out.reserve(stored.size());
    for (const ReviewSequence& s : stored) {
        fsrs::DayReviews& reviews = out.emplace_back();
        reviews.reserve(s.reviews.size());
        for (const ReviewPoint& p : s.reviews) reviews.push_back({p.localDay, p.rating});
    }
    return out;
}

// The binned error is a share and is printed as a percentage, 0.0512 as 5.12%. The caller pads the
// name so that the columns line up with the head.
void writeMetricsRow(std::ostream& out, const char* name, const fsrs::Metrics& m) {
    out << "  " << name << fixed(m.logLoss, 4) << "     " << fixed(100 * m.rmseBins, 2) << "%\n";
}

// The data folder as a host folder.
std::optional<Refusal> optimizedFolder(App& app, std::filesystem::path& folder) {
    try {
        folder = app.files.directory().resolveFolder(app.shell.dataPath);
        // Thrown here to be caught just below, so a path that resolves to something other than a
        // folder gets the same refusal as one that does not resolve.
        if (!std::filesystem::is_directory(folder)) throw DeviceError(errc::pathNotFound);
    } catch (const DeviceError&) {
        return Refusal{exitStatus::refused,
                       "scholarkeep: " + cp437ToUtf8(app.shell.dataPath) + ": no such directory\n"};
    }
    return std::nullopt;
}

// The name of the subject whose answers are fitted, as they are recorded; none for every
// subject.
std::optional<Refusal> subjectToFit(App& app, const OptimizeRequest& request,
                                    std::optional<std::string>& subject) {
    if (!request.letter) return std::nullopt;
    const char letter = upperLetter(*request.letter);
    int firstFree = 1;
    // When the catalogue cannot be read, firstFree stays 1 and the range check below refuses
    // whatever letter was asked for.
    try {
        readCatalogue(app.store());
        firstFree = findFirstFreeSlot(app.catalogue);
    } catch (const DeviceError&) {
    }
    app.closeAllFiles();
    // Subjects are numbered from 1: 'C' gives slot 3, which is accepted only when the first free
    // slot is 4 or higher.
    const int slot = letter - 'A' + 1;
    if (slot < 1 || slot >= firstFree)
        return Refusal{exitStatus::refused, std::string("scholarkeep: there is no subject ") +
                                                letter + " in " + cp437ToUtf8(app.shell.dataPath) +
                                                "\n"};
    // The name is passed on untrimmed, since it is the key to the recorded answers; blanks are cut
    // only where it is printed.
    subject = app.catalogue.subjectNames[static_cast<std::size_t>(slot)];
    return std::nullopt;
}

void writeTooLittleHistory(const fsrs::FitResult& fit, std::size_t reviews, std::size_t questions,
                           const std::string& whose, std::ostream& out) {
    out << "Too little history to fit for " << whose << ": " << counted(reviews, "review") << " of "
        << counted(questions, "question") << ", " << fit.items
        << " of them to predict (reviews on a later day than the one before), " << fit.usable
        << " of those usable (a question's reviews are set aside when its first interval "
           "is rare among those after the same first rating); at least "
        << fsrs::fewestItemsToFit << " usable ones are needed. The weights stay as they are.\n";
}

void writeFit(const fsrs::FitResult& fit, const std::vector<fsrs::DayReviews>& history,
              std::size_t reviews, const std::string& whose, std::ostream& out) {
    out << "Fitted to " << counted(reviews, "review") << " of "
        << counted(history.size(), "question") << " of " << whose << ", " << fit.items
        << " of them to predict";
    if (fit.outcome == fsrs::FitOutcome::initialOnly) {
        out << " (fewer than " << fsrs::fewestItemsToTrain
            << ": only the initial stabilities are fitted)";
    }
    out << ".\n\n";
    out << "  weights    log-loss   RMSE (bins)\n";
    // Both rows are computed over the same history, so their figures can be set side by side.
    writeMetricsRow(out, "defaults   ", fsrs::evaluate(fsrs::defaultWeights, history));
    writeMetricsRow(out, "fitted     ", fsrs::evaluate(fit.weights, history));
    out << "\n  fitted weights:";
    for (std::size_t i = 0; i < fsrs::weightCount; ++i) {
        // Seven weights a line: the break comes before entries 0, 7, 14 and so on.
        out << (i % 7 == 0 ? "\n   " : "") << ' ' << fixed(fit.weights[i], 4);
    }
    out << "\n\n";
}

// The weights fitted to the subject's history (or every subject's), reported, and stored
// unless it is a dry run; false when there was too little history to fit.
bool fitAndStore(ReviewStore& store, const OptimizeRequest& request,
                 const std::optional<std::string>& subject, std::ostream& out, std::ostream& err) {
    const auto history = modelSequences(store.reviewSequences(subject));
    std::size_t reviews = 0;
    for (const auto& s : history) reviews += s.size();
    // A subject is set only when a letter was given, so the letter can be dereferenced in this
    // branch.
    const std::string whose = subject ? "subject " + std::string(1, upperLetter(*request.letter)) +
                                            " (" + trimmed(cp437ToUtf8(*subject)) + ")"
                                      : std::string("every subject");

    ProgressBar bar(err);
    fsrs::FitProgress progress;
    // Without a bar the function stays empty. The lambda refers to bar, which must therefore
    // outlive the fit.
    if (request.progressBar) progress = [&bar](long done, long total) { bar.show(done, total); };
    const fsrs::FitResult fit = fsrs::fitWeights(history, {}, progress);
    // Wiped before the report starts, as err and out often share one terminal line.
    bar.clear();

    // Returning here leaves the stored weights untouched.
    if (fit.outcome == fsrs::FitOutcome::tooLittleHistory) {
        writeTooLittleHistory(fit, reviews, history.size(), whose, out);
        return false;
    }
    writeFit(fit, history, reviews, whose, out);
    if (request.dryRun) {
        out << "Nothing is stored (--dry-run).\n";
    } else {
        // Without a subject the weights are stored for every subject, matching the history they
        // were fitted to.
        store.storeFittedWeights(fit.weights, utcText(request.nowMs), subject);
        out << "Stored: the scheduler uses these weights for " << whose << " from now on.\n";
    }
    return true;
}

std::optional<Refusal> optimize(App& app, const OptimizeRequest& request, std::ostream& out,
                                std::ostream& err) {
    std::filesystem::path folder;
    if (auto refusal = optimizedFolder(app, folder)) return refusal;
    std::optional<std::string> subject;
    if (auto refusal = subjectToFit(app, request, subject)) return refusal;

    ReviewStore store(folder / reviewsFileName);
    std::error_code ec;
    // Asked before opening, so a folder without a history is answered without touching a database.
    // symlink_status does not follow links, so even a dangling link counts as present and goes on
    // to open().
    if (!std::filesystem::exists(std::filesystem::symlink_status(store.file(), ec))) {
        out << (request.reset ? "No weights were ever fitted here; the defaults are in use.\n"
                              : "No answer has been recorded here yet: too little history to "
                                "fit. The default weights stay in use.\n");
        return std::nullopt;
    }
    try {
        store.open(request.dryRun);
        if (request.reset) {
            store.resetWeights();
            out << "Every set of fitted weights is removed: the defaults are in use again.\n";
            return std::nullopt;
        }
        // The reason is already on out, and the command still ends with the ok status.
        if (!fitAndStore(store, request, subject, out, err)) return std::nullopt;
    } catch (const StoreError& error) {
        return Refusal{exitStatus::refused, "scholarkeep: " + cp437ToUtf8(app.shell.dataPath) +
                                                reviewsFileName + ": " + storeRefusal(error) +
                                                "\n"};
    }
    out.flush();
    // The stream is tested only after the flush, because buffered text may fail to reach a full
    // disk just then.
    return out ? std::nullopt : std::optional<Refusal>(Refusal{});
}

}  // namespace

ExitStatus optimizeCommand(App& app, const OptimizeRequest& request, std::ostream& out,
                           std::ostream& err) {
    const std::optional<Refusal> refusal = optimize(app, request, out, err);
    if (!refusal) return exitStatus::ok;
    err << refusal->message;
    return refusal->status;
}

}  // namespace sk
