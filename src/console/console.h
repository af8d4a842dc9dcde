#pragma once
// The console service: the screen, the keyboard, line input, tones, the program clock, random
// numbers and the command interpreter, over one backend.

#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/screen.h"

namespace sk {

enum class LineForm { wholeLine, singleItem, number };

class Console {
public:
    // How many keys typed ahead wait to be read; the PC's keyboard buffer held as many.
    static constexpr std::size_t typeAheadKeys = 15;

    explicit Console(Backend& backend);

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Backend& backend() { return backend_; }
    // Brings the display up to date now, for work that reads no keys for a while.
    void present() { backend_.present(screen_); }

    // Screen operations. setWidth(40) raises a DeviceError where the display has no 40
    // columns; the screen keeps its width then.
    void setWidth(int columns);
    void setColours(int foreground, int background) { screen_.setColours(foreground, background); }
    void clearScreen() { screen_.clearScreen(); }
    void locate(int row, int column) { screen_.locate(row, column); }
    void locate(int row, int column, bool visible) { screen_.locate(row, column, visible); }
    void locate(int row, int column, bool visible, int firstScanLine, int lastScanLine) {
        screen_.locate(row, column, visible, firstScanLine, lastScanLine);
    }
    void showCursor(bool visible) { screen_.showCursor(visible); }
    void print(std::string_view text) { screen_.print(text); }
    void printLine(std::string_view text = {}) { screen_.printLine(text); }
    void tabTo(int column) { screen_.tabTo(column); }
    // Writes text at a row and column in the current colours.
    void printAt(int row, int column, std::string_view text) {
        screen_.locate(row, column);
        screen_.print(text);
    }

    // The next key (one character, or code 0 and a scan code), or "" at once when none is
    // waiting, so that work which reads the keys between its steps runs at its own speed.
    // The screen is shown first. At most typeAheadKeys keys wait; the rest of what arrived
    // at once is dropped.
    std::string readKey();
    // The next key, sleeping until one comes or the deadline (a reading of elapsedSeconds())
    // has passed; then "". A screen that must change at a moment waits with that moment. It
    // may return "" sooner (a resized terminal), so callers draw what is due and wait again.
    std::string waitForKey(double deadline);
    // Waits for a key without a deadline (the screen is shown first).
    std::string waitKey();
    // The elapsedSeconds() reading at which the program clock shows its next second: the
    // deadline of a screen that shows the running time.
    double nextSecond();

    // Prompted line entry with echo and Backspace, ended by Enter. singleItem trims blanks,
    // takes a quoted entry up to its closing quote and refuses a comma outside quotes with
    // "Redo from start"; number also refuses what is not a number. Unless stayOnRow, the
    // cursor moves to column 1 of the next row afterwards. The typed text stops at
    // lastColumn (0: the column before the row's last), so that an entry inside a frame
    // stays inside it.
    std::string inputLine(std::string_view prompt, LineForm form, bool stayOnRow = false,
                          int lastColumn = 0);
    float inputNumber(std::string_view prompt, bool stayOnRow = false);

    // Blocks for the tone's length; 0 Hz is a pause.
    void tone(int hz, int ticks);

    // Clock reading of the program clock (the host clock moved by setDate and setTime), in
    // seconds since midnight; it starts again at 0 at midnight.
    double secondsSinceMidnight();
    // A reading for deadlines: seconds that never wrap or run backwards.
    double elapsedSeconds() { return backend_.monotonicSeconds(); }
    std::string dateText();  // mm-dd-yyyy
    std::string timeText();  // hh:mm:ss
    // Set the program clock for this run; a text in none of the accepted forms raises code 5.
    void setDate(std::string_view text);
    void setTime(std::string_view text);

    void reseedRandom();
    float randomFraction();

    void runCommandShell();

private:
    double programTime();
    // Shows the screen and takes in what arrives within waitMs (-1: until something does).
    void takeKeys(int waitMs);
    std::string nextPendingKey();
    std::string readLineText(std::string_view prompt, int lastColumn);
    bool pasteIntoLine(std::string_view pasted, std::string& text, std::size_t room);

    Backend& backend_;
    Screen screen_;
    std::deque<std::string> pending_;
    double clockOffset_ = 0;  // seconds added to the host's local time
    std::mt19937 random_;
};

// Key values of the keys the flows test for.
namespace keys {
inline const std::string enter = "\r";
inline const std::string esc = "\x1b";
inline const std::string backspace = "\b";
inline const std::string tab = "\t";
inline std::string extended(int scanCode) {
    return std::string(1, '\0') + char(scanCode);
}
inline const std::string up = extended(72);
inline const std::string down = extended(80);
inline const std::string left = extended(75);
inline const std::string right = extended(77);
inline const std::string home = extended(71);
inline const std::string end = extended(79);
inline const std::string pageUp = extended(73);
inline const std::string pageDown = extended(81);
inline const std::string insert = extended(82);
inline const std::string del = extended(83);
inline const std::string ctrlLeft = extended(115);
inline const std::string ctrlRight = extended(116);
inline const std::string altD = extended(32);
inline const std::string altG = extended(34);
inline const std::string altY = extended(21);
}  // namespace keys

// A letter key folded to its capital; other keys unchanged.
std::string upperKey(const std::string& key);

}  // namespace sk
