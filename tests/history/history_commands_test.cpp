// The due, stats and history subcommands on a made history: what each prints, in each format,
// and the heat map of reviews a day.

#include "history/history_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/commands.h"
#include "console/calendar.h"
#include "exchange/subcommands.h"
#include "history/history_fixture.h"

namespace sk::test {
namespace {

// Runs historyCommand in the test's own process on question files and reviews written to the
// fixture's drive, and compares the printed text with literal figures that follow from those
// reviews. SetUp writes the data, run makes one request on the fixture's clock, and out and err
// give back what that request printed. The clock stands at fixtureNowMs, so days and months can be
// expected as fixed text. Changing a question or review in SetUp shifts the counts expected in
// several tests at once. The heat map tests at the end need none of this and pass day numbers
// straight to heatMap.
class HistoryCommandsTest : public HistoryFlowTest {
protected:
    void SetUp() override {
        // Biology: question 1 right long ago (due), 2 wrong yesterday (due), 3 right
        // yesterday (not due), 4 and 5 never reviewed. Chemistry: one question, reviewed.
        std::vector<WorkingQuestion> biology;
        for (int n = 1; n <= 5; ++n) biology.push_back(numberedQuestion(n));
        writeBank(biology);
        const WorkingQuestion chemistry =
            makeQuestion({"Chemistry stem"}, {"A. x", "B. y"}, "B", "Chem");
        writeFile(driveC() / "TEST.002", packQuestion(chemistry));
        writeCatalogue({{"Biology", 5}, {"Chemistry", 1}, {"NO DATA", 0}});
        // Each call sets the clock back, records, and restores it. Biology ends with 4 reviews, 3
        // of them right, over 3 of its 5 questions; with the one of Chemistry there are 5 reviews
        // in all. Question 3's older review goes in first, so that the one of yesterday is its
        // second.
        recordReview(numberedQuestion(1), 40, true);
        recordReview(numberedQuestion(2), 1, false);
        recordReview(numberedQuestion(3), 3, true);
        recordReview(numberedQuestion(3), 1, true);
        recordReview(chemistry, 1, true, "Chemistry");
        history_.reset();
        app().shell.dataPath = "C:\\";
    }

    int run(const std::string& command, std::optional<char> letter = {},
            ReportFormat format = ReportFormat::text) {
        HistoryRequest request;
        request.command = command;
        request.letter = letter;
        request.format = format;
        request.nowMs = nowMs_;
        // Both streams are emptied before the request, so out() and err() hold the text of the
        // latest run alone; a test that compares two runs must copy the first.
        out_.str("");
        err_.str("");
        return historyCommand(app(), request, out_, err_);
    }
    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }

    std::ostringstream out_, err_;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(HistoryCommandsTest, DueCountsEachSubject) {
    ASSERT_EQ(run("due"), 0) << err();
    const std::string today = dayText(localDayOf(fixtureNowMs));
    std::istringstream lines(out());
    std::string header, biology, chemistry;
    std::getline(lines, header);
    std::getline(lines, biology);
    std::getline(lines, chemistry);
    EXPECT_EQ(header, "   Subject                   Due now  Never reviewed  In all  Next due");
    // The first 62 characters end where the "Next due" column begins, so the fixed counts are
    // compared apart from the date. The dates compare rightly as text because dayText writes year,
    // month and day in that order with leading zeros. An empty date would sort before today and
    // fail.
    EXPECT_EQ(biology.substr(0, 62),
              "A  Biology                         2               2       5  ");
    EXPECT_EQ(chemistry.substr(0, 62),
              "B  Chemistry                       0               0       1  ");
    // The next one falls due after today.
    EXPECT_GT(biology.substr(62), today);
    EXPECT_GT(chemistry.substr(62), today);
}

TEST_F(HistoryCommandsTest, StatsOfOneSubjectPerQuestionHardestAndTheChart) {
    // The letter is given in lower case on purpose: it must find subject A just the same.
    ASSERT_EQ(run("stats", 'a'), 0) << err();
    const std::string text = out();
    EXPECT_TRUE(has(text, "4 reviews")) << text;  // of Biology alone
    // 5 questions, 3 reviewed, 2 due, 4 reviews, and 3 right of 4 makes 75%.
    EXPECT_TRUE(has(text,
                    "A  Biology                           5         3        2        4"
                    "    75%"))
        << text;
    EXPECT_FALSE(has(text, "Chemistry")) << text;
    // Question 2: one review, wrong, due now.
    EXPECT_TRUE(has(text, "     2        1     0%")) << text;
    EXPECT_TRUE(has(text, "now         Question 2 stem")) << text;
    EXPECT_TRUE(has(text, "   and 2 never reviewed")) << text;
    // The hardest first: the one answered wrong.
    const std::size_t hardest = text.find("The hardest questions");
    // Must stop the test here: substr with npos as its start would throw.
    ASSERT_NE(hardest, std::string::npos) << text;
    EXPECT_TRUE(has(text.substr(hardest), "   A     2")) << text;
    EXPECT_LT(text.find("   A     2", hardest), text.find("   A     1", hardest));
    EXPECT_TRUE(has(text, "Reviews a day over the last twelve weeks\n")) << text;
    EXPECT_TRUE(has(text, "\u2588\u2588")) << text;  // yesterday's two reviews at the top
}

TEST_F(HistoryCommandsTest, StatsTellTheDaysAheadTheKindsOfQuestionAndTheRecallByMonth) {
    // The request is built by hand because run has no parameter for utf8.
    HistoryRequest request;
    request.command = "stats";
    request.letter = 'A';
    request.nowMs = nowMs_;
    request.utf8 = false;  // plain characters, as where the locale is not UTF-8
    ASSERT_EQ(historyCommand(app(), request, out_, err_), 0) << err();
    const std::string text = out();
    // Due today: 1 (long ago) and 2 (wrong yesterday); the chart's top row is today's.
    EXPECT_TRUE(has(text,
                    "\nDue in the next 30 days (the first column is today, with any overdue)\n"
                    "    2 |#\n"))
        << text;
    // Two characters for each of 30 days make the 60 dashes; "+7" starts 14 characters after
    // "today" by the same measure.
    EXPECT_TRUE(has(text, "    0 +" + std::string(60, '-') + "\n       today         +7  "))
        << text;
    // The two new ones are questions 4 and 5, and the other kinds add up to the three reviewed.
    EXPECT_TRUE(has(text, "\nQuestions  New 2   Learning 1   Young 2   Mature 0\n")) << text;
    // Only question 3's second review tests a memory: this month, recalled.
    EXPECT_TRUE(has(text, "   Month    Reviews  Recalled  Aimed at\n")) << text;
    EXPECT_TRUE(has(text, "   2026-12         1      100%       90%\n")) << text;
    // Question 1 was reviewed 40 days before 22 December, on 12 November, but a first review tests
    // no memory and is not counted. With nothing to divide by, the share is a dash, not 0%.
    EXPECT_TRUE(has(text, "   2026-11         0         -       90%\n")) << text;
    EXPECT_TRUE(
        has(text, "   No.  Reviews  Right  Recall today  Memory (days)  Next due    Question\n"))
        << text;
    // The cast matters where char is signed: a byte of a UTF-8 sequence would be negative there
    // and pass as less than 0x80.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x80;
    })) << text;
}

TEST_F(HistoryCommandsTest, StatsAsCsvAndJson) {
    ASSERT_EQ(run("stats", {}, ReportFormat::csv), 0) << err();
    std::istringstream rows(out());
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    // Guards the indexing below. With the header at 0, Biology's question n is lines[n], and
    // Chemistry's only question is lines[6].
    ASSERT_EQ(lines.size(), 7u) << out();  // a header and a row for each of six questions
    EXPECT_EQ(lines[0].substr(0, 40), "letter,subject,record,question_id,review");
    EXPECT_EQ(lines[2].substr(0, 12), "A,Biology,2,");
    EXPECT_TRUE(has(lines[2], ",1,0,0.0000,")) << lines[2];
    // A question never reviewed has zero counts but empty cells for the figures that need a
    // review, unlike question 2, whose share right is a real 0.0000.
    EXPECT_TRUE(has(lines[5], ",0,0,,,,,,Question 5 stem")) << lines[5];
    EXPECT_EQ(lines[6].substr(0, 14), "B,Chemistry,1,");

    ASSERT_EQ(run("stats", {}, ReportFormat::json), 0) << err();
    const std::string json = out();
    EXPECT_EQ(json.substr(0, 10), "{\"today\":\"");
    EXPECT_TRUE(has(json,
                    "\"reviews\":5,\"subjects\":[{\"letter\":\"A\",\"name\":\"Biology\","
                    "\"questions\":5,\"reviewed\":3,\"due\":2,\"reviews\":4,\"right\":3,"))
        << json;
    EXPECT_TRUE(has(json, "\"id\":" + std::to_string(questionIdentity(numberedQuestion(2))) +
                              ",\"firstLine\":\"Question 2 stem\",\"reviews\":1,\"right\":0,"))
        << json;
    // Counts braces as plain characters, which works only as long as no question text in the bank
    // contains one.
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), std::count(json.begin(), json.end(), '}'));
    EXPECT_EQ(json.back(), '\n');
}

