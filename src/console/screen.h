#pragma once
// The text screen as a value: 25 rows of 80 (or 40) CP437 cells with colours, a cursor and the
// current colour pair. Every flow draws into it; a backend shows it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool operator==(const Cell&) const = default;
};

struct Cursor {
    int row = 1;
    int column = 1;
    bool visible = false;
    int firstScanLine = 6;
    int lastScanLine = 7;
    bool operator==(const Cursor&) const = default;
};

class Screen {
public:
    static constexpr int rows = 25;

    Screen();

    int width() const { return width_; }
    // Switches to 80 or 40 columns and blanks every cell.
    void setWidth(int columns);
    void setColours(int foreground, int background);
    int foreground() const { return fg_; }
    int background() const { return bg_; }

    // Every cell a blank in the current colours; cursor to row 1, column 1.
    void clearScreen();
    void locate(int row, int column);
    void locate(int row, int column, bool visible);
    void locate(int row, int column, bool visible, int firstScanLine, int lastScanLine);
    void showCursor(bool visible);
    const Cursor& cursor() const { return cursor_; }

    // Writes CP437 text at the cursor; text past the last column goes on at column 1 of the
    // next row, also from row 24 to row 25. A character in the last column of rows 24 and 25
    // leaves the cursor there, so the screen never scrolls from it.
    void print(std::string_view text);
    void printLine(std::string_view text = {});
    // Blanks from the cursor up to column n; from a cursor already past n, first goes to the
    // next row.
    void tabTo(int column);

    const Cell& at(int row, int column) const;
    // A row as UTF-8, all columns included (trailing blanks too).
    std::string rowText(int row) const;
    // A row as CP437 bytes.
    std::string rowBytes(int row) const;
    // The whole screen as UTF-8, one line per row, trailing blanks dropped: for test failures.
    std::string dump() const;

    bool operator==(const Screen&) const = default;

private:
    void newLine();
    void putChar(std::uint8_t ch);
    Cell& cell(int row, int column);

    int width_ = 80;
    int fg_ = 7;
    int bg_ = 0;
    Cursor cursor_;
    bool wrapPending_ = false;  // the last column of row 24 was written
    std::vector<Cell> cells_;
};

}  // namespace sk
