#include "history/item_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace sk {

// The figures are those of classical test theory as the public descriptions of quiz item
// statistics give them (for instance the quiz statistics calculations of the Moodle
// documentation, "Quiz report statistics"):
//
//   facility index F = (answers right) / (attempts), at the first try;
//   discrimination index D = the Pearson correlation, over the runs the question was in, of
//     x = the question's score in the run (1 right, 0 wrong) and y = the score of the rest of
//     the run (its other questions right); D = sum((x - mx)(y - my)) /
//     sqrt(sum((x - mx)^2) sum((y - my)^2)). Only runs of at least five questions count, and
//     with fewer than five of them, or with x or y the same in all, D is not given;
//   the share of an alternative = (attempts choosing it) / (attempts).
//
// Flags: F above 0.9 (too easy) or below 0.2 (too hard), D below 0, a wrong alternative nobody
// chose, a wrong alternative chosen more often than the right one (perhaps a wrong key).

namespace {

std::optional<double> correlation(const std::vector<std::pair<double, double>>& xy) {
    if (static_cast<int>(xy.size()) < fewestRunsForDiscrimination) return std::nullopt;
    double mx = 0, my = 0;
    for (const auto& [x, y] : xy) {
        mx += x;
        my += y;
    }
    mx /= static_cast<double>(xy.size());
    my /= static_cast<double>(xy.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& [x, y] : xy) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
        syy += (y - my) * (y - my);
    }
    if (sxx == 0 || syy == 0) return std::nullopt;
    return sxy / std::sqrt(sxx * syy);
}

std::string fixed2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

std::vector<ItemFigures> analyseItems(const std::vector<ItemKey>& bank,
                                      const std::vector<ItemAttempt>& attempts) {
    // Each run's size and score, and each question's attempts, gathered once.
    struct RunTotal {
        int answers = 0;
        int score = 0;
    };
    std::map<std::int64_t, RunTotal> runs;
    std::map<long, std::vector<const ItemAttempt*>> attemptsOf;
    for (const ItemAttempt& a : attempts) {
        attemptsOf[a.record].push_back(&a);
        if (a.run == 0) continue;
        RunTotal& run = runs[a.run];
        run.answers += 1;
        run.score += a.right;
    }

    std::vector<ItemFigures> figures;
    for (const ItemKey& key : bank) {
        const auto found = attemptsOf.find(key.record);
        if (found == attemptsOf.end()) continue;
        ItemFigures f;
        f.record = key.record;
        f.answer = key.answer;
        f.shares.assign(static_cast<std::size_t>(std::max(0, key.alternatives)), 0);
        int right = 0;
        // Per run: x, the question's score there (its first answer in it), and y, the score of
        // the rest of the run.
        std::map<std::int64_t, std::pair<double, double>> inRuns;
        for (const ItemAttempt* a : found->second) {
            f.attempts += 1;
            right += a->right;
            const int k = a->chosen - 'A';
            if (k >= 0 && k < key.alternatives) f.shares[static_cast<std::size_t>(k)] += 1;
            if (a->run == 0) continue;
            const RunTotal& run = runs.at(a->run);
            if (run.answers < shortestRun) continue;
            const double x = a->right ? 1 : 0;
            inRuns.try_emplace(a->run, x, run.score - x);
        }
        f.facility = static_cast<double>(right) / f.attempts;
        for (double& share : f.shares) share /= f.attempts;

        std::vector<std::pair<double, double>> xy;
        xy.reserve(inRuns.size());
        for (const auto& entry : inRuns) xy.push_back(entry.second);
        f.runs = static_cast<int>(xy.size());
        f.discrimination = correlation(xy);

        if (f.facility > 0.9) f.flags.push_back("too easy (facility above 0.9)");
        if (f.facility < 0.2) f.flags.push_back("too hard (facility below 0.2)");
        if (f.discrimination && *f.discrimination < 0)
            f.flags.push_back("negative discrimination " + fixed2(*f.discrimination));
        const int answerIndex = key.answer - 'A';
        const double rightShare = answerIndex >= 0 && answerIndex < key.alternatives
                                      ? f.shares[static_cast<std::size_t>(answerIndex)]
                                      : 0;
        for (int k = 0; k < key.alternatives; ++k) {
            if (k == answerIndex) continue;
            const char letter = static_cast<char>('A' + k);
            const double share = f.shares[static_cast<std::size_t>(k)];
            if (share == 0) f.flags.push_back(std::string("nobody chose ") + letter);
            if (share > rightShare)
                f.flags.push_back(std::string(1, letter) + " chosen more often than the key " +
                                  key.answer + ": a wrong key?");
        }
        figures.push_back(std::move(f));
    }
    std::stable_sort(
        figures.begin(), figures.end(),
        [](const ItemFigures& a, const ItemFigures& b) { return a.flags.size() > b.flags.size(); });
    return figures;
}

}  // namespace sk
