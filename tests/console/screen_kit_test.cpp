/*
 * Checks the shared screen drawings and key waits against a console on a scripted backend.
 * Drawings are compared cell by cell: rowBytes gives one CP437 byte per column, so offset n is
 * column n + 1, while rowText gives UTF-8, where a frame character takes three bytes. For the
 * waits, keys are queued on the backend first and the tones it recorded are compared afterwards.
 */
#include "console/screen_kit.h"

#include <gtest/gtest.h>

#include "console/scripted_backend.h"

namespace sk {
namespace {

class ScreenKitTest : public ::testing::Test {
protected:
    ScriptedBackend backend;
    Console console{backend};
    std::string row(int r) { return console.screen().rowText(r); }
};

TEST_F(ScreenKitTest, MessageBoxSpansRowsTwentyToTwentyFiveAndBlanksItsInside) {
    // Row 22 lies inside the box, so this text has to vanish, while the text in row 10 has to
    // stay.
    console.locate(22, 10);
    console.print("old prompt");
    console.locate(10, 1);
    console.print("above");
    drawMessageBox(console);
    EXPECT_EQ(console.screen().rowBytes(20), "\xC9" + std::string(78, '\xCD') + "\xBB");
    EXPECT_EQ(row(22), "║" + std::string(78, ' ') + "║");
    EXPECT_EQ(console.screen().rowBytes(25), "\xC8" + std::string(78, '\xCD') + "\xBC");
    EXPECT_EQ(row(10).substr(0, 5), "above");
    // Had filling the last cell of row 25 scrolled the screen, the top border would now be in row
    // 19.
    EXPECT_EQ(console.screen().rowBytes(19), std::string(80, ' '));  // nothing scrolled
}

TEST_F(ScreenKitTest, SubjectScreenWithAnEmptyNameKeepsItsFrame) {
    drawSubjectScreen(console, "");
    const std::string line = "\xC9" + std::string(74, '\xCD') + "\xBB";
    EXPECT_EQ(console.screen().rowBytes(2), "  " + line + "  ");
    const std::string r3 = console.screen().rowBytes(3);
    EXPECT_EQ(r3.substr(2, 1), "\xBA");
    EXPECT_EQ(r3.substr(5, 9), "SUBJECT: ");
    // The name has the 53 cells between the label, which ends at offset 13, and the time at offset
    // 67.
    EXPECT_EQ(r3.substr(14, 53), std::string(53, ' '));
    EXPECT_EQ(r3.substr(67, 8), "09:00:00");
    EXPECT_EQ(r3.substr(75, 5), "  \xBA  ");
    EXPECT_EQ(console.screen().rowBytes(4).substr(2, 1), "\xCC");
    EXPECT_EQ(console.screen().rowBytes(4).substr(77, 1), "\xB9");
    EXPECT_EQ(console.screen().rowBytes(12).substr(2, 76), "\xBA" + std::string(74, ' ') + "\xBA");
    EXPECT_EQ(console.screen().rowBytes(19), "  \xC8" + std::string(74, '\xCD') + "\xBC  ");
    EXPECT_EQ(console.screen().rowBytes(20).substr(0, 1), "\xC9");
}

TEST_F(ScreenKitTest, SubjectScreenNamesTheSubject) {
    drawSubjectScreen(console, "BIOLOGY 101");
    // The 30 are bytes: the frame character takes three of them, so they cover 28 columns.
    EXPECT_EQ(console.screen().rowText(3).substr(0, 30), "  ║  SUBJECT: BIOLOGY 101   ");
}

TEST_F(ScreenKitTest, SubjectScreenCutsANameThatWouldReachTheTime) {
    drawSubjectScreen(console, std::string(70, 'N'));
    const std::string r3 = console.screen().rowBytes(3);
    // A name is cut to 52 of its 53 cells, so one blank always parts it from the time.
    EXPECT_EQ(r3.substr(14, 53), std::string(52, 'N') + " ");
    EXPECT_EQ(r3.substr(67, 8), "09:00:00");
    EXPECT_EQ(console.screen().rowBytes(4).substr(2, 1), "\xCC");
}

TEST_F(ScreenKitTest, ProgressLineWithOneUnitOfWork) {
    // The bar's end marks stand in columns 10 and 70 (offsets 9 and 69), which leaves 59 cells
    // between them; filling columns 11 and 12 leaves 57 blank.
    drawProgressBar(console, 22, 4, 70);
    fillProgressBar(console, 22, 11, 1);
    fillProgressBar(console, 22, 12, 1);
    const std::string r = console.screen().rowBytes(22);
    EXPECT_EQ(r.substr(3, 7), "START \x10");
    EXPECT_EQ(r.substr(10, 2), "\xDB\xDB");
    EXPECT_EQ(r.substr(12, 57), std::string(57, ' '));
    EXPECT_EQ(r.substr(69, 8), "\x11 FINISH");
}

TEST_F(ScreenKitTest, WaitYesNoRefusesEnterAndEscWithTheWrongKeyTone) {
    backend.key(keys::enter).key(keys::esc).key("y");
    // Enter and Esc each cost one tone and the wait goes on; the small y is returned as a capital.
    EXPECT_EQ(waitYesNo(console), "Y");
    EXPECT_EQ(backend.tones(), (std::vector<ToneRecord>{{1000, 2}, {1000, 2}}));
    backend.key("n");
    EXPECT_EQ(waitYesNo(console), "N");
}

TEST_F(ScreenKitTest, WaitAnyKeyEndsOnAnExtendedKey) {
    backend.wait(0.5).key(keys::up).key("x");
    waitAnyKey(console);
    // The arrow key must be consumed whole: a remainder of it would be read here in place of the
    // x.
    EXPECT_EQ(console.readKey(), "x");
    EXPECT_TRUE(backend.tones().empty());
}

}  // namespace
}  // namespace sk
