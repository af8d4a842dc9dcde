// Fitting the memory model to synthetic learners, against the reference optimiser.
//
//   fsrs_fit_bench learners FILE     write the 20 learners' training reviews for the reference
//   fsrs_fit_bench table FILE        fit ours, judge defaults, ours, the reference's weights
//                                    (read from FILE, one line "ID,W0,...,W20" a learner) and the
//                                    true ones on the last 20% of each question's reviews
//   fsrs_fit_bench time REVIEWS      the time and peak memory of one fit of about REVIEWS reviews
//   fsrs_fit_bench command REVIEWS FOLDER
//                                    the same reviews put in FOLDER/REVIEWS.DB, and the time and
//                                    peak memory of `scholarkeep optimize --dry-run` over them
//                                    (optimizeCommand, what the subcommand calls)
//   fsrs_fit_bench shape QUESTIONS PER FOLDER
//                                    QUESTIONS questions of PER reviews each put in
//                                    FOLDER/REVIEWS.DB, and in FOLDER/reviews.txt in the form of
//                                    `learners` for the reference
//   fsrs_fit_bench dry-run FOLDER    the wall and processor time of `scholarkeep optimize
//                                    --dry-run` over FOLDER, and the process's peak memory
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "app/app.h"
#include "console/scripted_backend.h"
#include "history/fsrs_optimizer.h"
#include "history/optimize_command.h"
#include "history/review_store.h"
#include "history/synthetic_learner.h"

namespace {

using namespace sk;
using namespace sk::fsrs;

constexpr int learnerCount = 20;
// Learners 1 to 20 get seeds 1001 to 1020. writeLearners and table both go through here, so the
// weights in a reference file belong to the same learners table rebuilds. Changing the formula
// makes an existing reference file useless.
std::uint64_t seedOf(int learner) {
    return 1000 + learner;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int writeLearners(const char* path) {
    std::ofstream out(path);
    for (int id = 1; id <= learnerCount; ++id) {
        const auto learner = test::makeSyntheticLearner(seedOf(id));
        // The reviews kept for judging are left out, so the reference optimiser fits on the same
        // part that table gives to fitWeights.
        const auto training = test::trainingPart(learner);
        // one line a learner: its id, then each question's reviews as DAY:RATING separated by
        // spaces, the questions separated by semicolons
        out << id << ',';
        for (std::size_t q = 0; q < training.size(); ++q) {
            if (q) out << ';';
            for (std::size_t k = 0; k < training[q].size(); ++k) {
                const DayReview& r = training[q][k];
                // Two questions of learner 3 could read "3,0:3 4:2;1:4", days 0 and 4 for the
                // first and day 1 for the second.
                out << (k ? " " : "") << r.day << ':' << static_cast<int>(r.rating);
            }
        }
        out << '\n';
    }
    return out ? 0 : 1;
}

// A file that cannot be opened gives an empty map, which table accepts. Text that is not a number,
// such as a heading line, makes stoi or stod throw, and nothing here catches it. When an id comes
// twice the later line wins.
std::map<int, Weights> readReference(const char* path) {
    std::map<int, Weights> weights;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');
        const int id = std::stoi(field);
        Weights w{};
        for (auto& x : w) {
            std::getline(fields, field, ',');
            x = std::stod(field);
        }
        weights[id] = w;
    }
    return weights;
}

// Rebuilds each learner from its seed, fits it, and scores four sets of weights on the same
// held-back reviews. The reference mean is taken over all 20 learners, so it needs a line for each
// of them in the file.
int table(const char* referencePath) {
    const auto reference = readReference(referencePath);
    struct Sum {
        double logLoss = 0, rmse = 0;
    };
    Sum defaults, ours, theirs, truth;
    int beatDefaults = 0;
    double fitSeconds = 0;
    std::size_t reviews = 0;
    std::printf("| learner | reviews | judged | defaults | ours | reference | true |\n");
    std::printf("|---:|---:|---:|---|---|---|---|\n");
    const auto cell = [](const Metrics& m) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f / %.4f", m.logLoss, m.rmseBins);
        return std::string(text);
    };
    for (int id = 1; id <= learnerCount; ++id) {
        const auto learner = test::makeSyntheticLearner(seedOf(id));
        // The clock takes in splitting off the training part and the fit, but not the making of
        // the learner or the judging below.
        const auto start = std::chrono::steady_clock::now();
        const FitResult fit = fitWeights(test::trainingPart(learner));
        fitSeconds += secondsSince(start);
        reviews += learner.reviews;
        const auto judge = [&](const Weights& w) {
            // The whole history goes in, with firstJudged marking where judging starts in each
            // question, so the four sets of weights are compared over the same reviews.
            return evaluate(w, learner.history, &learner.firstJudged);
        };
        const Metrics d = judge(defaultWeights), o = judge(fit.weights),
                      t = judge(learner.trueWeights);
        const auto found = reference.find(id);
        const Metrics r = found != reference.end() ? judge(found->second) : Metrics{};
        std::printf("| %d | %zu | %zu | %s | %s | %s | %s |\n", id, learner.reviews, d.items,
                    cell(d).c_str(), cell(o).c_str(), cell(r).c_str(), cell(t).c_str());
        if (o.logLoss < d.logLoss) ++beatDefaults;
        // Each learner adds a twentieth of its figures, so the sums are already means at the end:
        // 0.40 from every learner adds 0.02 twenty times. The pairs hold pointers to the sums
        // because the loop variables are copies.
        for (auto [sum, m] : {std::pair{&defaults, d}, {&ours, o}, {&theirs, r}, {&truth, t}}) {
            sum->logLoss += m.logLoss / learnerCount;
            sum->rmse += m.rmseBins / learnerCount;
        }
    }
    std::printf("| mean | %zu | | %.4f / %.4f | %.4f / %.4f | %.4f / %.4f | %.4f / %.4f |\n",
                reviews / learnerCount, defaults.logLoss, defaults.rmse, ours.logLoss, ours.rmse,
                theirs.logLoss, theirs.rmse, truth.logLoss, truth.rmse);
    std::printf("\nlog-loss / RMSE (bins) on the last 20%% of each question's reviews\n");
    std::printf("ours below the defaults' log-loss: %d of %d learners\n", beatDefaults,
                learnerCount);
    if (!reference.empty()) {
        // A log-loss of 0.303 against 0.300 prints as +1.00%; a negative figure means ours is the
        // lower, and so the better.
        std::printf("our mean log-loss against the reference's: %+.2f%%\n",
                    100 * (ours.logLoss / theirs.logLoss - 1));
    }
    std::printf("our mean log-loss against the true weights': %+.2f%%\n",
                100 * (ours.logLoss / truth.logLoss - 1));
    std::printf("our fits: %.2f s in all, %.3f s a learner\n", fitSeconds,
                fitSeconds / learnerCount);
    return 0;
}

