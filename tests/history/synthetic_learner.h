#pragma once
// A made-up learner whose memory follows the model exactly, with weights of its own: it studies
// every day in due-first order (the program scheduling on the default weights), recalls each
// question with the probability its own weights give, answers Good when it recalls and Again
// when it does not, and meets a missed question once more the same day. Nothing in it is random
// beyond its seed, so that every run makes the same learner.
//
// After the year of study each question's reviews so far are the ones to fit on; the learner
// studies on until every question has had a quarter as many more, and those (the last 20% of
// the question's reviews) are the ones to judge. Which reviews are judged so depends on nothing
// they themselves decide: cutting each question's reviews of the year at 80% instead would judge
// too few lapses, since a lapse brings more reviews after it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "history/fsrs_model.h"
#include "history/fsrs_optimizer.h"
#include "history/review_store.h"

namespace sk::test {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // in [0, 1)
    int between(int low, int high) { return low + static_cast<int>(next() % (high - low + 1)); }
    double normal() {  // Box-Muller
        const double u = 1 - uniform(), v = uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
    }

private:
    std::uint64_t state_;
};

struct LearnerShape {
    int questions = 300;
    int days = 365;
    int fewestPerDay = 5;  // questions drilled a day, drawn evenly between these
    int mostPerDay = 15;
    bool judged = true;  // whether the study goes on after the year for the reviews to judge
};

struct SyntheticLearner {
    fsrs::Weights trueWeights;
    std::vector<fsrs::DayReviews> history;  // one per question ever drilled
    std::vector<std::size_t> firstJudged;   // where each question's judged reviews begin
    std::size_t reviews = 0;
};

// Weights around the defaults: the initial stabilities the defaults' times a random factor of
// about 1.6 either way, each other weight off its default as much as it is among real learners
// (by one standard deviation either way, as the reference optimiser's regularisation takes
// it), all kept within the bounds.
inline fsrs::Weights weightsAroundDefaults(SeededRandom& random) {
    // how far each weight lies from its default among learners (one standard deviation)
    constexpr fsrs::Weights spread = {0,    0,    0,    0,    0.57, 0.28, 0.6,
                                      0.12, 0.39, 0.18, 0.33, 0.3,  0.09, 0.16,
                                      0.57, 0.25, 1.03, 0.31, 0.32, 0.14, 0.27};
    fsrs::Weights w;
    for (std::size_t i = 0; i < fsrs::weightCount; ++i) {
        w[i] = i < 4 ? fsrs::defaultWeights[i] * std::exp(random.normal() / 2)
                     : fsrs::defaultWeights[i] + spread[i] * random.normal();
    }
    return fsrs::clampedWeights(w);
}

