// The print menu of the built program on a real terminal: keys typed back to back reach the
// whole-bank listing, the job lands in the spool file named by the printer setting, and the
// program goes back through the print menu to the main menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/temp_folder.h"
#include "store/question_record.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

TEST(PrintTerminalTest, BankListingReachesTheSpoolFile) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "drive-c";
    std::filesystem::create_directories(drive);
    test::writeBytes(folder.path() / "ZEB.CRT", " 15 " + std::string(10, ' ') + " 0 \r\n");
    test::writeBytes(drive / "SUBJECT.DAT", "\"BIOLOGY\",2\r\n\"NO DATA\",0\r\n");
    test::writeBytes(drive / "SCORE.CNT", "0\r\n");
    std::string bank;
    for (const char* stem : {"What is a cell?", "What is a gene?"}) {
        WorkingQuestion q{};
        q[1] = stem;
        q[3] = "A. yes";
        q[questionRecord::answerEntry] = "A";
        q[questionRecord::referenceEntry] = makeReferenceField("p. 1", false);
        bank += packQuestion(q);
    }
    test::writeBytes(drive / "TEST.001", bank);
    const std::filesystem::path spool = folder.path() / "printed.txt";

    const std::string home = folder.path().string();
    const std::string command =
        "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=0 HOME=" +
        test::shellQuote(home) + " XDG_DATA_HOME=" + test::shellQuote(home + "/data") +
        " SCHOLARKEEP_DRIVE_C=" + test::shellQuote(drive.string()) +
        " SCHOLARKEEP_PRINTER=" + test::shellQuote(spool.string()) + " " +
        test::shellQuote(SCHOLARKEEP_BINARY) + " '/C:\\'";
    TmuxSession session(command, folder.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    session.sendKeys({"j"});
    ASSERT_TRUE(session.waitFor("Print  MENU")) << session.capture();
    EXPECT_NE(session.capture().find("PATH=> C:\\"), std::string::npos) << session.capture();
    // Choice, subject and the printer-ready key in one go.
    session.sendText("aa ");
    ASSERT_TRUE(test::waitUntil([&] {
        const std::string printed = test::readBytes(spool);
        return printed.size() > 2 && printed.substr(printed.size() - 4) == "\r\n\r\n" &&
               session.capture().find("Print  MENU") != std::string::npos;
    })) << session.capture();
    const std::string printed = test::readBytes(spool);
    EXPECT_NE(printed.find("      TEST NAME: BIOLOGY\r\n"), std::string::npos);
    EXPECT_NE(printed.find("      1. What is a cell?"), std::string::npos);
    EXPECT_NE(printed.find("      COR. ANSWER: A   RANDOM DIST: Y  REFERENCE: p. 1"),
              std::string::npos);
    // A listing that fits on one page: the page counter stands at 4 after the two opening
    // empty lines (the paper is set up two lines down), so the job ends after 64 lines.
    std::size_t lines = 0;
    for (std::size_t at = printed.find("\r\n"); at != std::string::npos;
         at = printed.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 64u);

    // Esc arrives as a lone ESC byte from the terminal.
    session.sendKeys({"Escape"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendKeys({"q"});
    EXPECT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();
}

}  // namespace
}  // namespace sk
