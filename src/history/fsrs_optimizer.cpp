#include "history/fsrs_optimizer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <numbers>
#include <set>

#include "history/dual_number.h"

namespace sk::fsrs {

const std::array<std::array<double, 2>, weightCount> fittingBounds = [] {
    auto bounds = weightBounds;
    for (std::size_t i = 0; i < 4; ++i) bounds[i][0] = smallestInitialStability;
    return bounds;
}();

namespace detail {

namespace {

using Slope = Dual<weightCount>;

Weights withinFittingBounds(Weights w) {
    for (std::size_t i = 0; i < weightCount; ++i) {
        w[i] = std::clamp(w[i], fittingBounds[i][0], fittingBounds[i][1]);
    }
    return w;
}

// How far each weight typically lies from its default among learners: the pull towards the
// starting weights is measured in these.
constexpr Weights typicalSpread = {6.43, 9.66, 17.58, 27.85, 0.57, 0.28, 0.6,
                                   0.12, 0.39, 0.18,  0.33,  0.3,  0.09, 0.16,
                                   0.57, 0.25, 1.03,  0.31,  0.32, 0.14, 0.27};

// Predictions are kept this far from certainty so that no loss is infinite.
constexpr double surest = 1e-7;

bool recalled(Rating rating) {
    return rating != Rating::again;
}

// The reviews of an item that came on a later day than the review before.
std::size_t laterDayReviews(const std::vector<Step>& reviews) {
    return std::count_if(reviews.begin(), reviews.end(),
                         [](const Step& s) { return s.elapsedDays > 0; });
}

const Step& firstLaterDayReview(const std::vector<Step>& reviews) {
    return *std::find_if(reviews.begin(), reviews.end(),
                         [](const Step& s) { return s.elapsedDays > 0; });
}

// The probability of recall the weights give the last review of an item.
template <class T>
T predictedRecall(const T* w, const std::vector<Step>& reviews) {
    std::optional<BasicMemoryState<T>> state;
    for (std::size_t i = 0; i + 1 < reviews.size(); ++i) {
        state = nextState(w, state, reviews[i].elapsedDays, reviews[i].rating);
    }
    return retrievability(w, reviews.back().elapsedDays, state->stability);
}

double crossEntropy(double p, bool label) {
    p = std::clamp(p, surest, 1 - surest);
    return -(label ? std::log(p) : std::log(1 - p));
}

// The items of the first ratings whose recall at the first later-day review tells the initial
// stabilities, and which first-rating and days pairs are too rare or too late to trust; items
// whose first later-day review falls in such a pair are left out of the training too.
struct Screened {
    std::vector<Item> initial;
    std::vector<Item> training;
};

Screened screenOutliers(std::vector<Item> items) {
    // first rating -> days of the first later-day review -> the items
    std::map<int, std::map<double, std::vector<std::size_t>>> groups;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (laterDayReviews(items[i].reviews) != 1) continue;
        groups[static_cast<int>(items[i].reviews.front().rating)]
              [items[i].reviews.back().elapsedDays]
                  .push_back(i);
    }
    Screened out;
    std::set<std::pair<int, double>> dropped;
    for (auto& [rating, byDays] : groups) {
        std::vector<std::pair<double, std::vector<std::size_t>>> pairs(byDays.begin(),
                                                                       byDays.end());
        // the smallest groups first, and of equal groups the shortest days first
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            if (a.second.size() != b.second.size()) return a.second.size() < b.second.size();
            return a.first < b.first;
        });
        std::size_t total = 0;
        for (const auto& p : pairs) total += p.second.size();
        // set aside the rarest 5% (at least 20 items) of each first rating
        const std::size_t rarest = std::max<std::size_t>(20, total / 20);
        std::size_t setAside = 0;
        for (const auto& [days, members] : pairs) {
            if (setAside + members.size() >= rarest) {
                const double latest = rating != static_cast<int>(Rating::easy) ? 100 : 365;
                if (members.size() >= 6 && days <= latest) {
                    for (std::size_t i : members) out.initial.push_back(items[i]);
                } else {
                    dropped.insert({rating, days});
                }
            } else {
                setAside += members.size();
                dropped.insert({rating, days});
            }
        }
    }
    for (auto& item : items) {
        const std::pair key{static_cast<int>(item.reviews.front().rating),
                            firstLaterDayReview(item.reviews).elapsedDays};
        if (!dropped.contains(key)) out.training.push_back(std::move(item));
    }
    return out;
}

