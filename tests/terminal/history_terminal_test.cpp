// The review history on a real terminal: tmux runs the built program, five questions are learnt
// with two of them wrong at the first try, and then the due and stats subcommands of the same
// binary show the five reviews.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "console/temp_folder.h"
#include "history/history_commands.h"
#include "history/review_history.h"
#include "history/review_store.h"
#include "store/question_record.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

// Builds one packed record whose texts all carry n, so keptOrderQuestion(2) has the stem "Question
// 2 stem" and the reference "Page 2". A test can therefore tell from the screen which question is
// up, and records can be joined into a bank by plain concatenation.
std::string keptOrderQuestion(int n) {
    WorkingQuestion q{};
    const std::string s = std::to_string(n);
    const std::vector<std::string> lines = {"Question " + s + " stem", "", "A. Alpha " + s,
                                            "B. Beta " + s, "C. Gamma " + s};
    // Fields 1 to 11 are the text lines, counted from 1 while the vector counts from 0. Only five
    // lines are given, so fields 6 to 11 are set to empty strings.
    for (std::size_t i = 1; i <= 11; ++i) q[i] = i <= lines.size() ? lines[i - 1] : "";
    // The right answer is A for each question, so the tests can answer "a" for right and "b" for
    // wrong without looking at the stem.
    q[12] = "A";
    // The flag true marks a question whose choices are not randomized, the same value the editor
    // stores after "n" at its RANDOMIZED? prompt. With shuffled choices, "a" would no longer be
    // sure to be right.
    q[13] = makeReferenceField("Page " + s, true);
    return packQuestion(q);
}

TEST(HistoryTerminalTest, FiveLearntWithTwoWrongThenDueAndStatsShowThem) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    // Read before the program starts, so no answer can fall on an earlier day than this one. The
    // due dates below are reckoned from it.
    const auto startDay = localDayOf(systemUtcMs());
    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "c";
    std::filesystem::create_directories(drive);
    std::string bank;
    for (int n = 1; n <= 5; ++n) bank += keptOrderQuestion(n);
    test::writeBytes(drive / "TEST.001", bank);
    // The catalogue's count of 5 matches the five records just written to TEST.001; the second
    // slot is left free.
    test::writeBytes(drive / "SUBJECT.DAT", "\"Biology\",5\r\n\"NO DATA\",0\r\n");
    test::writeBytes(drive / "SCORE.CNT", "0\r\n");

    TmuxSession session(test::programOnDriveC(folder.path(), drive, false), folder.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendText("l");
    ASSERT_TRUE(session.waitFor("<A> Biology")) << session.capture();
    session.sendText("a");
    ASSERT_TRUE(session.waitFor("want to work with, or 'ALL':")) << session.capture();
    session.sendText("all");
    session.sendKeys({"Enter"});
    for (int n = 1; n <= 5; ++n) {
        // Waiting for the numbered stem first makes sure the screen has moved on to question n.
        // The answer prompt alone reads the same for every question and could still be the
        // previous one's.
        ASSERT_TRUE(
            session.waitFor("  " + std::to_string(n) + ". Question " + std::to_string(n) + " stem"))
            << session.capture();
        ASSERT_TRUE(session.waitFor("What do you think the CORRECT answer is?"))
            << session.capture();
        // Questions 2 and 4 take a wrong answer first. The program then holds at its try-again
        // message until a key is pressed, and asks the same question again before the right answer
        // below is sent.
        if (n == 2 || n == 4) {
            session.sendText("b");
            ASSERT_TRUE(session.waitFor("Please Try Again...")) << session.capture();
            session.sendKeys({"Space"});
            ASSERT_TRUE(session.waitFor("What do you think the CORRECT answer is?"))
                << session.capture();
        }
        session.sendText("a");
    }
    // The score counts every try: five right answers out of 5 + 2 = 7 tries is 71.43%.
    ASSERT_TRUE(session.waitFor("For a Final Score of   71.43%")) << session.capture();
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendText("q");
    // The program must have ended before the subcommands run, so that they read the history as it
    // stands after the exit.
    ASSERT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();

    const std::vector<std::string> environment = {
        "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "HOME=" + folder.path().string(),
        "XDG_DATA_HOME=" + (folder.path() / "data").string()};
    // Runs a subcommand of the same binary outside tmux, on the same drive C and directory as the
    // session, so it finds the history that session wrote.
    const auto run = [&](const std::string& command) {
        return test::runCommand(
            {SCHOLARKEEP_BINARY, command, "--drive", "C=" + drive.string(), "/C:\\"}, environment);
    };
    const test::CommandResult due = run("due");
    ASSERT_EQ(due.status, 0) << due.err;
    // Nothing is due today and none is left unreviewed; the two answered wrong fall due first,
    // the day after the one they were answered on (the shortest interval is a day): the day
    // the test began, or the next if the run crossed midnight.
    const auto dueLine = [](int day) {
        // Takes the day of the answers, not the due day: the row shows day + 1. The 5 before the
        // date is the number of questions.
        return "A  Biology                         0               0       5  " + dayText(day + 1) +
               "\n";
    };
    EXPECT_TRUE(due.out.find(dueLine(startDay)) != std::string::npos ||
                due.out.find(dueLine(startDay + 1)) != std::string::npos)
        << due.out;

    const test::CommandResult stats = run("stats");
    ASSERT_EQ(stats.status, 0) << stats.err;
    // Seven answers were given but only five reviews are counted: the second try at questions 2
    // and 4 adds none.
    EXPECT_NE(stats.out.find(": 5 reviews"), std::string::npos) << stats.out;
    // The share right is taken from first tries: 3 of 5 is 60%.
    EXPECT_NE(stats.out.find("A  Biology                           5         5        0        5"
                             "    60%"),
              std::string::npos)
        << stats.out;
    // Each question has a single review, so its share can only be 0% or 100%: 0% for questions 2
    // and 4, whose later right answer does not change it.
    for (int n = 1; n <= 5; ++n) {
        const std::string share = n == 2 || n == 4 ? "     0%" : "   100%";
        EXPECT_NE(stats.out.find(std::string(5, ' ') + std::to_string(n) + "        1" + share),
                  std::string::npos)
            << n << "\n"
            << stats.out;
    }
    EXPECT_NE(stats.out.find("\u2588\u2588"), std::string::npos) << stats.out;  // today
}

