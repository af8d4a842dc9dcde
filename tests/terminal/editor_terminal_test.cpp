// The question editor of the built program on a real terminal: a subject is created and a
// question typed through tmux, with a word wrap, a graphics character (Alt+G arrives as ESC g),
// insert mode and Ctrl+Y, and the record is read back from the bank.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "console/temp_folder.h"
#include "store/question_record.h"
#include "terminal/tmux_session.h"

namespace sk {
namespace {

using test::TmuxSession;

class EditorTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(std::filesystem::exists(SCHOLARKEEP_BINARY)) << SCHOLARKEEP_BINARY;
        std::filesystem::create_directories(drive);
    }

    // The program on drive C with this catalogue, the subject created from the main menu
    // (E): its editor shows the first question.
    void openEditorOnNewSubject(const std::string& catalogue, const std::string& subject) {
        test::writeBytes(drive / "SUBJECT.DAT", catalogue);
        test::writeBytes(drive / "SCORE.CNT", "0\r\n");
        session_.emplace(test::programOnDriveC(folder.path(), drive, false), folder.path());
        ASSERT_TRUE(session_->started());
        ASSERT_TRUE(session_->waitFor("M A I N     M E N U")) << session_->capture();
        session_->sendKeys({"e"});
        ASSERT_TRUE(session_->waitFor("<A>")) << session_->capture();
        session_->sendText(subject);
        session_->sendKeys({"Enter"});
        ASSERT_TRUE(session_->waitFor("Question   1 of   1")) << session_->capture();
    }

    test::TempFolder folder;
    const std::filesystem::path drive = folder.path() / "c";
    std::optional<TmuxSession> session_;
};

TEST_F(EditorTerminalTest, CreateASubjectAndTypeAQuestionWithWrapGraphicsAndInsert) {
    std::string freshCatalogue;
    for (int slot = 1; slot <= 20; ++slot) freshCatalogue += "\"NO DATA\",0\r\n";
    ASSERT_NO_FATAL_FAILURE(openEditorOnNewSubject(freshCatalogue, "Ocean"));
    TmuxSession& session = *session_;

    // 60 letters, a blank and "tail": the "l" lands in column 65 and "tail" wraps to line 2.
    session.sendText(std::string(60, 'w') + " tail?");
    session.sendKeys({"Enter", "Enter"});
    session.sendText("A. ");
    session.sendKeys({"M-g", "q", "M-g"});  // graphics mode: q is a double vertical line
    session.sendText(" box");
    session.sendKeys({"Enter"});
    session.sendText("B. no");
    // Ctrl+Y reaches the program (the terminal's own use of it is off while it runs) and
    // erases the line.
    session.sendKeys({"Enter"});
    session.sendText("junk");
    session.sendKeys({"C-y"});
    // Insert mode at the start of line 1 pushes the line right instead of overwriting it.
    session.sendKeys({"Home", "IC", "X", "C-a"});
    ASSERT_TRUE(session.waitFor("CORRECT ANSWER:")) << session.capture();
    session.sendKeys({"a", "Enter"});
    ASSERT_TRUE(session.waitFor("RANDOMIZED?")) << session.capture();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("Do you want to make any changes")) << session.capture();
    EXPECT_NE(session.capture().find("A. ║ box"), std::string::npos) << session.capture();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("Do you want add more questions")) << session.capture();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    WorkingQuestion expected;
    const std::string lines[] = {"X" + std::string(60, 'w'), "tail?", "", "A. \xBA box", "B. no"};
    for (std::size_t k = 1; k <= 11; ++k) expected[k] = k <= 5 ? lines[k - 1] : "";
    expected[12] = "A";
    expected[13] = makeReferenceField("None Listed.", true);
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), packQuestion(expected));
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), "\"Ocean\",1\r\n");
}

