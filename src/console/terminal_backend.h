#pragma once
// The backend of a real terminal, through ncursesw: draws the cells that changed, reads the
// key bytes itself from standard input (raw mode, so Ctrl+C, Ctrl+S, Ctrl+Y and Ctrl+Z are
// keys), rings the bell for tones and hands the terminal to the command interpreter.
// Whatever it changes in the terminal and the process is undone on every way out.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/key_decoder.h"
#include "console/screen.h"

typedef struct screen SCREEN;

namespace sk {

// Undo actions, run newest first and only once: on restore() or at destruction.
class TerminalGuard {
public:
    TerminalGuard() = default;
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;
    ~TerminalGuard() { restore(); }

    void onRestore(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
    void restore();

private:
    std::vector<std::function<void()>> undo_;
};

class TerminalBackend : public Backend {
public:
    // Whether standard input and output are a terminal this library can drive; if not, why.
    static bool terminalAvailable(std::string& why);

    // Takes over the terminal; bell false keeps tones silent (and a sounding tone then
    // returns at once; a pause keeps its length). Throws std::runtime_error when
    // the terminal cannot be set up.
    explicit TerminalBackend(bool bell);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const Screen& screen) override;
    // Throws ProgramExit{128 + signal} after restoring the terminal when the program was told
    // to stop (SIGTERM, SIGINT) or the terminal hung up (SIGHUP, end of input). Where the
    // program reaches no poll or update within a second of the signal (long work, a call that
    // blocks), the signal's deadline restores the terminal and ends the process itself.
    std::vector<std::string> pollKeys(int waitMs) override;
    double localTime() override;
    double monotonicSeconds() override;
    void tone(int hz, double ticks) override;
    void runCommandShell() override;
    bool supportsWidth40() const override { return false; }

private:
    void actOnSignals();
    bool takeInput(int timeoutMs, double& now);
    void readWaitingInput(double now);
    std::vector<std::string> dropUnseenKeys(int waitMs);
    void hangUp();
    void resize();
    bool fitsOnTerminal(const Screen& screen) const;
    void askForSize(const Screen& screen);
    void showSizeNotice(const Screen& screen);
    void drawCell(int row, int column, const Cell& cell);
    void placeCursor(const Cursor& cursor);
    void sendCursorShape(const Cursor& cursor);
    // The terminal's Alt key mode and cursor shape: the program's while it runs, the user's
    // while the command interpreter runs and after the end.
    void setTerminalModes();
    void restoreTerminalModes();
    // The curses attributes and colour pair that show a PC foreground on a PC background.
    void colourFor(int fg, int bg, unsigned& attributes, short& pair);
    short pairFor(short fg, short bg);
    void writeScreenText(const Screen& screen);

    bool bell_;
    bool utf8_ = false;
    SCREEN* curses_ = nullptr;
    bool closed_ = false;   // the terminal was given back; nothing more is drawn or read
    int exitStatus_ = 129;  // what the program ends with once the terminal is given back
    KeyDecoder decoder_;

    Screen last_;  // what the terminal shows, when shown is true
    bool shown_ = false;
    bool noticeShown_ = false;
    // Before the first screen is shown the program has changed nothing: a terminal too small
    // for it is asked once to grow, and the size notice offers a key that quits.
    bool screenShown_ = false;
    bool sizeAsked_ = false;
    int cursorMode_ = -1;          // the last curs_set value sent
    int cursorShape_ = -1;         // the last cursor shape sent, -1 while the user's is in force
    std::string userCursorShape_;  // puts the user's shape back; empty: no shape control
    std::map<int, short> pairs_;
    short nextPair_ = 1;
    int defaultPair_ = -1;         // the colours of pair 0, as curses foreground * 256 + background
    std::vector<wchar_t> glyphs_;  // per CP437 code, in a UTF-8 locale
    std::vector<unsigned> fallbacks_;  // per CP437 code otherwise: line drawing or ASCII

    TerminalGuard guard_;  // last member: it undoes the changes before the rest goes
};

}  // namespace sk
