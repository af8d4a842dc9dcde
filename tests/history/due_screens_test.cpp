// What the program shows of the review history with the due-first order on: the due counts on
// the main menu, the subject screen and the question of how many, the "done for today" panel,
// the flash cards rated 1 to 4, the statistics screen; and with the order off the screens as
// they always were, a history or not.

#include "study/due_screens.h"

#include <gtest/gtest.h>

#include <sstream>

#include "history/history_commands.h"
#include "history/history_fixture.h"
#include "history/scheduler.h"

namespace sk::test {
namespace {

class DueScreensTest : public HistoryFlowTest {
protected:
    void SetUp() override { writeNumberedBank(6); }
    void dueFirst(bool on) {
        settings_.history.dueFirst = on;
        historyApp();
    }
    // 6 wrong ten days ago, 2 right forty days ago, 5 right four days ago: due. 4 right
    // yesterday: due tomorrow. 1 and 3 never reviewed.
    void makeHistory() {
        recordReview(numberedQuestion(6), 10, false);
        recordReview(numberedQuestion(2), 40, true);
        recordReview(numberedQuestion(5), 4, true);
        recordReview(numberedQuestion(4), 1, true);
    }
    // The kept schedules against a replay of every stored review: due tomorrow, by the model.
    long dueTomorrowByReplay() {
        std::map<QuestionId, std::vector<ReviewPoint>> byQuestion;
        for (const Review& r : storedReviews())
            byQuestion[r.question].push_back({r.localDay, r.rating});
        const int tomorrow = localDayOf(nowMs_) + 1;
        long count = 0;
        for (const auto& [id, reviews] : byQuestion)
            count +=
                scheduleOf(fsrs::defaultWeights, reviews, settings_.history).dueDay == tomorrow;
        return count;
    }
};

TEST_F(DueScreensTest, TheMenuShowsTodaysDueCountAndTheStatisticsLetter) {
    dueFirst(true);
    makeHistory();
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 23, 5, 71),
                  "║  Due today: 3            Q. QUIT Program     S. STATISTICS          ║");
    });
    backend_.key("T");  // a letter no choice has sounds the wrong-key tone still
    runProgramToEnd();
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}}));
}

TEST_F(DueScreensTest, WithTheOrderOffTheMenuSubjectScreenAndQuestionStayAsTheyWere) {
    dueFirst(false);
    makeHistory();
    const std::string sideAndHalf = "║" + std::string(37, ' ') + "│" + std::string(37, ' ') + "║";
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 23, 5, 71),
                  "║" + std::string(26, ' ') + "Q. QUIT Program" + std::string(28, ' ') + "║");
    });
    backend_.key("S").key("L").check([&](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 4, 2, 77), sideAndHalf);
        EXPECT_EQ(cellsOf(s, 5, 2, 77),
                  "║ <A> Biology" + std::string(19, ' ') + "  6   │" + std::string(37, ' ') + "║");
        EXPECT_EQ(cellsOf(s, 6, 2, 77), sideAndHalf);
    });
    backend_.key("A").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 21, 5, 74), std::string(74, ' '));
        EXPECT_EQ(cellsOf(s, 22, 5, 33), "You have 6 questions in the Test ");
    });
    // Enter alone is 0: back to the menu, as it always was.
    backend_.key(keys::enter).check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 12, 45, 23), "L. LEARN a Subject Area");
    });
    backend_.key("N").key("A").type("1").key(keys::enter).key("A").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 18), "Where You Correct?");
    });
    backend_.key("2");  // no ratings with the order off
    runProgramToEnd();
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}, {1000, 2}}));
    EXPECT_EQ(storedReviews().size(), 4u);
}

TEST_F(DueScreensTest, TheSubjectScreenShowsDueAndNewUnderEachCount) {
    dueFirst(true);
    makeHistory();
    backend_.key("L").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 4, 2, 77),
                  "║ <A> Biology" + std::string(19, ' ') + "  6   │" + std::string(37, ' ') + "║");
        EXPECT_EQ(cellsOf(s, 5, 2, 77), "║" + std::string(16, ' ') + "3 due today, 2 new   │" +
                                            std::string(37, ' ') + "║");
        EXPECT_EQ(cellsOf(s, 25, 5, 61),
                  "Please Select a Test Subject or Press <RETURN> for Main Menu.");
    });
    runProgramToEnd();
}