// Fills in the initial stabilities of first ratings never seen from those that were, in the
// proportions learners usually show, after making them rise with the rating (where two are out
// of order the one with more reviews wins).
std::optional<std::array<double, 4>> smoothAndFill(std::map<int, double> stability,
                                                   const std::map<int, std::size_t>& count) {
    std::erase_if(stability, [&](const auto& entry) { return !count.contains(entry.first); });
    for (const auto& [small, big] :
         std::array<std::pair<int, int>, 6>{{{1, 2}, {2, 3}, {3, 4}, {1, 3}, {2, 4}, {1, 4}}}) {
        if (!stability.contains(small) || !stability.contains(big)) continue;
        if (stability[small] <= stability[big]) continue;
        if (count.at(small) > count.at(big)) {
            stability[big] = stability[small];
        } else {
            stability[small] = stability[big];
        }
    }
    if (stability.empty()) return std::nullopt;
    constexpr double w1 = 0.41, w2 = 0.54;
    std::array<std::optional<double>, 5> s;
    for (const auto& [rating, value] : stability) s[rating] = value;
    const auto p = [](double base, double exponent) { return std::pow(base, exponent); };
    if (stability.size() == 1) {
        const auto [rating, value] = *stability.begin();
        const double factor = value / defaultWeights[rating - 1];
        for (int r = 1; r <= 4; ++r) s[r] = defaultWeights[r - 1] * factor;
    } else if (stability.size() == 2) {
        const bool h1 = s[1].has_value(), h2 = s[2].has_value(), h3 = s[3].has_value();
        if (!h1 && !h2) {
            const double r3 = *s[3], r4 = *s[4];
            s[2] = p(r3, 1 / (1 - w2)) * p(r4, 1 - 1 / (1 - w2));
            s[1] = p(*s[2], 1 / w1) * p(r3, 1 - 1 / w1);
        } else if (!h1 && !h3) {
            const double r2 = *s[2], r4 = *s[4];
            s[3] = p(r2, 1 - w2) * p(r4, w2);
            s[1] = p(r2, 1 / w1) * p(*s[3], 1 - 1 / w1);
        } else if (!h1) {
            const double r2 = *s[2], r3 = *s[3];
            s[4] = p(r2, 1 - 1 / w2) * p(r3, 1 / w2);
            s[1] = p(r2, 1 / w1) * p(r3, 1 - 1 / w1);
        } else if (!h2 && !h3) {
            const double r1 = *s[1], r4 = *s[4];
            const double k = w1 + w2 - w1 * w2;
            s[2] = p(r1, w1 / k) * p(r4, 1 - w1 / k);
            s[3] = p(r1, 1 - w2 / k) * p(r4, w2 / k);
        } else if (!h2) {
            const double r1 = *s[1], r3 = *s[3];
            s[2] = p(r1, w1) * p(r3, 1 - w1);
            s[4] = p(*s[2], 1 - 1 / w2) * p(r3, 1 / w2);
        } else {
            const double r1 = *s[1], r2 = *s[2];
            s[3] = p(r1, 1 - 1 / (1 - w1)) * p(r2, 1 / (1 - w1));
            s[4] = p(r2, 1 - 1 / w2) * p(*s[3], 1 / w2);
        }
    } else if (stability.size() == 3) {
        if (!s[1]) {
            s[1] = p(*s[2], 1 / w1) * p(*s[3], 1 - 1 / w1);
        } else if (!s[2]) {
            s[2] = p(*s[1], w1) * p(*s[3], 1 - w1);
        } else if (!s[3]) {
            s[3] = p(*s[2], 1 - w2) * p(*s[4], w2);
        } else {
            s[4] = p(*s[2], 1 - 1 / w2) * p(*s[3], 1 / w2);
        }
    }
    std::array<double, 4> out;
    for (int r = 1; r <= 4; ++r)
        out[r - 1] = std::clamp(*s[r], fittingBounds[r - 1][0], fittingBounds[r - 1][1]);
    return out;
}

