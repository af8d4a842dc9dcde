// Deleting a subject and then merging two banks in the built program on a real terminal: the
// keys arrive as a terminal sends them, and the banks and the catalogue on disk are checked
// afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/temp_folder.h"
#include "store/question_record.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

// Packs count records one after another, with stems numbered from 1, so bankBytes("botany", 3)
// ends with "botany question 3". Entries not set here keep their empty initial value. The test
// uses it both to write the banks and to work out what they must hold later, so the comparisons
// cover whole records byte for byte.
std::string bankBytes(const std::string& tag, int count) {
    std::string bytes;
    for (int k = 1; k <= count; ++k) {
        WorkingQuestion q{};
        q[1] = tag + " question " + std::to_string(k);
        q[3] = "A. yes";
        q[4] = "B. no";
        q[12] = "A";
        bytes += packQuestion(q);
    }
    return bytes;
}

TEST(MaintenanceTerminalTest, DeleteThenMergeFromTheMenu) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "drive-c";
    std::filesystem::create_directories(drive);
    test::writeBytes(drive / "SCORE.CNT", "0\r\n");
    // The nth row belongs to bank TEST.00n, and its count must equal the number of records written
    // to that bank below.
    test::writeBytes(drive / "SUBJECT.DAT",
                     "\"Algebra\",2\r\n\"Botany\",3\r\n\"Chemistry\",4\r\n\"NO DATA\",0\r\n");
    test::writeBytes(drive / "TEST.001", bankBytes("algebra", 2));
    test::writeBytes(drive / "TEST.002", bankBytes("botany", 3));
    test::writeBytes(drive / "TEST.003", bankBytes("chemistry", 4));

    TmuxSession session(test::programOnDriveC(folder.path(), drive, false), folder.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    session.sendKeys({"h"});
    ASSERT_TRUE(session.waitFor("<C> Chemistry")) << session.capture();
    session.sendKeys({"a"});
    ASSERT_TRUE(session.waitFor("Please answer <Y>es or <N>o")) << session.capture();
    EXPECT_NE(session.capture().find("ALGEBRA?"), std::string::npos) << session.capture();
    session.sendKeys({"y"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    // The later rows move up and a "NO DATA" row fills the end, so the catalogue still has four
    // rows.
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"),
              "\"Botany\",3\r\n\"Chemistry\",4\r\n\"NO DATA\",0\r\n\"NO DATA\",0\r\n");
    // The banks are renumbered with their rows: old 002 is now 001, old 003 is now 002, and the
    // last number disappears.
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), bankBytes("botany", 3));
    EXPECT_EQ(test::readBytes(drive / "TEST.002"), bankBytes("chemistry", 4));
    EXPECT_FALSE(std::filesystem::exists(drive / "TEST.003"));

    session.sendKeys({"i"});
    // Chemistry was C before the deletion; the letters typed from here on follow the new order.
    ASSERT_TRUE(session.waitFor("<B> Chemistry")) << session.capture();
    session.sendKeys({"a"});
    ASSERT_TRUE(session.waitFor("The Scholarkeep - Merge Status")) << session.capture();
    EXPECT_NE(session.capture().find("<B> Chemistry"), std::string::npos) << session.capture();
    // Only A was picked, as the bank that grows; M merges Chemistry into it without B being typed.
    session.sendKeys({"m"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    // Botany now counts 3 + 4 = 7, and one of the two "NO DATA" rows is gone.
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"),
              "\"Botany\",7\r\n\"Chemistry\",4\r\n\"NO DATA\",0\r\n");
    // The merged records follow the bank's own, both in their old order.
    EXPECT_EQ(test::readBytes(drive / "TEST.001"),
              bankBytes("botany", 3) + bankBytes("chemistry", 4));
    // Merging copies: the source bank and its row stay as they were.
    EXPECT_EQ(test::readBytes(drive / "TEST.002"), bankBytes("chemistry", 4));

    session.sendKeys({"q"});
    EXPECT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();
    // Read after the pane is dead, since a running program has no exit status yet.
    EXPECT_EQ(session.exitStatus(), 0);
}

}  // namespace
}  // namespace sk