TEST_F(DueScreensTest, LearnOffersTheDueOnesAndSaysWhenTheyAreDone) {
    dueFirst(true);
    makeHistory();
    backend_.key("L").key("A").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 21, 5, 74), "Due today: 3 of them." + std::string(17, ' ') +
                                             "<Enter> alone takes the due ones.   ");
        EXPECT_EQ(cellsOf(s, 22, 5, 33), "You have 6 questions in the Test ");
    });
    // Enter alone: the three due, no start to choose.
    backend_.key(keys::enter);
    std::vector<std::string> asked;
    for (int n = 0; n < 3; ++n) {
        backend_.check([&asked](const Screen& s) { asked.push_back(cellsOf(s, 6, 10, 10)); });
        backend_.key("A");
    }
    std::vector<std::string> panel;
    backend_.check([&panel](const Screen& s) {
        for (int row = 21; row <= 24; ++row) panel.push_back(cellsOf(s, row, 5, 74));
    });
    backend_.key(" ");
    runProgramToEnd();
    EXPECT_EQ(asked, (std::vector<std::string>{"Question 6", "Question 2", "Question 5"}));
    EXPECT_EQ(scoreLog().substr(40), "Learn 3   100  ");

    const auto ahead = history().daysAhead("C:\\", "Biology");
    ASSERT_TRUE(ahead && ahead->nextDueDay);
    EXPECT_EQ(ahead->dueTomorrow, dueTomorrowByReplay());
    const std::string tomorrow = std::to_string(ahead->dueTomorrow);
    const std::string line22 =
        "   Every question due today is answered.   Due tomorrow: " + tomorrow +
        (ahead->dueTomorrow == 1 ? " question." : " questions.");
    const std::string line23 =
        "   The next day any question falls due: " + dayDateText(*ahead->nextDueDay);
    ASSERT_EQ(panel.size(), 4u);
    EXPECT_EQ(panel[0], "                            DONE FOR TODAY!" + std::string(31, ' '));
    EXPECT_EQ(panel[1], line22 + std::string(74 - line22.size(), ' '));
    EXPECT_EQ(panel[2], line23 + std::string(74 - line23.size(), ' '));
    EXPECT_EQ(panel[3], "                     Press any Key to Continue...                     " +
                            std::string(4, ' '));
}

TEST_F(DueScreensTest, APracticeTestTakesTheDueOnesOnEnterAndNothingDueKeepsEnterAsZero) {
    dueFirst(true);
    backend_.key("O").key("A").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 21, 5, 74), "Nothing is due today." + std::string(53, ' '));
    });
    backend_.key(keys::enter).check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 18, 45, 28), "O. Practice TESTING (Random)");
    });
    runProgramToEnd();
}

TEST_F(DueScreensTest, PerfectMatchAsksHowManyWithTheDueOnesOnEnter) {
    // Perfect match asks only the questions whose alternatives may be shuffled.
    std::vector<WorkingQuestion> bank;
    for (int n = 1; n <= 6; ++n) bank.push_back(numberedQuestion(n, "A", false));
    writeBank(bank);
    dueFirst(true);
    recordReview(bank[5], 10, false);
    recordReview(bank[1], 40, true);
    recordReview(bank[4], 4, true);
    backend_.key("M").key("A").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 8, 63), "Due today: 3 of the 6 questions." + std::string(31, ' '));
        EXPECT_EQ(cellsOf(s, 24, 8, 57),
                  "How many? A number, 'ALL', or <Enter> for the due ones:  ");
    });
    backend_.key(keys::enter).check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 6, 5, 20), "  1. Question 6 stem");
    });
    runProgramToEnd();
}

