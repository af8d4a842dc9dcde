// A learn run on a real terminal: tmux runs the built program on a fixture bank, the keys are
// typed as a user types them, and the score log is read from the disk afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/temp_folder.h"
#include "store/question_record.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

// A question kept in its stored order, so the letters on screen are the stored ones.
std::string questionRecordBytes(int n, char answer) {
    WorkingQuestion q{};
    const std::string s = std::to_string(n);
    const std::vector<std::string> lines = {"Question " + s + " stem", "", "A. Alpha " + s,
                                            "B. Beta " + s, "C. Gamma " + s};
    // Entries count from 1 while the vector counts from 0, so q[1] takes lines[0], the stem. With
    // five lines, entries 6 to 11 are set to empty strings.
    for (std::size_t i = 1; i <= 11; ++i) q[i] = i <= lines.size() ? lines[i - 1] : "";
    q[12] = std::string(1, answer);
    q[13] = makeReferenceField("Page " + s, true);
    return packQuestion(q);
}

TEST(StudyTerminalTest, LearnRunOfThreeQuestionsIsLogged) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "c";
    std::filesystem::create_directories(drive);
    // The records are joined without separators, so a question's place in the bank is its place in
    // this sum.
    test::writeBytes(drive / "TEST.001", questionRecordBytes(1, 'A') + questionRecordBytes(2, 'B') +
                                             questionRecordBytes(3, 'C'));
    // The count after the subject name has to agree with the three records written to TEST.001.
    test::writeBytes(drive / "SUBJECT.DAT", "\"Biology\",3\r\n\"NO DATA\",0\r\n");
    test::writeBytes(drive / "SCORE.CNT", "0\r\n");

    TmuxSession session(test::programOnDriveC(folder.path(), drive, true), folder.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    // Each key is sent only after the screen it belongs to has shown up, so a slow start cannot
    // put it into the wrong prompt. Menu letters act at once; the typed word "all" needs Enter.
    session.sendText("l");
    ASSERT_TRUE(session.waitFor("<A> Biology")) << session.capture();
    session.sendText("a");
    ASSERT_TRUE(session.waitFor("want to work with, or 'ALL':")) << session.capture();
    session.sendText("all");
    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("  1. Question 1 stem")) << session.capture();
    // The range ends at C because the fixture fills only three choices.
    ASSERT_TRUE(session.waitFor("(Enter: A - C)  or  <Escape> to Exit")) << session.capture();
    session.sendText("a");
    ASSERT_TRUE(session.waitFor("  2. Question 2 stem")) << session.capture();
    session.sendText("c");  // wrong: the try-again panel, then the same question again
    ASSERT_TRUE(session.waitFor("Please Try Again...")) << session.capture();
    EXPECT_TRUE(session.waitFor("Reference: Page 2")) << session.capture();
    session.sendKeys({"Space"});
    ASSERT_TRUE(session.waitFor("What do you think the CORRECT answer is?")) << session.capture();
    session.sendText("B");
    ASSERT_TRUE(session.waitFor("  3. Question 3 stem")) << session.capture();
    session.sendText("c");
    // The repeated question counts twice: a right, c wrong, B right, c right gives 3 of 4, or 75
    // percent. Lower-case keys match the stored capital letters.
    ASSERT_TRUE(session.waitFor("For a Final Score of   75.00%")) << session.capture();
    EXPECT_TRUE(session.waitFor("You Answered 4 Questions.  Scoring 3 out of 4"))
        << session.capture();

    const std::string log = test::readBytes(drive / "SCORES.DAT");
    // 10 leading characters, 30 for the padded subject and 15 for the result make 55. Stopping
    // here on a mismatch also keeps the substr calls below within range.
    ASSERT_EQ(log.size(), 55u) << log;
    // The leading characters vary between runs, so only the dashes at offsets 2 and 5 are checked.
    EXPECT_EQ(log.substr(2, 1) + log.substr(5, 1), "--");
    EXPECT_EQ(log.substr(10), "Biology" + std::string(23, ' ') + "Learn 4   75   ");
    EXPECT_EQ(test::readBytes(drive / "SCORE.CNT"), "1\r\n");

    session.sendKeys({"Enter"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();
    session.sendText("q");
    EXPECT_TRUE(test::waitUntil([&] { return session.paneDead(); })) << session.capture();
}

}  // namespace
}  // namespace sk
