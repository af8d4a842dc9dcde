/*
 * Fixes where printed text lands on a Screen, where the cursor stops and which colours the cells
 * take. Rows and columns count from 1, while rowText is a string counted from 0, so column 78 is
 * at offset 77. Several tests put "top" on row 1 as a marker: it would move or vanish if the
 * screen scrolled.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(Screen, PrintWrapsToTheNextRowAndKeepsColours) {
    Screen s;
    s.setColours(14, 1);
    s.locate(3, 78);
    s.print("abcde");
    // From column 78, "abc" fills columns 78 to 80 and "de" goes on in columns 1 and 2 of row 4,
    // which leaves the cursor at column 3.
    EXPECT_EQ(s.rowText(3).substr(77), "abc");
    EXPECT_EQ(s.rowText(4).substr(0, 2), "de");
    EXPECT_EQ(s.at(4, 2), (Cell{'e', 14, 1}));
    EXPECT_EQ(s.cursor().row, 4);
    EXPECT_EQ(s.cursor().column, 3);
}

TEST(Screen, LastColumnOfTheBottomRowsNeverScrolls) {
    for (int row : {24, 25}) {
        Screen s;
        s.locate(1, 1);
        s.print("top");
        s.locate(row, 80);
        s.print("X");
        EXPECT_EQ(s.rowText(1).substr(0, 3), "top") << "row " << row;
        EXPECT_EQ(s.at(row, 80).ch, 'X');
        // Filling column 80 does not yet move the cursor down; the row changes when more text
        // follows.
        EXPECT_EQ(s.cursor().row, row);
    }
}

TEST(Screen, TextPastRow24ContinuesOnRow25) {
    Screen s;
    s.locate(1, 1);
    s.print("top");
    s.locate(24, 79);
    s.print("abcd");
    EXPECT_EQ(s.rowText(24).substr(78), "ab");
    EXPECT_EQ(s.rowText(25).substr(0, 3), "cd ");
    EXPECT_EQ(s.cursor().row, 25);
    EXPECT_EQ(s.cursor().column, 3);
    EXPECT_EQ(s.rowText(1).substr(0, 3), "top");

    // The last column of row 24 and a line end: row 25, without a scroll.
    s.locate(24, 80);
    // The full row and the line end together move down one row, not two.
    s.printLine("X");
    EXPECT_EQ(s.cursor().row, 25);
    EXPECT_EQ(s.cursor().column, 1);
    EXPECT_EQ(s.rowText(1).substr(0, 3), "top");
    EXPECT_EQ(s.at(24, 80).ch, 'X');

    // Row 25 stops at its last column.
    s.locate(25, 79);
    // "y" takes column 79 and "z" column 80; with no row below, "!" then overwrites "z".
    s.print("yz!");
    EXPECT_EQ(s.rowText(25).substr(78), "y!");
    EXPECT_EQ(s.rowText(1).substr(0, 3), "top");

    // The message box's side rows still end where they began.
    s.locate(24, 1);
    s.print("|");
    s.tabTo(80);
    s.print("|");
    s.locate(25, 1);
    s.print("=");
    EXPECT_EQ(s.at(24, 80).ch, '|');
    EXPECT_EQ(s.at(25, 1).ch, '=');
}

TEST(Screen, TabToWritesBlanksUpToTheColumn) {
    Screen s;
    s.setColours(7, 4);
    s.locate(5, 10);
    s.print("|");
    // The bar at column 10 leaves the cursor at 11, so the blanks cover columns 11 to 19, in the
    // current colours.
    s.tabTo(20);
    s.print("|");
    EXPECT_EQ(s.rowText(5).substr(9, 11), "|         |");
    EXPECT_EQ(s.at(5, 15).bg, 4);
}

TEST(Screen, TabToFromPastTheColumnGoesToTheNextRow) {
    Screen s;
    s.locate(7, 76);
    // Column 75 already lies behind the cursor at 76, so the move ends on row 8.
    s.tabTo(75);
    EXPECT_EQ(s.cursor().row, 8);
    EXPECT_EQ(s.cursor().column, 75);
}

TEST(Screen, PrintLineEndsAtColumnOneOfTheNextRow) {
    Screen s;
    s.locate(2, 30);
    s.printLine("x");
    EXPECT_EQ(s.cursor().row, 3);
    EXPECT_EQ(s.cursor().column, 1);
}

TEST(Screen, ClearScreenUsesTheCurrentBackground) {
    Screen s;
    s.print("junk");
    s.setColours(15, 1);
    s.clearScreen();
    EXPECT_EQ(s.at(1, 1), (Cell{' ', 15, 1}));
    EXPECT_EQ(s.at(25, 80), (Cell{' ', 15, 1}));
    EXPECT_EQ(s.cursor().row, 1);
}

TEST(Screen, FortyColumnsWrapAtColumnForty) {
    Screen s;
    s.setWidth(40);
    s.locate(1, 39);
    s.print("abc");
    EXPECT_EQ(s.width(), 40);
    EXPECT_EQ(s.rowText(2).substr(0, 1), "c");
}

TEST(Screen, RowTextShowsBoxDrawingAsUnicode) {
    Screen s;
    s.print("\xC9\xCD\xBB");
    // Nine bytes are three characters, as each box character takes three in UTF-8.
    EXPECT_EQ(s.rowText(1).substr(0, 9), "╔═╗");
}

TEST(Screen, CursorShapeAndVisibility) {
    Screen s;
    s.locate(4, 5, true, 0, 7);
    EXPECT_TRUE(s.cursor().visible);
    EXPECT_EQ(s.cursor().firstScanLine, 0);
    s.showCursor(false);
    EXPECT_FALSE(s.cursor().visible);
}

}  // namespace
}  // namespace sk
