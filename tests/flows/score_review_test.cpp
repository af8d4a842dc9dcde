// The score review from the main menu: the frame and headings, twenty lines a page with a
// key between pages, the fields turned back into numbers, and the return to the menu.

#include <gtest/gtest.h>

#include "study/score_log.h"
#include "study/study_fixture.h"

namespace sk::test {
namespace {

class ScoreReviewTest : public StudyFlowTest {
protected:
    void SetUp() override { enterMenuFirst(); }
    // A log of n lines; line k is a "Test" of k questions scoring 2 of 3 right (66.66 logged).
    void writeLog(int n) {
        std::string bytes;
        for (int k = 1; k <= n; ++k)
            bytes += packScoreRecord("12-01-2026", "Subject " + std::to_string(k), "Test",
                                     static_cast<float>(k), 200.0f / 3.0f);
        writeFile(driveC() / "SCORES.DAT", bytes);
        writeFile(driveC() / "SCORE.CNT", std::to_string(n) + "\r\n");
    }
    std::string line(int k) {
        std::string subject = "Subject " + std::to_string(k);
        subject.resize(30, ' ');
        const std::string asked = std::to_string(k);
        return "12-01-2026    " + subject + "       Test    " + std::string(5 - asked.size(), ' ') +
               asked + "     66.66%";
    }
    bool onMenu() { return cells(20, 45, 25) == "P. Review Previous SCORES"; }
};

TEST_F(ScoreReviewTest, AnEmptyLogShowsTheFrameAndHeadingsThenWaitsForOneKey) {
    backend_.key("P").check([](const Screen& s) {
        EXPECT_EQ(s.rowText(1), "╔" + repeat("═", 78) + "╗");
        EXPECT_EQ(s.rowText(2), "║  TEST DATE     SUBJECT AREA" + std::string(25, ' ') +
                                    "MODE    ASKED    SCORES  ║");
        EXPECT_EQ(s.rowText(3), "╠" + repeat("═", 78) + "╣");
        EXPECT_EQ(s.rowText(4), "║" + std::string(78, ' ') + "║");
        EXPECT_EQ(s.rowText(24), "╚" + repeat("═", 78) + "╝");
        EXPECT_EQ(cellsOf(s, 25, 25, 31), "Press any Key to Continue......");
    });
    backend_.key(" ");
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
    EXPECT_TRUE(std::filesystem::exists(driveC() / "SCORES.DAT"));
}

TEST_F(ScoreReviewTest, TwentyLinesFitOnePage) {
    writeLog(20);
    backend_.key("P").check([this](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 4, 4, 75), line(1));
        EXPECT_EQ(cellsOf(s, 23, 4, 75), line(20));
    });
    backend_.key(" ");
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
}

TEST_F(ScoreReviewTest, TheTwentyFirstLineStandsAloneOnTheSecondPage) {
    writeLog(21);
    // The script ends on page two with no key to leave it, hence no menu afterwards. The blank row
    // 5 shows that page one was cleared.
    backend_.key("P").key("x").check([this](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 4, 4, 75), line(21));
        EXPECT_EQ(cellsOf(s, 5, 4, 75), std::string(75, ' '));
    });
    runProgramToEnd();
    EXPECT_FALSE(onMenu());
}

TEST_F(ScoreReviewTest, AFullLogTakesFivePages) {
    writeLog(100);
    backend_.key("P");
    for (int page = 1; page <= 5; ++page) {
        backend_.check([this, page](const Screen& s) {
            EXPECT_EQ(cellsOf(s, 4, 4, 75), line(page * 20 - 19)) << page;
            EXPECT_EQ(cellsOf(s, 23, 4, 75), line(page * 20)) << page;
        });
        backend_.key(keys::enter);
    }
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
}

// Started on a folder named on the command line, the program reads the counter before its
// menu, so the first P lists the log without a scored run first.
TEST_F(ScoreReviewTest, TheLogOfACommandLineFolderIsShownAtOnce) {
    std::filesystem::create_directories(driveC() / "TESTS");
    settings_.commandLine = "/C:\\TESTS";
    std::string bytes;
    for (int k = 1; k <= 17; ++k)
        bytes += packScoreRecord("12-01-2026", "Subject " + std::to_string(k), "Test",
                                 static_cast<float>(k), 200.0f / 3.0f);
    writeFile(driveC() / "TESTS" / "SCORES.DAT", bytes);
    writeFile(driveC() / "TESTS" / "SCORE.CNT", "17\r\n");
    backend_.key("P").check([this](const Screen& s) {
        EXPECT_EQ(cellsOf(s, 4, 4, 75), line(1)) << s.dump();
        EXPECT_EQ(cellsOf(s, 20, 4, 75), line(17)) << s.dump();
        EXPECT_EQ(cellsOf(s, 21, 4, 75), std::string(75, ' '));
    });
    backend_.key(" ");
    runProgramToEnd();
    EXPECT_TRUE(onMenu());
    EXPECT_EQ(app().shell.scoreCount, 17.0f);
}

}  // namespace
}  // namespace sk::test