// However the program ends but by a crash (Q at the menu, a closed terminal's hang-up, SIGTERM
// part way through a run), REVIEWS.DB alone, copied without its log, holds every answer.
class HistoryExitTest : public ::testing::TestWithParam<int> {};

TEST_P(HistoryExitTest, TheFileAloneHoldsEveryAnswerOnTheWayOut) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    // The parameter is the signal that ends the program; 0 stands for leaving through the menu
    // with Q.
    const int signal = GetParam();
    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "c";
    std::filesystem::create_directories(drive);
    test::writeBytes(drive / "TEST.001", keptOrderQuestion(1) + keptOrderQuestion(2));
    test::writeBytes(drive / "SUBJECT.DAT", "\"Biology\",2\r\n\"NO DATA\",0\r\n");
    test::writeBytes(drive / "SCORE.CNT", "0\r\n");

    TmuxSession session(test::programOnDriveC(folder.path(), drive, false), folder.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    const int pid = std::atoi(session.format("#{pane_pid}").c_str());
    // atoi gives 0 for text that is not a number, and kill with process number 0 would signal the
    // test's own process group, so the run stops here instead.
    ASSERT_GT(pid, 0);
    session.sendText("l");
    ASSERT_TRUE(session.waitFor("<A> Biology")) << session.capture();
    session.sendText("a");
    ASSERT_TRUE(session.waitFor("want to work with, or 'ALL':")) << session.capture();
    session.sendText("all");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("  1. Question 1 stem")) << session.capture();
    session.sendText("a");
    // Question 2 on the screen shows that the first answer has been taken. A signal sent from here
    // on finds exactly one answer given, hence the starting count of 1.
    ASSERT_TRUE(session.waitFor("  2. Question 2 stem")) << session.capture();
    std::size_t answers = 1;
    if (signal == 0) {
        session.sendText("a");
        ASSERT_TRUE(session.waitFor("For a Final Score of")) << session.capture();
        session.sendKeys({"Enter"});
        ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
        session.sendText("q");
        answers = 2;
    } else {
        ::kill(pid, signal);
    }
    ASSERT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();

    // SQLite keeps recent writes in the -wal file, with -shm as its index, and removes both when
    // the last connection closes in order. Finding either here would mean that the database was
    // not closed on the way out.
    for (const char* suffix : {"-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(drive / (std::string(reviewsFileName) + suffix)))
            << suffix;
    // Only the main file goes into a fresh folder, so opening the copy cannot pick up answers from
    // a log lying beside the original.
    const std::filesystem::path copy = folder.path() / "copy";
    std::filesystem::create_directories(copy);
    std::filesystem::copy_file(drive / reviewsFileName, copy / reviewsFileName);
    EXPECT_EQ(ReviewStore(copy / reviewsFileName).reviews().size(), answers);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, HistoryExitTest, ::testing::Values(0, SIGHUP, SIGTERM),
                         [](const auto& paramInfo) {
                             // GoogleTest needs a distinct name of letters and digits for each
                             // parameter, so the signal numbers are turned into words.
                             return std::string(paramInfo.param == 0        ? "QuitAtTheMenu"
                                                : paramInfo.param == SIGHUP ? "HangUp"
                                                                            : "Sigterm");
                         });

// With the due-first order: the menu's due count and S, a flash card rated Easy, the
// statistics screen counting it, and the review log holding the rating.
TEST(HistoryTerminalTest, WithTheDueOrderAFlashCardIsRatedAndTheStatisticsShowIt) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "c";
    std::filesystem::create_directories(drive);
    std::string bank;
    for (int n = 1; n <= 5; ++n) bank += keptOrderQuestion(n);
    test::writeBytes(drive / "TEST.001", bank);
    test::writeBytes(drive / "SUBJECT.DAT", "\"Biology\",5\r\n\"NO DATA\",0\r\n");
    test::writeBytes(drive / "SCORE.CNT", "0\r\n");

    TmuxSession session(test::programOnDriveC(folder.path(), drive, false) + " --order due",
                        folder.path());
    ASSERT_TRUE(session.started());
    // Five questions are in the bank, yet the count is 0: questions never reviewed count as new,
    // not as due, as the subject list's "0 due today, 5 new" shows next.
    ASSERT_TRUE(session.waitFor("Due today: 0            Q. QUIT Program     S. STATISTICS"))
        << session.capture();
    session.sendText("n");
    ASSERT_TRUE(session.waitFor("0 due today, 5 new")) << session.capture();
    session.sendText("a");
    ASSERT_TRUE(session.waitFor("with?")) << session.capture();
    session.sendText("1");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("  1. Question 1 stem")) << session.capture();
    session.sendText("a");
    // Under the due order a right answer does not lead straight on: the card waits for a rating,
    // and question 2 appears only after the 4 is sent.
    ASSERT_TRUE(session.waitFor("<1> Again   <2> Hard   <3> Good   <4> Easy")) << session.capture();
    session.sendText("4");
    ASSERT_TRUE(session.waitFor("  2. Question 2 stem")) << session.capture();
    // Leaves the run with question 2 shown but unanswered, so only question 1 has a review.
    session.sendText("q");
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendText("s");
    // One card of five was reviewed, leaving 5 - 1 = 4 new. The one rated Easy is counted as young
    // at once and not as learning.
    ASSERT_TRUE(session.waitFor("Questions  New 4   Learning 0   Young 1   Mature 0"))
        << session.capture();
    // NPage is tmux's name for the Page Down key; the chart of daily reviews is on the next page
    // of the statistics.
    session.sendKeys({"NPage"});
    ASSERT_TRUE(session.waitFor("Reviews a day over the last twelve weeks")) << session.capture();
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendText("q");
    ASSERT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();

    const test::CommandResult log =
        test::runCommand({SCHOLARKEEP_BINARY, "history", "--format", "fsrs-csv", "--drive",
                          "C=" + drive.string(), "/C:\\"},
                         {"LANG=C.UTF-8", "HOME=" + folder.path().string()});
    ASSERT_EQ(log.status, 0) << log.err;
    // Looks for the rating 4 followed by the state 0 in the exported row, which ties the key
    // pressed on the flash card to what was stored.
    EXPECT_NE(log.out.find(",4,0,"), std::string::npos) << log.out;  // Easy, a new card
}

}  // namespace
}  // namespace sk
