#include "study/answer_box.h"

#include <array>

#include "console/screen_kit.h"
#include "study/question_display.h"

namespace sk {

namespace {

constexpr int width = 65;
constexpr int boxLines = 5;
constexpr int firstRow = 14;    // line r is shown on row r + 14
constexpr int firstColumn = 7;  // column c of a line is screen column c + 7

// The box lines 1 to 5 and the sixth line below the box that a wrap from line 5 reaches;
// that one is not part of the answer, and filling it ends the answer.
class AnswerBox {
public:
    explicit AnswerBox(Console& console) : c_(console) {
        for (auto& line : lines_) line.assign(width, ' ');
    }

    // Runs the box until Enter, Escape or a full sixth line.
    bool run() {
        while (true) {
            c_.showCursor(false);
            c_.printAt(3, 68, c_.timeText().substr(0, 5));
            c_.locate(row_ + firstRow, column_ + firstColumn, true);
            const std::string key = c_.waitKey();
            if (key == keys::esc) return false;
            if (key == keys::enter) return true;
            if (key == keys::backspace || key == keys::del) {
                backspace();
            } else if (key == keys::up || key == keys::down || key == keys::left ||
                       key == keys::right) {
                move(key);
            } else if (key.size() == 1 && key[0] >= 32 && key[0] <= 125) {
                if (type(key[0])) return true;
            } else {
                wrongKeyTone(c_);
            }
        }
    }

    std::string line(int r) const { return lines_[static_cast<std::size_t>(r)]; }

private:
    std::string& current() { return lines_[static_cast<std::size_t>(row_)]; }
    void reprint(int r) { c_.printAt(r + firstRow, 1 + firstColumn, line(r)); }

    void backspace() {
        --column_;
        if (column_ >= 1) {
            std::string& text = current();
            text.erase(static_cast<std::size_t>(column_ - 1), 1);
            text.push_back(' ');
            reprint(row_);
        } else if (row_ > 1) {
            row_ -= 1;
            column_ = width;
        } else {
            // Nothing lies before the first column of the first line.
            wrongKeyTone(c_);
            column_ = 1;
        }
    }

    void move(const std::string& key) {
        if (key == keys::up) row_ -= 1;
        if (key == keys::down) row_ += 1;
        if (key == keys::left) column_ -= 1;
        if (key == keys::right) column_ += 1;
        if (column_ > width) {
            column_ = 1;
            row_ += 1;
        }
        if (row_ < 1) {
            wrongKeyTone(c_);
            row_ = 1;
            column_ = 1;
        }
        if (column_ < 1 && row_ == 1) {
            wrongKeyTone(c_);
            column_ = 1;
        }
        if (column_ < 1) {
            wrongKeyTone(c_);
            column_ = width;
            row_ -= 1;
        }
        if (row_ > boxLines) {
            wrongKeyTone(c_);
            row_ = boxLines;
        }
    }

    // Types one character; true when the answer is finished by a full sixth line.
    bool type(char ch) {
        current()[static_cast<std::size_t>(column_ - 1)] = ch;
        c_.printAt(row_ + firstRow, column_ + firstColumn, std::string(1, ch));
        column_ += 1;
        if (column_ <= width) return false;
        return wrap();
    }

    bool wrap() {
        if (row_ > boxLines) return true;
        const std::string text = current();
        const auto blank = text.rfind(' ');
        if (blank == std::string::npos) {
            row_ += 1;
            column_ = 1;
            return false;
        }
        const int j = static_cast<int>(blank) + 1;
        if (j == width) {
            if (row_ < boxLines) {
                row_ += 1;
                column_ = 1;
            } else {
                column_ = width;
            }
            return false;
        }
        // The word cut by the end of the line moves to the start of the next one.
        const std::string fragment = text.substr(static_cast<std::size_t>(j));
        current() = text.substr(0, static_cast<std::size_t>(j)) + std::string(fragment.size(), ' ');
        c_.printAt(row_ + firstRow, j + 1 + firstColumn, std::string(fragment.size(), ' '));
        row_ += 1;
        std::string& next = current();
        next = (fragment + next).substr(0, width);
        column_ = static_cast<int>(fragment.size()) + 1;
        reprint(row_);
        return false;
    }

    Console& c_;
    std::array<std::string, boxLines + 2> lines_;  // entries 1 to 6
    int row_ = 1;
    int column_ = 1;
};

}  // namespace

TypedAnswer typeAnswer(App& app) {
    using namespace glyph;
    Console& c = app.console;
    c.printAt(14, 3, frameLine(doubleSingleTeeRight, singleHorizontal, 74, doubleSingleTeeLeft));
    c.printAt(21, 1, frameLine(doubleTopLeft, doubleHorizontal, 78, doubleTopRight));
    c.printAt(24, 8, "Press <ENTER> after the answer has been entered completely.      ");
    for (int row = 15; row <= 19; ++row) c.printAt(row, 7, std::string(67, ' '));

    AnswerBox box(c);
    TypedAnswer answer;
    answer.escaped = !box.run();
    c.showCursor(false);
    for (int r = 1; r <= boxLines; ++r)
        app.study.answerLines[static_cast<std::size_t>(r)] = box.line(r);
    if (answer.escaped) return answer;
    for (int r = 1; r <= boxLines; ++r) answer.text += trimBlanks(box.line(r)) + " ";
    answer.text = trimBlanks(answer.text);
    return answer;
}

}  // namespace sk