std::map<int, std::size_t> firstRatingCounts(const std::vector<Item>& items) {
    std::map<int, std::size_t> count;
    for (const auto& item : items) {
        if (laterDayReviews(item.reviews) == 1)
            ++count[static_cast<int>(item.reviews.front().rating)];
    }
    return count;
}

// The learning rate of each step falls from the first along half a cosine to 0 at the last.
double cosineRate(double first, long step, long steps) {
    const double angle = std::numbers::pi * static_cast<double>(step) / static_cast<double>(steps);
    return first * (1 + std::cos(angle)) / 2;
}

// Adam: each weight moves by its gradient's running mean over its running root mean square.
class Adam {
public:
    void step(Weights& w, const Weights& gradient, double rate) {
        constexpr double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
        ++t_;
        const double bias1 = 1 - std::pow(beta1, t_), bias2 = 1 - std::pow(beta2, t_);
        for (std::size_t i = 0; i < weightCount; ++i) {
            mean_[i] = beta1 * mean_[i] + (1 - beta1) * gradient[i];
            square_[i] = beta2 * square_[i] + (1 - beta2) * gradient[i] * gradient[i];
            w[i] -= rate * (mean_[i] / bias1) / (std::sqrt(square_[i] / bias2) + epsilon);
        }
    }

private:
    Weights mean_{}, square_{};
    int t_ = 0;
};

// A small generator of its own, so that a fit gives the same weights on every machine.
class Shuffler {
public:
    explicit Shuffler(std::uint64_t seed) : state_(seed) {}
    template <class V>
    void shuffle(V& v) {
        for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[next() % i]);
    }

private:
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

}  // namespace

std::vector<Step> stepsOf(const DayReviews& reviews) {
    std::vector<Step> steps;
    steps.reserve(reviews.size());
    for (std::size_t i = 0; i < reviews.size(); ++i) {
        const double elapsed = i == 0 ? 0 : std::max(0, reviews[i].day - reviews[i - 1].day);
        steps.push_back({elapsed, reviews[i].rating});
    }
    return steps;
}

std::vector<Item> itemsOf(const std::vector<DayReviews>& history) {
    struct Dated {
        int day;
        Item item;
    };
    std::vector<Dated> dated;
    for (const auto& sequence : history) {
        const auto steps = stepsOf(sequence);
        for (std::size_t k = 1; k < steps.size(); ++k) {
            if (steps[k].elapsedDays <= 0) continue;
            dated.push_back({sequence[k].day, {{steps.begin(), steps.begin() + k + 1}, 1}});
        }
    }
    // in the order they were reviewed, so that the later ones can be made to count more
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Dated& a, const Dated& b) { return a.day < b.day; });
    std::vector<Item> items;
    items.reserve(dated.size());
    for (auto& d : dated) items.push_back(std::move(d.item));
    return items;
}

