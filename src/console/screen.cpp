/*
 * Keeps the text screen in memory as a row-major vector of cells and moves a 1-based cursor over
 * it. Text goes through putChar, which advances the cursor after each character, while newLine
 * ends a row and is the only place that scrolls. The two share wrapPending_, the held-back wrap of
 * row 24; locate, clearScreen and setWidth drop it, so that it cannot act on a cursor placed
 * elsewhere.
 */
#include "console/screen.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"

namespace sk {

Screen::Screen() : cells_(rows * 80) {}

void Screen::setWidth(int columns) {
    // Anything but 40 counts as 80. The width is set before the cells are assigned, since every
    // index is computed from width_ and the vector must match it.
    width_ = columns == 40 ? 40 : 80;
    cells_.assign(static_cast<std::size_t>(rows * width_),
                  Cell{' ', std::uint8_t(fg_), std::uint8_t(bg_)});
    cursor_.row = 1;
    cursor_.column = 1;
    wrapPending_ = false;
}

void Screen::setColours(int foreground, int background) {
    // Values above 15 fold onto the 16 colours after the clamp: 20 gives 4, while 40 is first cut
    // to 31 and gives 15.
    fg_ = std::clamp(foreground, 0, 31) & 15;
    bg_ = std::clamp(background, 0, 15);
}

void Screen::clearScreen() {
    std::fill(cells_.begin(), cells_.end(), Cell{' ', std::uint8_t(fg_), std::uint8_t(bg_)});
    cursor_.row = 1;
    cursor_.column = 1;
    wrapPending_ = false;
}

void Screen::locate(int row, int column) {
    wrapPending_ = false;
    cursor_.row = std::clamp(row, 1, rows);
    cursor_.column = std::clamp(column, 1, width_);
}

void Screen::locate(int row, int column, bool visible) {
    locate(row, column);
    cursor_.visible = visible;
}

void Screen::locate(int row, int column, bool visible, int firstScanLine, int lastScanLine) {
    locate(row, column, visible);
    cursor_.firstScanLine = std::clamp(firstScanLine, 0, 7);
    cursor_.lastScanLine = std::clamp(lastScanLine, 0, 7);
}

void Screen::showCursor(bool visible) {
    cursor_.visible = visible;
}

Cell& Screen::cell(int row, int column) {
    // Unlike at, this checks no range; it relies on the cursor staying within the rows and width_.
    return cells_[static_cast<std::size_t>((row - 1) * width_ + (column - 1))];
}

const Cell& Screen::at(int row, int column) const {
    if (row < 1 || row > rows || column < 1 || column > width_)
        throw std::out_of_range("screen cell outside the screen");
    return cells_[static_cast<std::size_t>((row - 1) * width_ + (column - 1))];
}

// Moves to column 1 of the next row; from the last row the screen scrolls up one row. A
// wrap held back on row 24 is this line end.
void Screen::newLine() {
    cursor_.column = 1;
    if (std::exchange(wrapPending_, false)) {
        ++cursor_.row;
        return;
    }
    if (cursor_.row < rows) {
        ++cursor_.row;
        return;
    }
    // Moves rows 2 to 25 up by one; the cursor stays on row 25, now blanked in the current
    // colours.
    std::move(cells_.begin() + width_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - width_, cells_.end(), Cell{' ', std::uint8_t(fg_), std::uint8_t(bg_)});
}

// The last column of row 24 keeps the cursor there with the wrap held back, so that only
// a further character goes on to row 25; the last column of row 25 keeps it for good.
void Screen::putChar(std::uint8_t ch) {
    if (std::exchange(wrapPending_, false)) {
        cursor_.column = 1;
        ++cursor_.row;
    }
    cell(cursor_.row, cursor_.column) = Cell{ch, std::uint8_t(fg_), std::uint8_t(bg_)};
    if (cursor_.column < width_) {
        ++cursor_.column;
    } else if (cursor_.row < rows - 1) {
        cursor_.column = 1;
        ++cursor_.row;
    } else if (cursor_.row == rows - 1) {
        wrapPending_ = true;
    }
}

void Screen::print(std::string_view text) {
    for (unsigned char ch : text) putChar(ch);
}

void Screen::printLine(std::string_view text) {
    print(text);
    newLine();
}

void Screen::tabTo(int column) {
    column = std::clamp(column, 1, width_);
    // From column 12 of row 3, tabTo(10) goes to row 4, writes nine blanks and stops on column 10,
    // which is left as it was.
    if (cursor_.column > column) newLine();
    while (cursor_.column < column) putChar(' ');
}

std::string Screen::rowBytes(int row) const {
    std::string out;
    for (int c = 1; c <= width_; ++c) out += static_cast<char>(at(row, c).ch);
    return out;
}

std::string Screen::rowText(int row) const {
    return cp437ToUtf8(rowBytes(row));
}

std::string Screen::dump() const {
    std::string out;
    for (int r = 1; r <= rows; ++r) {
        std::string line = rowBytes(r);
        // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += cp437ToUtf8(line);
        out += '\n';
    }
    return out;
}

}  // namespace sk
