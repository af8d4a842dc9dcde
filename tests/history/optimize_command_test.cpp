// The optimize subcommand over a made history: what it fits, prints and stores, for every
// subject or one, with --dry-run and --reset, and when there is too little to fit.

#include "history/optimize_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "console/temp_folder.h"
#include "history/fsrs_optimizer.h"
#include "history/history_fixture.h"
#include "history/synthetic_learner.h"

namespace sk::test {
namespace {

// Runs optimizeCommand() on a database filled in SetUp() with a long history for Biology and a
// tiny one for Chemistry. run() sends one request and keeps the status and the two outputs, and
// inForce() then opens the database afresh to see which weights it yields. The tests fit biology_
// themselves and compare, so it must stay the same history that was recorded.
class OptimizeCommandTest : public HistoryFlowTest {
protected:
    void SetUp() override {
        writeCatalogue({{"Biology", 30}, {"Chemistry", 2}});
        app().shell.dataPath = "C:\\";
        // Biology: a small learner's few hundred answers; Chemistry: three
        LearnerShape shape;
        shape.questions = 30;
        shape.days = 50;
        shape.fewestPerDay = 4;
        shape.mostPerDay = 8;
        shape.judged = false;
        biology_ = makeSyntheticLearner(11, shape).history;
        ReviewStore store(databasePath());
        // The history starts as many days before the fixture's present as the learner has days, so
        // Chemistry's reviews on days 0, 3 and 9 also lie in the past.
        const int firstDay = localDayOf(fixtureNowMs) - shape.days;
        recordHistory(store, biology_, "Biology", firstDay);
        for (int day : {0, 3, 9}) {
            store.record(answerOn(1000, "Chemistry", firstDay + day, 0, fsrs::Rating::good));
        }
    }

    int run(std::optional<char> letter = {}, bool dryRun = false, bool reset = false) {
        OptimizeRequest request;
        request.letter = letter;
        request.dryRun = dryRun;
        request.reset = reset;
        request.nowMs = fixtureNowMs;
        // Cleared at each call, so a test that runs the command twice judges the second run by its
        // own output.
        out_.str("");
        err_.str("");
        return optimizeCommand(app(), request, out_, err_);
    }
    // Without a subject this asks for the weights fitted for every subject; with one, that
    // subject's own set comes first and the shared one after it.
    fsrs::Weights inForce(const std::optional<std::string>& subject = {}) {
        ReviewStore store(databasePath());
        return store.weightsInForce(subject);
    }
    std::string out() const { return out_.str(); }

    std::vector<fsrs::DayReviews> biology_;
    std::ostringstream out_, err_;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(OptimizeCommandTest, FitsEverySubjectReportsBothAndStoresTheFit) {
    ASSERT_EQ(run(), 0) << err_.str();
    EXPECT_TRUE(has(out(), "questions of every subject")) << out();
    EXPECT_TRUE(has(out(), "  defaults   ")) << out();
    EXPECT_TRUE(has(out(), "  fitted     ")) << out();
    EXPECT_TRUE(has(out(), "Stored")) << out();
    const fsrs::Weights stored = inForce();
    EXPECT_NE(stored, fsrs::defaultWeights);
    // every subject's reviews were fitted: Chemistry's question among Biology's
    auto all = biology_;
    // The same three reviews that SetUp() stored for Chemistry, with days counted from 0 instead
    // of from firstDay. The comparison relies on the starting day making no difference to the fit.
    all.push_back({{0, fsrs::Rating::good}, {3, fsrs::Rating::good}, {9, fsrs::Rating::good}});
    const fsrs::Weights expected = fsrs::fitWeights(all).weights;
    for (std::size_t i = 0; i < fsrs::weightCount; ++i) {
        // The tolerance is relative above 1 and absolute below: an expected weight of 8 may be off
        // by 8e-9, one of 0.5 by 1e-9.
        EXPECT_NEAR(stored[i], expected[i], 1e-9 * std::max(1.0, expected[i])) << i;
    }
    // and --reset goes back to the defaults
    ASSERT_EQ(run({}, false, true), 0);
    EXPECT_EQ(inForce(), fsrs::defaultWeights);
}

TEST_F(OptimizeCommandTest, OneSubjectsFitIsThatSubjectsAlone) {
    ASSERT_EQ(run('a'), 0) << err_.str();
    EXPECT_TRUE(has(out(), "subject A (Biology)")) << out();
    EXPECT_EQ(inForce(), fsrs::defaultWeights);
    // Compared exactly, so the weights must come back from the database without losing a digit.
    // The shared set and Chemistry's stay at the defaults.
    EXPECT_EQ(inForce("Biology"), fsrs::fitWeights(biology_).weights);
    EXPECT_EQ(inForce("Chemistry"), fsrs::defaultWeights);
}

TEST_F(OptimizeCommandTest, DryRunStoresNothing) {
    const std::string before = readBytes(databasePath());
    ASSERT_EQ(run({}, true), 0) << err_.str();
    EXPECT_TRUE(has(out(), "  fitted     ")) << out();
    EXPECT_TRUE(has(out(), "Nothing is stored (--dry-run).")) << out();
    // The file is compared before inForce() opens the database again, so that opening cannot be
    // what changed the bytes.
    EXPECT_EQ(readBytes(databasePath()), before);
    EXPECT_EQ(inForce(), fsrs::defaultWeights);
}

TEST_F(OptimizeCommandTest, TooLittleHistoryKeepsTheWeightsInForce) {
    // Biology gets weights of its own first, so there is a stored set that the failed fit for
    // Chemistry could disturb.
    ASSERT_EQ(run('a'), 0);
    const fsrs::Weights biology = inForce("Biology");
    // Chemistry's two later-day reviews are far too few
    ASSERT_EQ(run('B'), 0) << err_.str();
    // Of the reviews on days 0, 3 and 9 the first has none before it, which leaves 2 to predict.
    // Too little history is reported on the normal output with status 0, not as an error.
    EXPECT_TRUE(
        has(out(),
            "Too little history to fit for subject B (Chemistry): 3 reviews of 1 "
            "question, 2 of them to predict (reviews on a later day than the one before), 0 of "
            "those usable"))
        << out();
    EXPECT_EQ(inForce("Chemistry"), fsrs::defaultWeights) << "Chemistry's own weights were stored";
    EXPECT_EQ(inForce("Biology"), biology);
}

TEST_F(OptimizeCommandTest, RefusesWhatItCannotDo) {
    // The catalogue has two subjects, A and B, so C names none. That gives status 1, while
    // arguments that do not fit together give 2 below.
    EXPECT_EQ(run('C'), 1);
    EXPECT_TRUE(has(err_.str(), "there is no subject C")) << err_.str();
    // Goes through runSubcommand() and not run(), because these cases are about the arguments as
    // typed, which a ready-made OptimizeRequest would bypass.
    const auto usage = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "optimize");
        std::ostringstream out, err;
        return runSubcommand(
            arguments, [](const char*) { return nullptr; }, out, err);
    };
    EXPECT_EQ(usage({"--reset", "--dry-run"}), 2);
    EXPECT_EQ(usage({"--reset", "A"}), 2);
    EXPECT_EQ(usage({"AB"}), 2);
    EXPECT_EQ(usage({"A", "B"}), 2);
    EXPECT_EQ(usage({"--help"}), 0);
}

}  // namespace
}  // namespace sk::test