// A learner drilling about REVIEWS / 365 questions a day (with the same-day repeats).
test::SyntheticLearner learnerOfAbout(long reviews) {
    const int perDay = static_cast<int>(std::max(1L, reviews * 100 / 103 / 365));
    test::LearnerShape shape;
    shape.judged = false;
    shape.questions = std::max(50, perDay * 25);
    shape.fewestPerDay = perDay / 2;
    shape.mostPerDay = perDay + perDay / 2;
    return test::makeSyntheticLearner(42, shape);
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The history put in FOLDER/REVIEWS.DB, all in one transaction, in the store's own table.
void writeReviewsFile(const std::vector<DayReviews>& history, const std::filesystem::path& folder) {
    const auto file = folder / reviewsFileName;
    std::filesystem::remove(file);
    {
        ReviewStore store(file);
        store.open();
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO reviews(question, subject, mode, reviewed_at, local_day, "
                       "rating, seconds) VALUES(?, 'Biology', 'learn', ?, ?, ?, 3)",
                       -1, &insert, nullptr);
    const int firstDay = 20000;
    std::int64_t n = 0;
    for (std::size_t q = 0; q < history.size(); ++q) {
        for (const DayReview& r : history[q]) {
            sqlite3_bind_int64(insert, 1, static_cast<std::int64_t>(q) + 1);
            sqlite3_bind_int64(insert, 2, (firstDay + r.day) * 86400000LL + ++n);
            sqlite3_bind_int(insert, 3, firstDay + r.day);
            sqlite3_bind_int(insert, 4, static_cast<int>(r.rating));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct CommandRun {
    int status = 0;
    double seconds = 0, processorSeconds = 0;
};

// `scholarkeep optimize --dry-run` over the REVIEWS.DB of FOLDER.
CommandRun runDryRun(const std::filesystem::path& folder) {
    Settings settings;
    settings.drives['C'] = folder;
    DataDirectory directory(settings.drives, settings.dataHome);
    FileRegistry files(directory);
    Printer printer(settings.printer);
    ScriptedBackend backend;
    Console console(backend);
    App app(console, files, printer, settings);
    app.shell.dataPath = "C:\\";
    OptimizeRequest request;
    request.dryRun = true;
    std::ostringstream out, err;
    CommandRun run;
    const double processorBefore = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    run.status = optimizeCommand(app, request, out, err);
    run.seconds = secondsSince(start);
    run.processorSeconds = processorSeconds() - processorBefore;
    if (run.status != 0) std::fprintf(stderr, "%s", err.str().c_str());
    return run;
}

int timeOptimizeCommand(long reviews, const std::filesystem::path& folder) {
    const auto learner = learnerOfAbout(reviews);
    writeReviewsFile(learner.history, folder);
    const double before = peakMegabytes();
    const CommandRun run = runDryRun(folder);
    std::printf(
        "scholarkeep optimize --dry-run over %zu reviews of %zu questions: %.2f s, peak "
        "memory %.1f MB (%.1f MB before it)\n",
        learner.reviews, learner.history.size(), run.seconds, peakMegabytes(), before);
    return run.status;
}

// QUESTIONS questions of PER reviews each, as a learner of weights of its own around the
// defaults answers them: the first rating drawn, each later review a day or two after the day
// the default weights set (at most a year on), recalled with the probability the learner's
// weights give then (Good mostly, sometimes Hard or Easy), and a lapse met again the same day.
std::vector<DayReviews> questionsOf(int questions, int per, std::uint64_t seed) {
    test::SeededRandom random(seed);
    const Weights truth = test::weightsAroundDefaults(random);
    std::vector<DayReviews> history(static_cast<std::size_t>(questions));
    for (auto& reviews : history) {
        std::optional<MemoryState> known, scheduled;
        int day = random.between(0, 365), last = day;
        const double first = random.uniform();
        Rating rating = first < 0.2    ? Rating::again
                        : first < 0.3  ? Rating::hard
                        : first < 0.85 ? Rating::good
                                       : Rating::easy;
        for (int k = 0; k < per; ++k) {
            if (k > 0) {
                const double elapsed = day - last;
                const bool recalled =
                    random.uniform() <
                    (elapsed == 0 ? 0.9 : retrievability(truth.data(), elapsed, known->stability));
                const double kind = random.uniform();
                rating = !recalled    ? Rating::again
                         : kind < 0.1 ? Rating::hard
                         : kind < 0.9 ? Rating::good
                                      : Rating::easy;
            }
            reviews.push_back({day, rating});
            const double elapsed = k == 0 ? 0 : day - last;
            const int interval =
                scheduledDays(defaultWeights, scheduled, elapsed, rating, 0.9, 365);
            known = nextState(truth, known, elapsed, rating);
            scheduled = nextState(defaultWeights, scheduled, elapsed, rating);
            last = day;
            if (rating != Rating::again || k == 0) day += interval + random.between(0, 2);
        }
    }
    return history;
}

int writeShape(int questions, int per, const std::filesystem::path& folder) {
    const auto history = questionsOf(questions, per, 4242);
    writeReviewsFile(history, folder);
    std::ofstream out(folder / "reviews.txt");
    out << 1 << ',';
    for (std::size_t q = 0; q < history.size(); ++q) {
        if (q) out << ';';
        for (std::size_t k = 0; k < history[q].size(); ++k) {
            out << (k ? " " : "") << history[q][k].day << ':'
                << static_cast<int>(history[q][k].rating);
        }
    }
    out << '\n';
    return out ? 0 : 1;
}

// One line: the wall and processor seconds of the command, and the process's peak memory.
int timeDryRun(const std::filesystem::path& folder) {
    const CommandRun run = runDryRun(folder);
    std::printf("%.2f %.2f %.1f\n", run.seconds, run.processorSeconds, peakMegabytes());
    return run.status;
}

int timeOneFit(long reviews) {
    const auto learner = learnerOfAbout(reviews);
    const auto start = std::chrono::steady_clock::now();
    const FitResult fit = fitWeights(learner.history);
    const double seconds = secondsSince(start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("fit of %zu reviews (%zu items) of %zu questions: %.2f s, peak memory %.1f MB\n",
                learner.reviews, fit.items, learner.history.size(), seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return fit.outcome == FitOutcome::fitted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "learners" && argc == 3) return writeLearners(argv[2]);
    if (what == "table" && argc == 3) return table(argv[2]);
    if (what == "time" && argc == 3) return timeOneFit(std::atol(argv[2]));
    if (what == "command" && argc == 4) return timeOptimizeCommand(std::atol(argv[2]), argv[3]);
    if (what == "shape" && argc == 5)
        return writeShape(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (what == "dry-run" && argc == 3) return timeDryRun(argv[2]);
    std::fprintf(stderr,
                 "usage: fsrs_fit_bench learners FILE | table FILE | time REVIEWS | command "
                 "REVIEWS FOLDER | shape QUESTIONS PER FOLDER | dry-run FOLDER\n");
    return 2;
}
