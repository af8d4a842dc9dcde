#include "history/fsrs_optimizer.h"

#include <algorithm>
#include <cmath>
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

// Again is the one failing grade; the other ratings all count as a success, so the label to
// predict has just two values. evaluate makes the same test.
bool recalled(Rating rating) {
    return rating != Rating::again;
}

// The days since the review before review k of a question (0 for the first).
double elapsedAt(const DayReviews& reviews, std::size_t k) {
    return k == 0 ? 0 : std::max(0, reviews[k].day - reviews[k - 1].day);
}

// Runs the model once along a question's reviews, as far as its last item, and hands each item
// the recall the weights predict for it from the state after the reviews before it.
template <class T, class OnItem>
void runAlong(const T* w, const Sequence& sequence, OnItem&& onItem) {
    const DayReviews& reviews = *sequence.reviews;
    const auto& items = sequence.items;
    std::optional<BasicMemoryState<T>> state;
    std::size_t next = 0;
    for (std::size_t k = 0; next < items.size(); ++k) {
        const double elapsed = elapsedAt(reviews, k);
        if (items[next].position == k) {
            onItem(items[next], retrievability(w, elapsed, state->stability), reviews[k].rating);
            if (++next == items.size()) break;
        }
        state = nextState(w, state, elapsed, reviews[k].rating);
    }
}

double crossEntropy(double p, bool label) {
    // With a prediction of exactly 1 and a forgotten card the logarithm would be infinite;
    // clamped, the loss tops out at -ln(1e-7), about 16.1.
    p = std::clamp(p, surest, 1 - surest);
    return -(label ? std::log(p) : std::log(1 - p));
}

// Which first-rating and days pairs of the first intervals are too rare or too late to trust:
// a question whose first interval falls in such a pair is left out of the estimate of the
// initial stabilities and out of the training.
std::set<std::pair<int, double>> rareFirstIntervals(const std::vector<FirstInterval>& intervals) {
    // first rating -> days -> the questions
    std::map<int, std::map<double, std::size_t>> groups;
    for (const auto& interval : intervals) {
        ++groups[static_cast<int>(interval.first)][interval.days];
    }
    std::set<std::pair<int, double>> dropped;
    for (auto& [rating, byDays] : groups) {
        std::vector<std::pair<double, std::size_t>> pairs(byDays.begin(), byDays.end());
        // the smallest groups first, and of equal groups the shortest days first
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second < b.second;
            return a.first < b.first;
        });
        std::size_t total = 0;
        for (const auto& p : pairs) total += p.second;
        // set aside the rarest 5% (at least 20 questions) of each first rating
        const std::size_t rarest = std::max<std::size_t>(20, total / 20);
        std::size_t setAside = 0;
        for (const auto& [days, members] : pairs) {
            if (setAside + members >= rarest) {
                const double latest = rating != static_cast<int>(Rating::easy) ? 100 : 365;
                if (members < 6 || days > latest) dropped.insert({rating, days});
            } else {
                setAside += members;
                dropped.insert({rating, days});
            }
        }
    }
    return dropped;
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

std::map<int, std::size_t> firstRatingCounts(const std::vector<FirstInterval>& intervals) {
    std::map<int, std::size_t> count;
    for (const auto& interval : intervals) ++count[static_cast<int>(interval.first)];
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
        // Must come before the bias terms, which would be 0 at t_ = 0 and be divided by. At the
        // first step they cancel the (1 - beta) factors exactly, so each weight with a gradient
        // moves by about the full rate, whatever the gradient's size.
        ++t_;
        const double bias1 = 1 - std::pow(beta1, t_), bias2 = 1 - std::pow(beta2, t_);
        for (std::size_t i = 0; i < weightCount; ++i) {
            mean_[i] = beta1 * mean_[i] + (1 - beta1) * gradient[i];
            square_[i] = beta2 * square_[i] + (1 - beta2) * gradient[i] * gradient[i];
            w[i] -= rate * (mean_[i] / bias1) / (std::sqrt(square_[i] / bias2) + epsilon);
        }
    }

private:
    // Running averages over all steps so far; one Adam has to serve the whole fit, as a new one
    // would forget them.
    Weights mean_{}, square_{};
    int t_ = 0;
};