TEST_F(DueScreensTest, PerfectMatchSaysWhenTheLastDueQuestionIsAnswered) {
    std::vector<WorkingQuestion> bank;
    for (int n = 1; n <= 4; ++n) bank.push_back(numberedQuestion(n, "A", false));
    writeBank(bank);
    dueFirst(true);
    recordReview(bank[3], 10, false);
    recordReview(bank[1], 40, true);
    backend_.key("M").key("A").key(keys::enter);
    for (int n : {4, 2}) backend_.type("First " + std::to_string(n)).key(keys::enter).key(" ");
    backend_.check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 8, 31), "DONE FOR TODAY!   Due tomorrow:");
        EXPECT_EQ(cellsOf(s, 24, 8, 37), "The next day any question falls due: ");
    });
    backend_.key(" ");
    runProgramToEnd();
    EXPECT_EQ(scoreLog().substr(40), "Match 2   100  ");
}

TEST_F(DueScreensTest, FlashCardsAreRatedOneToFourOnceTheAnswerIsShown) {
    dueFirst(true);
    backend_.key("N").key("A").type("1").key(keys::enter);
    backend_.key("3");  // no rating before the answer
    backend_.key("A").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 22, 5, 74),
                  "How well did you know it?   <1> Again   <2> Hard   <3> Good   <4> Easy    ");
    });
    backend_.key("2").check([](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 6, 5, 20), "  2. Question 2 stem");  // on to the next card
    });
    backend_.key("A").key("4").key("A").key("1").key("A").key("3").key("q");
    runProgramToEnd();
    EXPECT_EQ(backend_.tones(), (std::vector<ToneRecord>{{1000, 2}}));
    const std::vector<Review> reviews = storedReviews();
    ASSERT_EQ(reviews.size(), 4u);
    std::vector<fsrs::Rating> ratings;
    for (const Review& r : reviews) {
        ratings.push_back(r.rating);
        EXPECT_EQ(r.mode, "flash");
    }
    using fsrs::Rating;
    EXPECT_EQ(ratings,
              (std::vector<Rating>{Rating::hard, Rating::easy, Rating::again, Rating::good}));
    EXPECT_EQ(reviews[0].question, questionIdentity(numberedQuestion(1)));
    EXPECT_EQ(reviews[3].question, questionIdentity(numberedQuestion(4)));

    // The review log for the optimizers carries the four ratings as they were given.
    HistoryRequest request;
    request.command = "history";
    request.format = ReportFormat::fsrsCsv;
    request.nowMs = nowMs_;
    std::ostringstream out, err;
    app().shell.dataPath = "C:\\";
    ASSERT_EQ(historyCommand(app(), request, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);  // the head
    std::vector<std::string> ratingColumn;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int k = 0; k < 3; ++k) std::getline(fields, field, ',');
        ratingColumn.push_back(field);
    }
    EXPECT_EQ(ratingColumn, (std::vector<std::string>{"2", "4", "1", "3"}));
}