TEST_F(HistoryCommandsTest, StoredWeightsOutsideTheirBoundsAreNotedAndNotUsed) {
    // Without a notes section find returns npos and substr keeps the whole text, so the same cut
    // serves reports with and without notes.
    const auto beforeNotes = [](const std::string& text) {
        return text.substr(0, text.find("\nNotes\n"));
    };
    ASSERT_EQ(run("stats"), 0) << err();
    const std::string onTheDefaults = out();
    {
        fsrs::Weights w = fsrs::defaultWeights;
        // 1e308 is still a finite double, so a check for infinity or NaN alone would let these
        // weights through.
        for (std::size_t i = 0; i < 4; ++i) w[i] = 1e308;
        // The store is a temporary, destroyed at the end of this statement and so before the next
        // command reads the database.
        ReviewStore(databasePath()).storeFittedWeights(w, "2026-12-21T09:30:00Z");
    }
    const std::string note =
        "the weights stored as fitted at 2026-12-21T09:30:00Z are not 21 numbers within the "
        "memory model's bounds: the default weights are used in their place";
    ASSERT_EQ(run("stats"), 0) << err();
    EXPECT_EQ(beforeNotes(out()), beforeNotes(onTheDefaults));
    EXPECT_TRUE(has(out(), "\nNotes\n   " + note + "\n")) << out();
    ASSERT_EQ(run("stats", {}, ReportFormat::json), 0) << err();
    EXPECT_TRUE(has(out(), "\"notes\":[\"" + note + "\"]")) << out();
}

// The rows come in order of time, not of recording: question 2 was recorded before question 3's
// review of three days ago but is listed after it. A right answer is rated 3 and a wrong one 1.
// The state is 0 for a question's first review and 2 for question 3's second. The duration 3000 is
// the 3 that recordReview passes, in thousandths.
TEST_F(HistoryCommandsTest, HistoryInTheColumnsOfTheOptimizers) {
    ASSERT_EQ(run("history", {}, ReportFormat::fsrsCsv), 0) << err();
    const std::string q3 = std::to_string(questionIdentity(numberedQuestion(3)));
    const std::string q2 = std::to_string(questionIdentity(numberedQuestion(2)));
    std::ostringstream expected;
    expected << "card_id,review_time,review_rating,review_state,review_duration\n"
             << questionIdentity(numberedQuestion(1)) << ',' << fixtureNowMs - 40 * dayMs
             << ",3,0,3000\n"
             << q3 << ',' << fixtureNowMs - 3 * dayMs << ",3,0,3000\n"
             << q2 << ',' << fixtureNowMs - dayMs << ",1,0,3000\n"
             << q3 << ',' << fixtureNowMs - dayMs << ",3,2,3000\n"
             << questionIdentity(makeQuestion({"Chemistry stem"}, {"A. x", "B. y"}, "B", "Chem"))
             << ',' << fixtureNowMs - dayMs << ",3,0,3000\n";
    EXPECT_EQ(out(), expected.str());
}

TEST_F(HistoryCommandsTest, RefusalsAndUsage) {
    // The catalogue has a third entry, "NO DATA" with no questions, yet it does not count as
    // subject C. A request that cannot be met returns 1, while wrong usage, further down, returns
    // 2.
    EXPECT_EQ(run("stats", 'C'), 1);
    EXPECT_EQ(err(), "scholarkeep: there is no subject C in C:\\\n");

    // Overwrites the history for the rest of this test, so checks that need a readable one belong
    // above.
    writeFile(databasePath(), "garbage that is no database");
    EXPECT_EQ(run("due"), 1);
    EXPECT_TRUE(has(err(), "is damaged")) << err();

    // These locals hide the fixture's out() and err() from here on. They are not emptied between
    // the calls below, so their text adds up.
    std::ostringstream out, err;
    const auto noEnv = [](const char*) -> const char* { return nullptr; };
    EXPECT_EQ(runSubcommand({"stats", "--format", "xml"}, noEnv, out, err), 2);
    EXPECT_TRUE(has(err.str(), "--format takes text, csv or json")) << err.str();
    EXPECT_EQ(runSubcommand({"due", "A"}, noEnv, out, err), 2);
    EXPECT_EQ(runSubcommand({"history", "--help"}, noEnv, out, err), 0);
    EXPECT_TRUE(has(out.str(), "Usage: scholarkeep history --format fsrs-csv")) << out.str();
}