// A small generator of its own, so that a fit gives the same weights on every machine.
class Shuffler {
public:
    explicit Shuffler(std::uint64_t seed) : state_(seed) {}
    template <class V>
    void shuffle(V& v) {
        // Fisher-Yates from the back: position i - 1 swaps with a random one of the first i. Lists
        // of none or one are left alone and draw no number.
        for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[next() % i]);
    }

private:
    std::uint64_t next() {  // splitmix64
        // The unsigned overflow here and in the multiplications is wanted and well defined.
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
        // A day that goes backwards counts as the same day: days 10, 10, 13, 12 give 0, 0, 3, 0.
        // Nothing downstream therefore sees a negative interval.
        const double elapsed = i == 0 ? 0 : std::max(0, reviews[i].day - reviews[i - 1].day);
        steps.push_back({elapsed, reviews[i].rating});
    }
    return steps;
}

std::vector<Sequence> sequencesOf(const std::vector<DayReviews>& history) {
    std::vector<Sequence> sequences(history.size());
    for (std::size_t q = 0; q < history.size(); ++q) {
        Sequence& sequence = sequences[q];
        sequence.reviews = &history[q];
        for (std::size_t k = 1; k < history[q].size(); ++k) {
            if (elapsedAt(history[q], k) > 0)
                sequence.items.push_back({static_cast<std::uint32_t>(k), 1});
        }
    }
    return sequences;
}

std::vector<FirstInterval> firstIntervals(const std::vector<Sequence>& sequences) {
    std::vector<FirstInterval> intervals;
    for (const auto& sequence : sequences) {
        if (sequence.items.empty()) continue;
        const std::size_t k = sequence.items.front().position;
        const DayReviews& reviews = *sequence.reviews;
        intervals.push_back(
            {reviews.front().rating, elapsedAt(reviews, k), recalled(reviews[k].rating)});
    }
    return intervals;
}