// The kept schedules follow each answer recorded, and are made again when a question's
// history moves or new weights are fitted: the counts always agree with a replay.
TEST_F(DueScreensTest, TheDueCountsFollowTheAnswersTheMovesAndTheWeights) {
    dueFirst(true);
    const auto biology = [this] {
        const auto summary = history().dueSummary("C:\\");
        EXPECT_TRUE(summary);
        const auto found = summary->bySubject.find("Biology");
        return found == summary->bySubject.end() ? SubjectDue{-1, -1} : found->second;
    };
    EXPECT_EQ(biology().reviewed, -1);  // nothing recorded: nothing due, no file made
    EXPECT_FALSE(std::filesystem::exists(databasePath()));
    makeHistory();
    EXPECT_EQ(biology().due, 3);
    EXPECT_EQ(biology().reviewed, 4);
    // Answered today: question 6 right is due no more; question 1, new, wrong, due tomorrow.
    recordReview(numberedQuestion(6), 0, true);
    recordReview(numberedQuestion(1), 0, false);
    EXPECT_EQ(biology().due, 2);
    EXPECT_EQ(biology().reviewed, 5);
    EXPECT_EQ(history().daysAhead("C:\\", "Biology")->dueTomorrow, dueTomorrowByReplay());

    // Question 2 (due) changed in the editor: its history goes with it, still due.
    WorkingQuestion changed = numberedQuestion(2);
    changed[1] = "Question 2 stem, changed";
    changed[1].resize(questionRecord::textLineWidth, ' ');
    history().questionChanged("C:\\", numberedQuestion(2), changed);
    EXPECT_EQ(biology().due, 2);
    EXPECT_EQ(biology().reviewed, 5);

    // Weights fitted by a learner whose first answers stay for a hundred days: questions 2
    // and 5, answered once a while ago, are no longer due.
    {
        fsrs::Weights lasting = fsrs::defaultWeights;
        for (int i = 0; i < 4; ++i) lasting[static_cast<std::size_t>(i)] = 100;
        ReviewStore store(databasePath());
        store.storeFittedWeights(lasting, "2026-12-22");
    }
    EXPECT_EQ(biology().due, 0);
    EXPECT_EQ(biology().reviewed, 5);
}

TEST_F(DueScreensTest, TheStatisticsScreenDrawsBothPages) {
    dueFirst(true);
    makeHistory();
    std::vector<std::string> first, second;
    backend_.key("S").check([&first](const Screen& s) {
        for (int row = 1; row <= 25; ++row) first.push_back(s.rowText(row));
    });
    backend_.key(keys::pageDown).check([&second](const Screen& s) {
        for (int row = 1; row <= 25; ++row) second.push_back(s.rowText(row));
    });
    backend_.key(keys::esc).check(
        [](const Screen& s) { EXPECT_EQ(cellsOf(s, 23, 52, 13), "S. STATISTICS"); });
    runProgramToEnd();
    ASSERT_EQ(first.size(), 25u);
    const auto inside = [](const std::string& text) {
        // a row of the frame: the sides and the text from column 3
        std::string cells = text;
        std::size_t chars = 0;
        for (unsigned char ch : text) chars += (ch & 0xC0) != 0x80;
        cells.append(77 - chars, ' ');
        return "║ " + cells + "║";
    };
    EXPECT_EQ(first[0], "╔" + repeat("═", 30) + " Study STATISTICS " + repeat("═", 30) + "╗");
    EXPECT_EQ(first[2], "╟" + repeat("─", 78) + "╢");
    EXPECT_EQ(first[3],
              inside("Due in the next 30 days (the first column is today, with any overdue)"));
    EXPECT_EQ(first[4], inside("    3 │█"));
    EXPECT_EQ(first[7], inside("      │█"));
    EXPECT_EQ(first[8], inside("      │█ █"));
    EXPECT_EQ(first[9], inside("      │█ █"));
    EXPECT_EQ(first[10], inside("    0 └" + repeat("─", 60)));
    EXPECT_EQ(first[11],
              inside("       today         +7            +14           +21           +28"));
    EXPECT_EQ(first[13], inside("Questions  New 2   Learning 1   Young 3   Mature 0"));
    EXPECT_EQ(first[17], inside("   Month    Reviews  Recalled  Aimed at"));
    EXPECT_EQ(first[21], inside("   2026-12         0         -       90%"));
    EXPECT_EQ(first[23],
              inside(" <PgDn> The hardest questions and the calendar           <Esc> Main Menu"));
    EXPECT_EQ(first[24], "╚" + repeat("═", 78) + "╝");

    EXPECT_EQ(second[3], inside("The hardest questions"));
    EXPECT_EQ(second[4],
              inside("       No.  Difficulty  Right  Memory (days)  Recall today  Question"));
    EXPECT_EQ(second[5].substr(0, 14), "║    A     6");  // the one answered wrong first
    EXPECT_EQ(second[12], inside("Reviews a day over the last twelve weeks"));
    EXPECT_EQ(second[21], inside("       less · ░░▒▒▓▓██ more"));
}

}  // namespace
}  // namespace sk::test