TEST_F(EditorTerminalTest, AQuestionPastedIntoTheEditorArrivesWhole) {
    ASSERT_NO_FATAL_FAILURE(openEditorOnNewSubject("\"NO DATA\",0\r\n", "Cells"));
    TmuxSession& session = *session_;

    // Far more than 15 keys of type-ahead, pasted at once with the terminal's paste brackets
    // (tmux sends them because the program asked for them).
    const std::string question =
        "Which of the following is found in plant cells but not in animal cells, as a rule?";
    session.tmux({"set-buffer", "--", question + "\n\nA. Mitochondria\nB. Chloroplasts"});
    session.tmux({"paste-buffer", "-p"});
    ASSERT_TRUE(session.waitFor("B. Chloroplasts")) << session.capture();
    session.sendKeys({"C-a"});
    ASSERT_TRUE(session.waitFor("CORRECT ANSWER:")) << session.capture();
    session.sendKeys({"b", "Enter"});
    ASSERT_TRUE(session.waitFor("RANDOMIZED?")) << session.capture();
    session.sendKeys({"y"});
    ASSERT_TRUE(session.waitFor("Do you want to make any changes")) << session.capture();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("Do you want add more questions")) << session.capture();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    WorkingQuestion expected;
    const std::string lines[] = {
        "Which of the following is found in plant cells but not in animal",
        "cells, as a rule?",
        "",
        "A. Mitochondria",
        "B. Chloroplasts",
    };
    for (std::size_t k = 1; k <= 11; ++k) expected[k] = k <= 5 ? lines[k - 1] : "";
    expected[12] = "B";
    expected[13] = makeReferenceField("None Listed.", false);
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), packQuestion(expected));
    EXPECT_EQ(test::readBytes(drive / "SUBJECT.DAT"), "\"Cells\",1\r\n");
}

TEST_F(EditorTerminalTest, TheCodePagesLettersAreTypedAndPastedAsTheyAre) {
    ASSERT_NO_FATAL_FAILURE(openEditorOnNewSubject("\"NO DATA\",0\r\n", "French"));
    TmuxSession& session = *session_;

    // Typed in UTF-8, as a national keyboard layout sends them, then a paste with typographic
    // quotes and a Greek letter.
    session.sendText("caf\xC3\xA9 \xC3\xB1 \xC3\xBC \xC3\x9F");
    session.sendKeys({"Enter", "Enter"});
    session.tmux({"set-buffer", "--",
                  "A. \xE2\x80\x9C\xCE\xB1\xE2\x80\x9D is \xC2\xBD\nB. caf\xC3\xA9\xE2\x80\x99s"});
    session.tmux({"paste-buffer", "-p"});
    ASSERT_TRUE(session.waitFor("B. caf\xC3\xA9's")) << session.capture();
    EXPECT_NE(session.capture().find("caf\xC3\xA9 \xC3\xB1 \xC3\xBC \xC3\x9F"), std::string::npos)
        << session.capture();
    session.sendKeys({"C-a"});
    ASSERT_TRUE(session.waitFor("CORRECT ANSWER:")) << session.capture();
    session.sendKeys({"a", "Enter"});
    ASSERT_TRUE(session.waitFor("RANDOMIZED?")) << session.capture();
    session.sendKeys({"y"});
    ASSERT_TRUE(session.waitFor("Do you want to make any changes")) << session.capture();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("Do you want add more questions")) << session.capture();
    session.sendKeys({"n"});
    ASSERT_TRUE(session.waitFor("M A I N     M E N U")) << session.capture();

    WorkingQuestion expected;
    const std::string lines[] = {"caf\x82 \xA4 \x81 \xE1", "", "A. \"\xE0\" is \xAB",
                                 "B. caf\x82's"};
    for (std::size_t k = 1; k <= 11; ++k) expected[k] = k <= 4 ? lines[k - 1] : "";
    expected[12] = "A";
    expected[13] = makeReferenceField("None Listed.", false);
    EXPECT_EQ(test::readBytes(drive / "TEST.001"), packQuestion(expected));
}

}  // namespace
}  // namespace sk