inline SyntheticLearner makeSyntheticLearner(std::uint64_t seed, const LearnerShape& shape = {}) {
    using namespace fsrs;
    SeededRandom random(seed);
    SyntheticLearner learner;
    learner.trueWeights = weightsAroundDefaults(random);
    // how often the learner knows a question already the first time it meets it
    const double knownAtFirst = 0.3 + 0.5 * random.uniform();
    struct Question {
        std::optional<MemoryState> truth, scheduled;  // by its own weights, by the defaults
        int lastDay = 0, dueDay = 0;
        DayReviews reviews;
        std::size_t keep = std::size_t(-1);  // the reviews recorded
        std::size_t ofTheYear = 0;
    };
    std::vector<Question> questions(shape.questions);
    const auto answer = [&](Question& q, int day, bool recalled) {
        const Rating rating = recalled ? Rating::good : Rating::again;
        const double elapsed = q.reviews.empty() ? 0 : day - q.lastDay;
        q.dueDay = day + scheduledDays(defaultWeights, q.scheduled, elapsed, rating, 0.9, 36500);
        q.truth = nextState(learner.trueWeights, q.truth, elapsed, rating);
        q.scheduled = nextState(defaultWeights, q.scheduled, elapsed, rating);
        q.lastDay = day;
        if (q.reviews.size() < q.keep) q.reviews.push_back({day, rating});
    };
    const auto allKept = [&] {
        return std::all_of(questions.begin(), questions.end(),
                           [](const Question& q) { return q.reviews.size() >= q.keep; });
    };
    const int lastDay = shape.judged ? 2 * shape.days : shape.days;
    for (int day = 0; day < lastDay; ++day) {
        if (day == shape.days) {
            if (!shape.judged) break;
            for (auto& q : questions) {
                q.ofTheYear = q.reviews.size();
                q.keep = q.ofTheYear + q.ofTheYear / 4;
            }
        }
        if (day > shape.days && allKept()) break;
        // due first (the least likely recalled first), then the new, then the rest
        struct Place {
            int group;
            double recall;
            int question;
            bool operator<(const Place& o) const {
                if (group != o.group) return group < o.group;
                if (recall != o.recall) return recall < o.recall;
                return question < o.question;
            }
        };
        std::vector<Place> order;
        for (int i = 0; i < shape.questions; ++i) {
            const Question& q = questions[i];
            if (q.reviews.empty()) {
                order.push_back({1, 0, i});
                continue;
            }
            const double r =
                retrievability(defaultWeights.data(), day - q.lastDay, q.scheduled->stability);
            order.push_back({q.dueDay <= day ? 0 : 2, r, i});
        }
        std::sort(order.begin(), order.end());
        const int drilled = std::min<int>(random.between(shape.fewestPerDay, shape.mostPerDay),
                                          static_cast<int>(order.size()));
        std::vector<int> missed;
        for (int n = 0; n < drilled; ++n) {
            Question& q = questions[order[n].question];
            const double p = q.reviews.empty()
                                 ? knownAtFirst
                                 : retrievability(learner.trueWeights.data(), day - q.lastDay,
                                                  q.truth->stability);
            const bool recalled = random.uniform() < p;
            answer(q, day, recalled);
            if (!recalled) missed.push_back(order[n].question);
        }
        for (const int i : missed) {
            Question& q = questions[i];
            answer(q, day,
                   random.uniform() <
                       retrievability(learner.trueWeights.data(), 0.0, q.truth->stability));
        }
    }
    for (auto& q : questions) {
        if (q.reviews.empty()) continue;
        learner.reviews += q.reviews.size();
        learner.firstJudged.push_back(shape.judged ? q.ofTheYear : q.reviews.size());
        learner.history.push_back(std::move(q.reviews));
    }
    return learner;
}

// The reviews to fit on: each question's reviews before its judged ones.
inline std::vector<fsrs::DayReviews> trainingPart(const SyntheticLearner& learner) {
    std::vector<fsrs::DayReviews> training;
    for (std::size_t q = 0; q < learner.history.size(); ++q) {
        const auto& reviews = learner.history[q];
        training.emplace_back(reviews.begin(), reviews.begin() + learner.firstJudged[q]);
    }
    return training;
}

// A judged answer on `day` (days since 1970), `n` ms into it.
inline Review answerOn(QuestionId question, const std::string& subject, int day, std::int64_t n,
                       fsrs::Rating rating) {
    Review r;
    r.question = question;
    r.subject = subject;
    r.mode = "learn";
    r.utcMs = day * 86400000LL + n;
    r.localDay = day;
    r.rating = rating;
    r.seconds = 3;
    return r;
}

// A learner's history recorded as the answers of `subject`: its question q as question q + 1,
// its day 0 on `firstDay`.
inline void recordHistory(ReviewStore& store, const std::vector<fsrs::DayReviews>& history,
                          const std::string& subject, int firstDay) {
    std::int64_t n = 0;
    for (std::size_t q = 0; q < history.size(); ++q)
        for (const fsrs::DayReview& r : history[q])
            store.record(
                answerOn(static_cast<QuestionId>(q + 1), subject, firstDay + r.day, ++n, r.rating));
}

}  // namespace sk::test