TEST(HeatMapTest, TwelveWeeksByWeekdayShadedByTheBusiestDay) {
    const int today = 20448;  // a Friday
    ASSERT_EQ(dayText(today), "2025-12-26");
    // 77 days back is the Friday eleven weeks ago, the first of the twelve columns.
    const std::map<int, int> counts = {{today, 8}, {today - 1, 2}, {today - 7, 5}, {today - 77, 1}};
    const std::string chart = heatMap(counts, today, false);
    std::istringstream lines(chart);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // One row of months, seven weekdays and the legend.
    ASSERT_EQ(rows.size(), 9u) << chart;
    EXPECT_EQ(rows[0], "     Oct     Nov     Dec");
    EXPECT_EQ(rows[1], "Mon  . . . . . . . . . . . .");
    EXPECT_EQ(rows[4], "Thu  . . . . . . . . . . . --");  // 2 of 8
    EXPECT_EQ(rows[5], "Fri  --. . . . . . . . . **##");  // 1, 5 and 8 of 8
    EXPECT_EQ(rows[6], "Sat  . . . . . . . . . . .");     // this week's Saturday is to come
    EXPECT_EQ(rows[8], "     less . --++**## more");
    const std::string blocks = heatMap(counts, today, true);
    // The first week's single review gets the lightest block in both characters of its cell; a day
    // without reviews is a dot and a space.
    EXPECT_NE(blocks.find("Fri  \u2591\u2591\u00b7 "), std::string::npos) << blocks;
    EXPECT_NE(blocks.find("\u2593\u2593\u2588\u2588\n"), std::string::npos) << blocks;
}

// The row of month names over the chart's twelve weeks.
std::string monthRow(int today) {
    const std::string chart = heatMap({}, today, false);
    return chart.substr(0, chart.find('\n'));
}

// A week belongs to the month of its Monday: on Sunday 2026-03-01 the last column is the week of
// 23 February and March is not named, but a day later it is. Names take three characters and weeks
// two, so neighbours can collide. For 2027-01-11 the first week, 26 October, has its name at
// column 5, and November, due at column 7, moves on to 9.
TEST(HeatMapTest, EveryMonthWithAWeekIsNamedOverOneOfItsWeeks) {
    struct Case {
        const char* today;
        const char* row;
    };
    // A first week alone in its month pushes the next month's name on a week.
    const Case cases[] = {
        {"2027-01-11", "     Oct Nov     Dec     Jan"},
        {"2025-12-26", "     Oct     Nov     Dec"},
        {"2026-03-02", "     Dec   Jan     Feb     Mar"},
        {"2026-03-01", "     Dec     Jan     Feb"},
    };
    // Needs the form yyyy-mm-dd with leading zeros: atoi stops at each dash, and the month and day
    // are read from offsets 5 and 8.
    const auto dayOf = [](const char* text) {
        return static_cast<int>(
            daysFromCivil(std::atoi(text), std::atoi(text + 5), std::atoi(text + 8)));
    };
    for (const Case& c : cases) EXPECT_EQ(monthRow(dayOf(c.today)), c.row) << c.today;

    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Every day of four years, leap year and its February included.
    for (int today = dayOf("2026-01-01"); today < dayOf("2030-01-01"); ++today) {
        const std::string row = monthRow(today);
        // Day 0, 1970-01-01, was a Thursday, so (today + 3) % 7 is 0 on a Monday and 6 on a
        // Sunday. Taking that off gives this week's Monday, and 77 days more the first of twelve.
        const int firstMonday = today - ((today + 3) % 7) - 77;
        for (int w = 0; w < 12; ++w) {
            int year = 0, month = 0, day = 0;
            civilFromDays(firstMonday + 7 * w, year, month, day);
            // Over one of this month's weeks, the name of the month.
            bool named = false;
            for (int v = w; v < 12; ++v) {
                int y = 0, m = 0, d = 0;
                civilFromDays(firstMonday + 7 * v, y, m, d);
                if (m != month) break;
                // The order of the || matters. Once the name is found, compare is no longer
                // called; the row ends with its last name, and compare throws when its start lies
                // beyond the end. For 2025-12-26 the row is 24 characters long, "Dec" is found at
                // 21, and the week at 25 would throw.
                named = named ||
                        row.compare(static_cast<std::size_t>(5 + 2 * v), 3, names[month - 1]) == 0;
            }
            EXPECT_TRUE(named) << dayText(today) << ": " << names[month - 1] << " in \"" << row
                               << "\"";
            // Moves w to the last week of this month, so that the outer loop goes on with the next
            // month and tests each month once, from its first week.
            while (w + 1 < 12) {
                int y = 0, m = 0, d = 0;
                civilFromDays(firstMonday + 7 * (w + 1), y, m, d);
                if (m != month) break;
                ++w;
            }
        }
    }
}

}  // namespace
}  // namespace sk::test