std::optional<std::array<double, 4>> pretrainInitialStability(const std::vector<Item>& items,
                                                              double averageRecall) {
    struct Bin {
        double recalled = 0, count = 0;
    };
    // first rating -> days of the first later-day review -> recall there
    std::map<int, std::map<double, Bin>> groups;
    for (const auto& item : items) {
        if (laterDayReviews(item.reviews) != 1) continue;
        const Step& later = firstLaterDayReview(item.reviews);
        Bin& bin = groups[static_cast<int>(item.reviews.front().rating)][later.elapsedDays];
        bin.recalled += recalled(later.rating);
        bin.count += 1;
    }
    std::map<int, double> stability;
    std::map<int, std::size_t> count;
    for (const auto& group : groups) {
        const int rating = group.first;
        const auto& bins = group.second;  // not a structured binding: the lambda below takes it
        const double start = defaultWeights[rating - 1];
        const auto loss = [&](double s) {
            double sum = 0;
            for (const auto& [days, bin] : bins) {
                // each bin's recall drawn a little towards the average, by one review's worth
                const double recall = (bin.recalled + averageRecall) / (bin.count + 1);
                const double p = retrievability(defaultWeights.data(), days, s);
                sum -= (recall * std::log(p) + (1 - recall) * std::log(1 - p)) * bin.count;
            }
            return sum + std::abs(s - start) / 16;
        };
        // ternary search for the stability of least loss
        double low = minimumStability, high = 100, best = start;
        for (int i = 0; i < 1000 && high - low > 2.220446049250313e-16; ++i) {
            const double a = low + (high - low) / 3, b = high - (high - low) / 3;
            if (loss(a) < loss(b)) {
                high = b;
            } else {
                low = a;
            }
            best = (low + high) / 2;
        }
        stability[rating] = best;
        for (const auto& entry : bins)
            count[rating] += static_cast<std::size_t>(entry.second.count);
    }
    return smoothAndFill(stability, count);
}

double itemsLoss(const Weights& w, const std::vector<Item>& items, Weights* gradient) {
    double loss = 0;
    if (!gradient) {
        for (const auto& item : items) {
            loss += item.weight * crossEntropy(predictedRecall(w.data(), item.reviews),
                                               recalled(item.reviews.back().rating));
        }
        return loss;
    }
    std::array<Slope, weightCount> ws;
    for (std::size_t i = 0; i < weightCount; ++i) ws[i] = Slope::variable(w[i], i);
    gradient->fill(0);
    for (const auto& item : items) {
        const Slope p = predictedRecall(ws.data(), item.reviews);
        const bool label = recalled(item.reviews.back().rating);
        loss += item.weight * crossEntropy(p.value, label);
        // beyond the clamp the loss no longer changes with the prediction
        if (p.value <= surest || p.value >= 1 - surest) continue;
        const double byP = -item.weight * (label ? 1 / p.value : -1 / (1 - p.value));
        for (std::size_t i = 0; i < weightCount; ++i) (*gradient)[i] += byP * p.slope[i];
    }
    return loss;
}

}  // namespace detail

