// Item analysis on a made history of five runs of five questions, its figures worked out by
// hand: the facility, the discrimination (with a negative one), the share of each alternative,
// a wrong key, dead distractors, a question everybody gets right; and "n/a" with too few runs.

#include "history/item_analysis.h"

#include <gtest/gtest.h>

#include <sstream>

#include "history/history_commands.h"
#include "history/history_fixture.h"

namespace sk {
namespace {

// Rows: runs 1 to 5; columns: questions 1 to 5; the letter chosen (every key is A).
const char* const chosen[5] = {
    "CABAA",  // run 1: 3 right
    "CACAD",  // run 2: 2 right
    "AAAAD",  // run 3: 4 right
    "CBAAB",  // run 4: 2 right
    "AADAA",  // run 5: 4 right
};

std::vector<ItemAttempt> madeAttempts(int runs) {
    std::vector<ItemAttempt> attempts;
    for (int run = 0; run < runs; ++run)
        for (int q = 0; q < 5; ++q)
            attempts.push_back({1000 + run, q + 1, chosen[run][q], chosen[run][q] == 'A'});
    return attempts;
}

std::vector<ItemKey> madeBank() {
    std::vector<ItemKey> bank;
    for (long r = 1; r <= 5; ++r) bank.push_back({r, 'A', 4});
    return bank;
}

const ItemFigures& of(const std::vector<ItemFigures>& figures, long record) {
    for (const ItemFigures& f : figures)
        if (f.record == record) return f;
    throw std::runtime_error("no figures for the record");
}

TEST(ItemAnalysisTest, TheFiguresOfAMadeHistoryAsWorkedOutByHand) {
    const std::vector<ItemFigures> figures = analyseItems(madeBank(), madeAttempts(5));
    ASSERT_EQ(figures.size(), 5u);

    struct Expected {
        long record;
        double facility;
        std::optional<double> discrimination;
        std::vector<double> shares;
        std::vector<std::string> flags;
    };
    // Question 1: x = 0 0 1 0 1 against the rest 3 2 3 2 3: D = 0.8 / sqrt(1.2 * 1.2).
    // Question 2: x = 1 1 1 0 1, rest 2 1 3 2 3: D = 0.2 / sqrt(0.8 * 2.8).
    // Question 3: x = 0 0 1 1 0, rest 3 2 3 1 4: D = -1.2 / sqrt(1.2 * 5.2).
    // Question 5: x = 1 0 0 0 1, rest 2 2 4 2 3: D = -0.2 / sqrt(1.2 * 3.2).
    const Expected expected[] = {
        {1,
         0.4,
         0.666667,
         {0.4, 0, 0.6, 0},
         {"nobody chose B", "C chosen more often than the key A: a wrong key?", "nobody chose D"}},
        {2, 0.8, 0.133631, {0.8, 0.2, 0, 0}, {"nobody chose C", "nobody chose D"}},
        {3, 0.4, -0.480384, {0.4, 0.2, 0.2, 0.2}, {"negative discrimination -0.48"}},
        {4,
         1.0,
         std::nullopt,
         {1, 0, 0, 0},
         {"too easy (facility above 0.9)", "nobody chose B", "nobody chose C", "nobody chose D"}},
        {5,
         0.4,
         -0.102062,
         {0.4, 0.2, 0, 0.4},
         {"negative discrimination -0.10", "nobody chose C"}},
    };
    for (const Expected& e : expected) {
        const ItemFigures& f = of(figures, e.record);
        EXPECT_EQ(f.attempts, 5) << e.record;
        EXPECT_NEAR(f.facility, e.facility, 1e-9) << e.record;
        ASSERT_EQ(f.discrimination.has_value(), e.discrimination.has_value()) << e.record;
        if (e.discrimination) {
            EXPECT_NEAR(*f.discrimination, *e.discrimination, 1e-5) << e.record;
        }
        ASSERT_EQ(f.shares.size(), e.shares.size());
        for (std::size_t k = 0; k < e.shares.size(); ++k)
            EXPECT_NEAR(f.shares[k], e.shares[k], 1e-9) << e.record << " " << k;
        EXPECT_EQ(f.flags, e.flags) << e.record;
    }
    // The most flagged first, ties in the bank's order.
    std::vector<long> order;
    for (const ItemFigures& f : figures) order.push_back(f.record);
    EXPECT_EQ(order, (std::vector<long>{4, 1, 2, 5, 3}));
}

TEST(ItemAnalysisTest, TooFewRunsOrShortRunsGiveNoDiscrimination) {
    for (const ItemFigures& f : analyseItems(madeBank(), madeAttempts(4))) {
        EXPECT_FALSE(f.discrimination) << f.record;
        EXPECT_EQ(f.runs, 4);
    }
    // Five runs, but of four questions each: none counts.
    std::vector<ItemAttempt> short_;
    for (const ItemAttempt& a : madeAttempts(5))
        if (a.record != 5) short_.push_back(a);
    for (const ItemFigures& f : analyseItems(madeBank(), short_)) {
        EXPECT_FALSE(f.discrimination) << f.record;
        EXPECT_EQ(f.runs, 0);
    }
}

class ItemsCommandTest : public test::HistoryFlowTest {};

TEST_F(ItemsCommandTest, TheReportOfASubjectNamesTheAnswersWithoutALetter) {
    std::vector<WorkingQuestion> bank;
    for (int n = 1; n <= 5; ++n) bank.push_back(test::numberedQuestion(n));
    writeBank(bank);
    // An answer from before letters were recorded, then the five runs.
    recordReview(bank[0], 30, true);
    for (int run = 0; run < 5; ++run, nowMs_ += 3600000)
        for (int q = 0; q < 5; ++q)
            history().answerJudged(
                "C:\\", {"Biology", bank[static_cast<std::size_t>(q)], "test",
                         chosen[run][q] == 'A', 2, std::string(1, chosen[run][q]), run + 1});
    history_.reset();
    app().shell.dataPath = "C:\\";
    std::ostringstream out, err;
    HistoryRequest request;
    request.command = "items";
    request.letter = 'A';
    request.nowMs = nowMs_;
    ASSERT_EQ(historyCommand(app(), request, out, err), 0) << err.str();
    const std::string text = out.str();
    EXPECT_EQ(text.substr(0, text.find("\n\n")),
              "Item analysis of subject A \"Biology\": 25 answers at the first try in 5 runs\n"
              "1 earlier answer was recorded without the letter chosen and is left out")
        << text;
    EXPECT_NE(text.find("     4         5      1.00             n/a  *A 100%  B 0%  C 0%  D 0%\n"
                        "         Question 4 stem\n"
                        "         ! too easy (facility above 0.9)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("     1         5      0.40            0.67  *A 40%  B 0%  C 60%  D 0%\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("         ! C chosen more often than the key A: a wrong key?\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace sk