std::optional<std::array<double, 4>> pretrainInitialStability(
    const std::vector<FirstInterval>& intervals, double averageRecall) {
    struct Bin {
        double recalled = 0, count = 0;
    };
    // first rating -> days of the first later-day review -> recall there
    std::map<int, std::map<double, Bin>> groups;
    for (const auto& interval : intervals) {
        Bin& bin = groups[static_cast<int>(interval.first)][interval.days];
        bin.recalled += interval.recalled;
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

std::vector<Prediction> predictions(const Weights& w, const Sequence& sequence) {
    std::array<Slope, weightCount> ws;
    for (std::size_t i = 0; i < weightCount; ++i) ws[i] = Slope::variable(w[i], i);
    std::vector<Prediction> out;
    out.reserve(sequence.items.size());
    runAlong(ws.data(), sequence, [&](const TrainingItem&, const Slope& p, Rating) {
        out.push_back({p.value, p.slope});
    });
    return out;
}

double sequencesLoss(const Weights& w, const Sequence* first, const Sequence* last,
                     Weights* gradient) {
    double loss = 0;
    if (!gradient) {
        for (const Sequence* s = first; s != last; ++s) {
            runAlong(w.data(), *s, [&](const TrainingItem& item, double p, Rating rating) {
                loss += item.weight * crossEntropy(p, recalled(rating));
            });
        }
        return loss;
    }
    std::array<Slope, weightCount> ws;
    for (std::size_t i = 0; i < weightCount; ++i) ws[i] = Slope::variable(w[i], i);
    gradient->fill(0);
    for (const Sequence* s = first; s != last; ++s) {
        runAlong(ws.data(), *s, [&](const TrainingItem& item, const Slope& p, Rating rating) {
            const bool label = recalled(rating);
            loss += item.weight * crossEntropy(p.value, label);
            // beyond the clamp the loss no longer changes with the prediction
            if (p.value <= surest || p.value >= 1 - surest) return;
            const double byP = -item.weight * (label ? 1 / p.value : -1 / (1 - p.value));
            for (std::size_t i = 0; i < weightCount; ++i) (*gradient)[i] += byP * p.slope[i];
        });
    }
    return loss;
}

}  // namespace detail

FitResult fitWeights(const std::vector<DayReviews>& history, const FitOptions& options,
                     const FitProgress& progress) {
    using namespace detail;
    FitResult result;
    auto sequences = sequencesOf(history);
    std::erase_if(sequences, [](const Sequence& s) { return s.items.empty(); });
    const auto countItems = [&] {
        std::size_t n = 0;
        for (const auto& s : sequences) n += s.items.size();
        return n;
    };
    result.items = countItems();

    // questions whose first interval is rare or late are set aside
    {
        const auto dropped = rareFirstIntervals(firstIntervals(sequences));
        std::erase_if(sequences, [&](const Sequence& s) {
            const DayReviews& reviews = *s.reviews;
            const std::size_t k = s.items.front().position;
            return dropped.contains(
                {static_cast<int>(reviews.front().rating), elapsedAt(reviews, k)});
        });
    }
    const std::size_t usable = countItems();
    result.usable = usable;
    if (usable < fewestItemsToFit) return result;
    double recalledItems = 0;
    for (const auto& s : sequences) {
        for (const auto& item : s.items)
            recalledItems += recalled((*s.reviews)[item.position].rating);
    }
    const auto intervals = firstIntervals(sequences);
    const auto initial =
        pretrainInitialStability(intervals, recalledItems / static_cast<double>(usable));
    if (!initial) return result;
    Weights start = defaultWeights;
    std::copy(initial->begin(), initial->end(), start.begin());
    result.weights = start;
    result.outcome = FitOutcome::initialOnly;
    if (usable == intervals.size() || usable < fewestItemsToTrain) return result;

    // the later an item was reviewed, the more it counts: from a quarter for the first to 1 for
    // the last (items of the same day in the order of their questions)
    {
        struct Dated {
            int day;
            std::uint32_t sequence, item;
        };
        std::vector<Dated> dated;
        dated.reserve(usable);
        for (std::size_t q = 0; q < sequences.size(); ++q) {
            for (std::size_t i = 0; i < sequences[q].items.size(); ++i) {
                dated.push_back({(*sequences[q].reviews)[sequences[q].items[i].position].day,
                                 static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(i)});
            }
        }
        std::sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
            if (a.day != b.day) return a.day < b.day;
            if (a.sequence != b.sequence) return a.sequence < b.sequence;
            return a.item < b.item;
        });
        const double last = std::max(1.0, static_cast<double>(usable) - 1);
        for (std::size_t i = 0; i < dated.size(); ++i) {
            sequences[dated[i].sequence].items[dated[i].item].weight =
                0.25 + 0.75 * std::pow(static_cast<double>(i) / last, 3);
        }
    }
    for (auto& s : sequences) {
        std::erase_if(s.items, [&](const TrainingItem& item) {
            return item.position + 1 > options.longestHistory;
        });
    }
    std::erase_if(sequences, [](const Sequence& s) { return s.items.empty(); });
    if (sequences.empty()) return result;

    // batches of whole questions drawn at random, each of at most batchSize items (a question of
    // more is a batch by itself): a question's items are predicted in one run along its
    // reviews. (Questions of like length together made batches whose gradients leant one way
    // or the other, and fits that wandered more from one seed to the next.)
    Shuffler(options.seed).shuffle(sequences);
    struct Batch {
        std::size_t first, last, items;
    };
    std::vector<Batch> batches;
    for (std::size_t q = 0; q < sequences.size(); ++q) {
        const std::size_t n = sequences[q].items.size();
        if (batches.empty() || batches.back().items + n > options.batchSize) {
            batches.push_back({q, q + 1, n});
        } else {
            batches.back().last = q + 1;
            batches.back().items += n;
        }
    }
    const long total = static_cast<long>(countItems());
    const long steps = static_cast<long>(batches.size()) * options.epochs;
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
            const Batch& batch = batches[b];
            Weights gradient;
            sequencesLoss(w, sequences.data() + batch.first, sequences.data() + batch.last,
                          &gradient);
            // the pull towards the starting weights, in proportion to the batch's share
            const double share = options.regularisation * static_cast<double>(batch.items) /
                                 static_cast<double>(total);
            for (std::size_t i = 0; i < weightCount; ++i) {
                gradient[i] +=
                    2 * (w[i] - start[i]) / (typicalSpread[i] * typicalSpread[i]) * share;
            }
            adam.step(w, gradient, cosineRate(options.learningRate, step++, steps));
            w = withinFittingBounds(w);
            done += static_cast<long>(batch.items);
            if (progress && done < work) progress(done, work);
        }
    }

    // the initial stabilities of first ratings never seen follow from those that were
    const auto counts = firstRatingCounts(intervals);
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