FitResult fitWeights(const std::vector<DayReviews>& history, const FitOptions& options,
                     const FitProgress& progress) {
    using namespace detail;
    FitResult result;
    auto items = itemsOf(history);
    result.items = items.size();
    auto [initialItems, training] = screenOutliers(std::move(items));
    result.usable = training.size();
    if (training.size() < fewestItemsToFit) return result;
    double recalledItems = 0;
    for (const auto& item : training) recalledItems += recalled(item.reviews.back().rating);
    const auto initial = pretrainInitialStability(
        initialItems, recalledItems / static_cast<double>(training.size()));
    if (!initial) return result;
    Weights start = defaultWeights;
    std::copy(initial->begin(), initial->end(), start.begin());
    result.weights = start;
    result.outcome = FitOutcome::initialOnly;
    if (training.size() == initialItems.size() || training.size() < fewestItemsToTrain) {
        return result;
    }

    // the later an item, the more it counts: from a quarter for the first to 1 for the last
    const double last = std::max(1.0, static_cast<double>(training.size()) - 1);
    for (std::size_t i = 0; i < training.size(); ++i) {
        training[i].weight = 0.25 + 0.75 * std::pow(static_cast<double>(i) / last, 3);
    }
    std::erase_if(training,
                  [&](const Item& item) { return item.reviews.size() > options.longestHistory; });
    if (training.empty()) return result;

    // batches of items of similar length
    std::stable_sort(training.begin(), training.end(), [](const Item& a, const Item& b) {
        return a.reviews.size() < b.reviews.size();
    });
    std::vector<std::vector<Item>> batches;
    for (std::size_t i = 0; i < training.size(); i += options.batchSize) {
        const auto end = training.begin() + std::min(training.size(), i + options.batchSize);
        batches.emplace_back(std::make_move_iterator(training.begin() + i),
                             std::make_move_iterator(end));
    }
    const long total = static_cast<long>(training.size());
    const long steps = (total / static_cast<long>(options.batchSize) + 1) * options.epochs;
    const long work = total * options.epochs;

    Weights w = start;
    Adam adam;
    Shuffler shuffler(options.seed);
    std::vector<std::size_t> order(batches.size());
    long step = 0, done = 0;
    for (int epoch = 0; epoch < options.epochs; ++epoch) {
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        shuffler.shuffle(order);
        for (const std::size_t b : order) {
            const auto& batch = batches[b];
            Weights gradient;
            itemsLoss(w, batch, &gradient);
            // the pull towards the starting weights, in proportion to the batch's share
            const double share = options.regularisation * static_cast<double>(batch.size()) /
                                 static_cast<double>(total);
            for (std::size_t i = 0; i < weightCount; ++i) {
                gradient[i] +=
                    2 * (w[i] - start[i]) / (typicalSpread[i] * typicalSpread[i]) * share;
            }
            adam.step(w, gradient, cosineRate(options.learningRate, step++, steps));
            w = withinFittingBounds(w);
            done += static_cast<long>(batch.size());
            if (progress && done < work) progress(done, work);
        }
    }

    // the initial stabilities of first ratings never seen follow from those that were
    const auto counts = firstRatingCounts(initialItems);
    std::map<int, double> fitted;
    for (int r = 1; r <= 4; ++r) fitted[r] = w[r - 1];
    if (const auto filled = smoothAndFill(fitted, counts)) {
        std::copy(filled->begin(), filled->end(), w.begin());
    }
    result.weights = w;
    result.outcome = FitOutcome::fitted;
    return result;
}

Metrics evaluate(const Weights& w, const std::vector<DayReviews>& history,
                 const std::vector<std::size_t>* firstJudged) {
    struct Bin {
        double predicted = 0, actual = 0, count = 0;
    };
    const auto binOf = [](double x, double base, double scale) {
        return std::lround(scale * std::pow(base, std::floor(std::log(x) / std::log(base))));
    };
    std::map<std::array<long, 3>, Bin> bins;
    Metrics m;
    double loss = 0;
    for (std::size_t q = 0; q < history.size(); ++q) {
        const auto steps = detail::stepsOf(history[q]);
        const std::size_t from = std::max<std::size_t>(1, firstJudged ? (*firstJudged)[q] : 0);
        std::optional<MemoryState> state;
        long laterDay = 0, lapses = 0;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const detail::Step& s = steps[k];
            if (k >= from && s.elapsedDays > 0) {
                const double p = retrievability(w.data(), s.elapsedDays, state->stability);
                const bool y = s.rating != Rating::again;
                loss += detail::crossEntropy(p, y);
                ++m.items;
                const std::array<long, 3> key = {
                    binOf(s.elapsedDays, 3.62, 248),
                    binOf(static_cast<double>(laterDay) + 2.0, 1.89, 1.99),
                    lapses == 0 ? 0 : binOf(static_cast<double>(lapses), 1.73, 1.65)};
                Bin& bin = bins[key];
                bin.predicted += p;
                bin.actual += y;
                bin.count += 1;
            }
            if (s.elapsedDays > 0) {
                ++laterDay;
                if (s.rating == Rating::again) ++lapses;
            }
            state = nextState(w, state, s.elapsedDays, s.rating);
        }
    }
    if (m.items == 0) return m;
    m.logLoss = loss / static_cast<double>(m.items);
    double squares = 0, weight = 0;
    for (const auto& [key, bin] : bins) {
        const double gap = bin.predicted / bin.count - bin.actual / bin.count;
        squares += gap * gap * bin.count;
        weight += bin.count;
    }
    m.rmseBins = std::sqrt(squares / weight);
    return m;
}

}  // namespace sk::fsrs
