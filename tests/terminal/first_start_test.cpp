// A first start of the built program on a real terminal, with no data directory on the command
// line and no colour file: the title with the colour question, the drive question, the drive
// and directory screen and at last the main menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/temp_folder.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

TEST(StartUpTerminalTest, FirstStartAsksForColoursAndDriveThenShowsTheMenu) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "drive-c";
    std::filesystem::create_directories(drive);
    // A drive that already keeps a score counter: start-up then offers the drive and
    // directory screen (a counter it has to make anew sends it to the menu at once).
    test::writeBytes(drive / "SCORE.CNT", "4\r\n");

    const std::string home = folder.path().string();
    const std::string command =
        "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 SCHOLARKEEP_BELL=0 HOME=" +
        test::shellQuote(home) + " XDG_DATA_HOME=" + test::shellQuote(home + "/data") +
        " SCHOLARKEEP_DRIVE_C=" + test::shellQuote(drive.string()) + " " +
        test::shellQuote(SCHOLARKEEP_BINARY);
    TmuxSession session(command, folder.path());
    ASSERT_TRUE(session.started());

    ASSERT_TRUE(session.waitFor("Do You have a Color Monitor? [Y/N]")) << session.capture();
    EXPECT_NE(session.capture().find("S c h o l a r k e e p   PLUS"), std::string::npos)
        << session.capture();
    EXPECT_NE(session.capture().find("Version 3.60"), std::string::npos) << session.capture();

    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("What Drive Will Hold Your TEST")) << session.capture();
    EXPECT_NE(session.capture().find("Data Base? (Please Enter A - Z)"), std::string::npos);
    EXPECT_EQ(test::readBytes(folder.path() / "ZEB.CRT"),
              " 15 " + std::string(10, ' ') + " 0 \r\n");

    session.sendKeys({"c"});
    ASSERT_TRUE(session.waitFor("C H A N G E   DRIVE/DIRECTORY")) << session.capture();
    EXPECT_NE(session.capture().find("Your Current Drive and Path is:"), std::string::npos)
        << session.capture();
    EXPECT_NE(session.capture().find("C:\\"), std::string::npos) << session.capture();
    EXPECT_TRUE(std::filesystem::exists(drive / "SUBJECT.DAT"));

    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    // Q ends the program, leaving the screen blank.
    session.sendKeys({"q"});
    EXPECT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();
    EXPECT_EQ(session.exitStatus(), 0);
    // (tmux may add its own "Pane is dead" line at the bottom once it has noticed.)
    const auto rows = session.rows();
    for (std::size_t r = 0; r < rows.size() && r < 24; ++r)
        EXPECT_EQ(rows[r], "") << session.capture();
}

}  // namespace
}  // namespace sk
