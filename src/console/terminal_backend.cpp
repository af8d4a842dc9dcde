#include "console/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "console/cp437.h"
#include "console/host_clock.h"
#include "console/program_exit.h"

// term.h defines these as macros for the capability names; they clash with ordinary words.
#undef lines
#undef columns
#undef bell
#undef tone

namespace sk {
namespace {

// What the signal handlers share with the program. Lock-free atomics and plain data written
// before the handlers are installed: both are safe to touch from a handler.
std::atomic<int> exitSignal{0};
std::atomic<bool> resizeSignal{false};
std::atomic<bool> crashRestoreDone{false};
char crashRestoreText[512];
std::size_t crashRestoreLength = 0;
struct termios savedTermios;  // as the terminal was before the program took it
bool termiosSaved = false;

constexpr int exitSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// The process of the command interpreter while it runs, so that a forced exit ends it too.
std::atomic<pid_t> shellChild{0};

// An exit signal is acted on at the next screen update or key poll, where every file is
// closed on the way out. Long work or a call that blocks may keep the program from those for
// long; a second later the deadline ends the process from the signal handler itself.
constexpr unsigned exitDeadlineSeconds = 1;

// Gives the terminal back from a signal handler, once: the prepared restore text (unless the
// screen is the user's already) and the terminal's own settings.
void restoreFromHandler(bool screenIsTheUsers) {
    if (crashRestoreDone.exchange(true)) return;
    if (crashRestoreLength > 0 && !screenIsTheUsers) {
        ssize_t written = write(STDOUT_FILENO, crashRestoreText, crashRestoreLength);
        (void)written;
    }
    if (termiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

extern "C" void onExitSignal(int signal) {
    int none = 0;
    if (exitSignal.compare_exchange_strong(none, signal)) alarm(exitDeadlineSeconds);
}

// Gives the terminal back as a crash does and ends the process with the exit signal's status.
// Writes that must stay whole hold this signal back until they are done (ExitDeferral).
extern "C" void onExitDeadline(int) {
    if (exitSignal.load() == 0) return;
    // A command interpreter running on the terminal goes too, and its process group gives
    // the terminal back, so that restoring it does not stop this process (SIGTTOU). While it
    // ran, the screen was already the user's.
    const pid_t child = shellChild.load();
    if (child > 0) kill(child, SIGHUP);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, nullptr);
    if (child > 0) tcsetpgrp(STDIN_FILENO, getpgrp());
    restoreFromHandler(child > 0);
    _exit(128 + exitSignal.load());
}

extern "C" void onResizeSignal(int) {
    resizeSignal.store(true);
}

// Gives the terminal back as well as a dying process can, then dies of the same signal.
extern "C" void onCrashSignal(int signal) {
    restoreFromHandler(false);
    raise(signal);  // the handler was reset to the default on entry
}

// A terminfo string without its padding marks ($<5>), or "" when the terminal lacks it.
std::string terminfoText(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p;) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close) {
                p = close + 1;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

// While the program runs, xterm is asked to send Alt+key as ESC and the key rather than as a
// character with the eighth bit set (metaSendsEscape, altSendsEscape), which a UTF-8 locale
// turns into a letter such as "ä". The terminal's own setting is saved first and put back
// on the way out; terminals without these modes ignore them. Pastes are asked to come
// bracketed (ESC [ 200 ~ ... ESC [ 201 ~), so that the decoder can tell them from typing; on
// the way out the mode is turned off before the saved setting is put back, for terminals
// that switch it but keep no saved setting (a shell that wants it turns it on again).
constexpr std::string_view keyModesSet =
    "\x1b[?1036s\x1b[?1039s\x1b[?2004s\x1b[?1036h\x1b[?1039h\x1b[?2004h";
constexpr std::string_view keyModesRestored = "\x1b[?1036r\x1b[?1039r\x1b[?2004l\x1b[?2004r";

// The terminal's control for the cursor's shape (DECSCUSR), from its description; empty
// when it has none. Shape 0 is the user's own, 1 a blinking block, 3 a blinking underline.
std::string cursorShapeText(int shape) {
    const char* format = tigetstr(const_cast<char*>("Ss"));
    if (format == nullptr || format == reinterpret_cast<char*>(-1)) return {};
    const char* text = tiparm(format, shape);
    return text ? std::string(text) : std::string();
}

void writeAll(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// PC palette number (0 black, 1 blue, ... 6 brown, 7 light grey; 8 to 15 the bright ones)
// to the curses colour number, whose order has red and blue swapped.
short cursesColour(int pc) {
    static constexpr short base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return static_cast<short>(base[pc & 7] + ((pc & 8) ? 8 : 0));
}

// Plain ASCII stand-ins for the code page's glyphs, where the terminal can show no better.
// clang-format off
constexpr std::string_view asciiLookalikes =
    " oo****.#o#mfdd*><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>###|++++++|+++++"
    "++++-++++++++-+++++++++++++#####"
    "aBGpEsutFOOdfenn=+><()/~o..vn2# ";
// clang-format on
static_assert(asciiLookalikes.size() == 256);

// The line-drawing character of the terminal's alternate set for the box-drawing codes
// 179 to 218 (single and double lines alike), or 0 for the block and shading codes.
// clang-format off
chtype lineDrawing(int code) {
    switch (code) {
        case 179: case 186: return ACS_VLINE;
        case 196: case 205: return ACS_HLINE;
        case 180: case 181: case 182: case 185: return ACS_RTEE;
        case 195: case 198: case 199: case 204: return ACS_LTEE;
        case 193: case 202: case 207: case 208: return ACS_BTEE;
        case 194: case 203: case 209: case 210: return ACS_TTEE;
        case 197: case 206: case 215: case 216: return ACS_PLUS;
        case 183: case 184: case 187: case 191: return ACS_URCORNER;
        case 188: case 189: case 190: case 217: return ACS_LRCORNER;
        case 192: case 200: case 211: case 212: return ACS_LLCORNER;
        case 201: case 213: case 214: case 218: return ACS_ULCORNER;
        case 219: return ACS_BLOCK;
        case 176: return ACS_BOARD;
        case 177: case 178: return ACS_CKBOARD;
        case 16: case 26: return ACS_RARROW;
        case 17: case 27: return ACS_LARROW;
        case 24: case 30: return ACS_UARROW;
        case 25: case 31: return ACS_DARROW;
        case 7: case 249: case 250: return ACS_BULLET;
        case 241: return ACS_PLMINUS;
        case 242: return ACS_GEQUAL;
        case 243: return ACS_LEQUAL;
        case 227: return ACS_PI;
        case 248: return ACS_DEGREE;
        case 156: return ACS_STERLING;
        case 254: return ACS_BULLET;
        default: return 0;
    }
}
// clang-format on

void setAction(int signal, void (*handler)(int), int flags, struct sigaction* old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, old);
}

}  // namespace

void TerminalGuard::restore() {
    while (!undo_.empty()) {
        auto undo = std::move(undo_.back());
        undo_.pop_back();
        undo();
    }
}

bool TerminalBackend::terminalAvailable(std::string& why) {
    if (!isatty(STDIN_FILENO)) {
        why = "standard input is not a terminal; run the program in a terminal window";
        return false;
    }
    if (!isatty(STDOUT_FILENO)) {
        why = "standard output is not a terminal; run the program in a terminal window";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        why = "the terminal type is not set (the TERM environment variable is empty)";
        return false;
    }
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        why = std::string("the terminal type '") + term + "' is unknown to this system";
        return false;
    }
    // A terminal that cannot place the cursor (such as "dumb") cannot show the screen.
    const bool addressable = !terminfoText("cup").empty();
    del_curterm(cur_term);
    if (!addressable) {
        why = std::string("the terminal type '") + term +
              "' cannot place the cursor, so it cannot show the program's screen";
        return false;
    }
    return true;
}

TerminalBackend::TerminalBackend(bool bell) : bell_(bell) {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);

    // The terminal's own settings, to go back to whatever happens.
    struct termios original {};
    if (tcgetattr(STDIN_FILENO, &original) != 0)
        throw std::runtime_error("cannot read the terminal settings");
    guard_.onRestore([original] { tcsetattr(STDIN_FILENO, TCSADRAIN, &original); });

    // Installed before curses starts, so that it leaves these signals to us. SA_RESTART
    // keeps reads and writes going; poll and nanosleep return early on a signal regardless.
    exitSignal.store(0);
    resizeSignal.store(false);
    auto oldActions = std::make_shared<std::vector<std::pair<int, struct sigaction>>>();
    for (int signal : exitSignals) {
        struct sigaction old {};
        setAction(signal, onExitSignal, SA_RESTART, &old);
        oldActions->emplace_back(signal, old);
    }
    {
        struct sigaction old {};
        setAction(SIGWINCH, onResizeSignal, SA_RESTART, &old);
        oldActions->emplace_back(SIGWINCH, old);
        setAction(SIGALRM, onExitDeadline, 0, &old);
        oldActions->emplace_back(SIGALRM, old);
    }
    guard_.onRestore([oldActions] {
        alarm(0);
        for (auto& [signal, old] : *oldActions) sigaction(signal, &old, nullptr);
    });

    curses_ = newterm(nullptr, stdout, stdin);
    if (curses_ == nullptr) throw std::runtime_error("cannot start the terminal screen");
    // Put back after curses has ended (it is undone before this), so nothing of curses
    // follows it on the wire.
    userCursorShape_ = cursorShapeText(0);
    guard_.onRestore([this] { restoreTerminalModes(); });
    guard_.onRestore([this] {
        endwin();
        delscreen(curses_);
        curses_ = nullptr;
        closed_ = true;
    });
    setTerminalModes();
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    typeahead(-1);  // otherwise waiting input cuts screen updates short
    leaveok(stdscr, TRUE);
    curs_set(0);
    cursorMode_ = 0;
    if (has_colors()) {
        start_color();
        // Pair 0 is what curses returns to after every update: make it the program's usual
        // bright white on black, so that a changed cell in those colours costs no colour
        // changes on the wire.
        if (COLORS >= 16) {
            assume_default_colors(cursesColour(15), cursesColour(0));
            defaultPair_ = cursesColour(15) * 256 + cursesColour(0);
        } else {
            defaultPair_ = cursesColour(7) * 256 + cursesColour(0);
        }
    }

    // Raw mode as the keys need it: no flow control, no signals from keys, CR stays CR.
    struct termios keys {};
    tcgetattr(STDIN_FILENO, &keys);
    keys.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    keys.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &keys);
    def_prog_mode();

    // What a crash writes: normal attributes, the cursor shown, the normal screen back.
    std::string restoreText = terminfoText("sgr0") + terminfoText("cnorm") + terminfoText("rmcup") +
                              std::string(keyModesRestored) + userCursorShape_ + "\r\n";
    crashRestoreLength = std::min(restoreText.size(), sizeof crashRestoreText);
    std::memcpy(crashRestoreText, restoreText.data(), crashRestoreLength);
    savedTermios = original;
    termiosSaved = true;
    crashRestoreDone.store(false);
    auto oldCrashActions = std::make_shared<std::vector<std::pair<int, struct sigaction>>>();
    for (int signal : crashSignals) {
        struct sigaction old {};
        setAction(signal, onCrashSignal, SA_RESETHAND, &old);
        oldCrashActions->emplace_back(signal, old);
    }
    guard_.onRestore([oldCrashActions] {
        for (auto& [signal, old] : *oldCrashActions) sigaction(signal, &old, nullptr);
        crashRestoreLength = 0;
        termiosSaved = false;
    });

    // One glyph per code: Unicode where the locale can show it in one column, else the
    // terminal's line drawing or an ASCII look-alike.
    glyphs_.assign(256, L' ');
    fallbacks_.assign(256, ' ');
    for (int code = 0; code < 256; ++code) {
        auto glyph = static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(code)));
        char ascii = asciiLookalikes[code];
        glyphs_[static_cast<std::size_t>(code)] =
            utf8_ && wcwidth(glyph) == 1 ? glyph : static_cast<wchar_t>(ascii);
        chtype line = (code >= 128 || code < 32) ? lineDrawing(code) : 0;
        fallbacks_[static_cast<std::size_t>(code)] =
            line ? static_cast<unsigned>(line) : static_cast<unsigned char>(ascii);
    }
    erase();
    clearok(curscr, TRUE);
    // Until it has once been suspended and resumed, curses sends the cursor moves of an
    // update on their own, apart from the text: the clock's change would cost two writes a
    // second. Suspended here, before anything is drawn, the first update resumes it, and
    // every update is one write. Suspending gave the terminal its own line settings back:
    // the keys typed before the first update come raw all the same.
    endwin();
    reset_prog_mode();
}

TerminalBackend::~TerminalBackend() {
    guard_.restore();
}

void TerminalBackend::actOnSignals() {
    if (closed_) return;
    if (int signal = exitSignal.load()) {
        alarm(0);  // acted on in time: the files are closed on the way out
        guard_.restore();
        exitStatus_ = 128 + signal;
        throw ProgramExit{exitStatus_};
    }
    if (resizeSignal.exchange(false)) resize();
}

void TerminalBackend::hangUp() {
    exitSignal.store(SIGHUP);
    actOnSignals();
}

void TerminalBackend::resize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    shown_ = false;
    noticeShown_ = false;
}

bool TerminalBackend::fitsOnTerminal(const Screen& screen) const {
    return LINES >= Screen::rows && COLS >= std::max(80, screen.width());
}

// The window-size request of xterm and the many terminals that took it over (CSI 8 ; rows ;
// columns t), then a moment's wait for the size to change. A terminal that refuses it, or
// does not know it, stays as it is.
void TerminalBackend::askForSize(const Screen& screen) {
    sizeAsked_ = true;
    const int rows = std::max(LINES, Screen::rows);
    const int columns = std::max(COLS, std::max(80, screen.width()));
    writeAll("\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t");
    constexpr double wait = 0.5;
    const double end = monotonicSeconds() + wait;
    for (double now = monotonicSeconds(); now < end; now = monotonicSeconds()) {
        // Only a signal (the resize, or one that ends the program) cuts the sleep short.
        poll(nullptr, 0, static_cast<int>(std::ceil((end - now) * 1000.0)));
        if (exitSignal.load() != 0) break;
        if (resizeSignal.exchange(false)) {
            resize();
            if (fitsOnTerminal(screen)) break;
        }
    }
    actOnSignals();
}

void TerminalBackend::showSizeNotice(const Screen& screen) {
    const std::string width = std::to_string(std::max(80, screen.width()));
    std::vector<std::string> lines{"Please enlarge the terminal to " + width + "x" +
                                   std::to_string(Screen::rows)};
    if (!screenShown_) lines.emplace_back("or press Q to quit");
    attr_set(A_NORMAL, 0, nullptr);
    erase();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& text = lines[i];
        if (static_cast<int>(text.size()) > COLS)
            text.resize(static_cast<std::size_t>(std::max(COLS, 0)));
        const int row = LINES / 2 + static_cast<int>(i);
        if (row >= LINES) break;
        mvaddstr(std::max(row, 0), std::max((COLS - static_cast<int>(text.size())) / 2, 0),
                 text.c_str());
    }
    leaveok(stdscr, TRUE);
    curs_set(0);
    cursorMode_ = 0;
    clearok(curscr, TRUE);
    refresh();
}

void TerminalBackend::present(const Screen& screen) {
    if (closed_) return;
    actOnSignals();
    if (!fitsOnTerminal(screen) && !screenShown_ && !sizeAsked_) askForSize(screen);
    if (!fitsOnTerminal(screen)) {
        if (!noticeShown_) showSizeNotice(screen);
        noticeShown_ = true;
        shown_ = false;
        last_ = screen;
        return;
    }
    noticeShown_ = false;

    bool full = !shown_ || last_.width() != screen.width();
    if (!full && screen == last_) return;  // nothing to send
    bool changed = full;
    if (full) {
        attr_set(A_NORMAL, 0, nullptr);
        erase();
        clearok(curscr, TRUE);
    }
    for (int row = 1; row <= Screen::rows; ++row) {
        for (int column = 1; column <= screen.width(); ++column) {
            const Cell& cell = screen.at(row, column);
            if (!full && cell == last_.at(row, column)) continue;
            drawCell(row, column, cell);
            changed = true;
        }
    }
    if (full || screen.cursor() != last_.cursor()) changed = true;
    placeCursor(screen.cursor());
    if (changed) refresh();
    sendCursorShape(screen.cursor());
    last_ = screen;
    shown_ = true;
    screenShown_ = true;
}

void TerminalBackend::drawCell(int row, int column, const Cell& cell) {
    unsigned attributes = A_NORMAL;
    short pair = 0;
    colourFor(cell.fg, cell.bg, attributes, pair);
    if (utf8_) {
        wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
        cchar_t wide;
        setcchar(&wide, text, attributes, pair, nullptr);
        mvadd_wch(row - 1, column - 1, &wide);
    } else {
        attr_set(attributes, pair, nullptr);
        mvaddch(row - 1, column - 1, fallbacks_[cell.ch]);
    }
}

void TerminalBackend::setTerminalModes() {
    writeAll(keyModesSet);
    cursorShape_ = -1;
}

void TerminalBackend::restoreTerminalModes() {
    if (cursorShape_ != -1) writeAll(userCursorShape_);
    cursorShape_ = -1;
    writeAll(keyModesRestored);
}

// After the screen went out: a shape sent before the update would show on the cursor's old
// place for a moment. Sent only while the cursor shows, so a hidden one costs nothing.
void TerminalBackend::sendCursorShape(const Cursor& cursor) {
    if (!cursor.visible || userCursorShape_.empty()) return;
    const int shape = cursor.firstScanLine <= 3 ? 1 : 3;
    if (shape == cursorShape_) return;
    writeAll(cursorShapeText(shape));
    cursorShape_ = shape;
}

void TerminalBackend::placeCursor(const Cursor& cursor) {
    // The scan lines say the shape: a cursor from the top half down is a block. Where the
    // terminal can set the shape itself, the cursor is only shown here.
    int mode = !cursor.visible ? 0 : !userCursorShape_.empty() || cursor.firstScanLine > 3 ? 1 : 2;
    if (mode != cursorMode_) {
        if (curs_set(mode) == ERR && mode == 2) curs_set(1);
        cursorMode_ = mode;
    }
    leaveok(stdscr, cursor.visible ? FALSE : TRUE);
    if (cursor.visible) move(cursor.row - 1, cursor.column - 1);
}

void TerminalBackend::colourFor(int fg, int bg, unsigned& attributes, short& pair) {
    fg &= 15;
    bg &= 15;
    attributes = A_NORMAL;
    if (!has_colors()) {
        // Monochrome: a coloured background becomes reverse video, bright text bold.
        if (bg != 0) attributes |= A_REVERSE;
        if (fg >= 8) attributes |= A_BOLD;
        pair = 0;
        return;
    }
    if (COLORS >= 16) {
        pair = pairFor(cursesColour(fg), cursesColour(bg));
        return;
    }
    // Eight colours: bright text by bold, bright backgrounds by their dark counterpart, and
    // text that would vanish into that background in a colour that stands out from it.
    // Dark grey so replaced stays light grey, without the bold that would make it white.
    int base = fg & 7;
    int back = bg & 7;
    bool replaced = base == back && fg != bg;
    if (replaced) base = (back == 0 || back == 1 || back == 4 || back == 5) ? 7 : 0;
    if (fg >= 8 && !(replaced && fg == 8)) attributes |= A_BOLD;
    pair = pairFor(cursesColour(base), cursesColour(back));
}

short TerminalBackend::pairFor(short fg, short bg) {
    int key = fg * 256 + bg;
    if (key == defaultPair_) return 0;
    auto found = pairs_.find(key);
    if (found != pairs_.end()) return found->second;
    if (nextPair_ >= COLOR_PAIRS || nextPair_ >= 32767) return 0;  // out of pairs
    short pair = nextPair_++;
    init_pair(pair, fg, bg);
    pairs_[key] = pair;
    return pair;
}

std::vector<std::string> TerminalBackend::pollKeys(int waitMs) {
    // A terminal given back has no keys to come: waiting on would spin for ever.
    if (closed_) throw ProgramExit{exitStatus_};
    const bool unseen = noticeShown_;
    actOnSignals();
    if (unseen) return dropUnseenKeys(waitMs);
    if (decoder_.hasKeys()) return decoder_.takeKeys();

    double now = monotonicSeconds();
    const bool forever = waitMs < 0;
    const double end = now + std::max(waitMs, 0) / 1000.0;
    for (;;) {
        // A key that has begun (a lone ESC, a sequence cut in two) is waited for until it
        // ends, also by a poll that does not wait: a typed-ahead Esc is a key now, not later.
        const auto deadline = decoder_.nextDeadline();
        int timeout = -1;
        if (deadline || !forever) {
            const double until = deadline ? *deadline : end;
            timeout = static_cast<int>(std::ceil(std::max(until - now, 0.0) * 1000.0));
        }
        // Cut short by a signal (a resize): the caller draws again at once.
        if (!takeInput(timeout, now)) return decoder_.takeKeys();
        if (decoder_.hasKeys()) return decoder_.takeKeys();
        if (!forever && now >= end && !decoder_.nextDeadline()) return {};
    }
}

// Sleeps up to timeoutMs (-1: until something comes) for input, takes in what came and lets
// the decoder's timeouts run to now. False when a signal cut the sleep short.
bool TerminalBackend::takeInput(int timeoutMs, double& now) {
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    const int ready = poll(&input, 1, timeoutMs);
    now = monotonicSeconds();
    if (ready < 0) {
        if (errno != EINTR) hangUp();
        actOnSignals();
        return false;
    }
    if (ready > 0) {
        if (input.revents & POLLIN) {
            readWaitingInput(now);
        } else if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            hangUp();
        }
    }
    decoder_.tick(now);
    return true;
}

// While the enlarge notice stands the user cannot see what a key would act on (a deletion
// could be confirmed unseen), so keys typed then are dropped with a tone, up to the first
// present that shows the screen whole again. The wait is the caller's, no longer than a key
// that has begun needs to end (it is dropped too, not left to end after the notice).
std::vector<std::string> TerminalBackend::dropUnseenKeys(int waitMs) {
    double now = monotonicSeconds();
    int timeout = waitMs < 0 ? -1 : waitMs;
    if (const auto deadline = decoder_.nextDeadline()) {
        const int left = static_cast<int>(std::ceil(std::max(*deadline - now, 0.0) * 1000.0));
        timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (takeInput(timeout, now) && decoder_.hasKeys()) {
        const std::vector<std::string> keys = decoder_.takeKeys();
        const bool quit = std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
            return key == "q" || key == "Q";
        });
        if (quit && !screenShown_) {
            guard_.restore();
            exitStatus_ = 1;
            throw ProgramExit{exitStatus_, "the terminal is smaller than the program's screen"};
        }
        if (bell_) beep();
    }
    return {};
}

// Everything that waits in the terminal is taken at once (up to a bound, against a flood),
// so that keys beyond the type-ahead are dropped now and not read a few at a time later.
void TerminalBackend::readWaitingInput(double now) {
    constexpr std::size_t mostAtOnce = 64 * 1024;
    std::size_t taken = 0;
    while (taken < mostAtOnce) {
        unsigned char buffer[4096];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], now);
            taken += static_cast<std::size_t>(n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            hangUp();
        }
        struct pollfd more {
            STDIN_FILENO, POLLIN, 0
        };
        if (n <= 0 || poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) return;
    }
}

double TerminalBackend::localTime() {
    return hostLocalTime();
}

double TerminalBackend::monotonicSeconds() {
    return hostMonotonicSeconds();
}

void TerminalBackend::tone(int hz, double ticks) {
    if (closed_) return;
    // With the bell silenced a sounding tone takes no time: it only answered a key or marked
    // a result. The pauses between tones keep their length; they are a flow's own timing.
    if (hz > 0 && !bell_) return;
    if (hz > 0) beep();
    double seconds = std::max(ticks, 0.0) / ticksPerSecond;
    struct timespec left {};
    left.tv_sec = static_cast<time_t>(seconds);
    left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
    // A signal cuts the sleep short; the rest is slept unless the program must stop.
    while (nanosleep(&left, &left) != 0 && errno == EINTR && exitSignal.load() == 0) {
    }
}

void TerminalBackend::writeScreenText(const Screen& screen) {
    std::string text = terminfoText("clear");
    if (text.empty()) text = "\x1b[H\x1b[2J";
    const Cursor& cursor = screen.cursor();
    for (int row = 1; row <= cursor.row; ++row) {
        int lastColumn = row < cursor.row ? screen.width() : cursor.column - 1;
        std::string line;
        for (int column = 1; column <= lastColumn; ++column) {
            std::uint8_t code = screen.at(row, column).ch;
            if (utf8_) {
                appendUtf8(line, glyphs_[code]);
            } else {
                line += asciiLookalikes[code];
            }
        }
        if (row < cursor.row) {
            line.erase(line.find_last_not_of(' ') + 1);
            line += '\n';
        }
        text += line;
    }
    writeAll(text);
}

void TerminalBackend::runCommandShell() {
    if (closed_) return;
    actOnSignals();
    def_prog_mode();
    endwin();
    restoreTerminalModes();
    if (termiosSaved) tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
    if (shown_) writeScreenText(last_);

    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";

    // Like system(): the interpreter gets Ctrl+C and Ctrl+\, this process waits them out.
    struct sigaction oldInt {
    }, oldQuit{};
    setAction(SIGINT, SIG_IGN, 0, &oldInt);
    setAction(SIGQUIT, SIG_IGN, 0, &oldQuit);
    pid_t child = fork();
    if (child == 0) {
        for (int signal :
             {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
            setAction(signal, SIG_DFL, 0, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execl(shell, shell, static_cast<char*>(nullptr));
        std::string message =
            std::string("cannot start ") + shell + ": " + std::strerror(errno) + "\n";
        ssize_t written = write(STDERR_FILENO, message.data(), message.size());
        (void)written;
        _exit(127);
    }
    if (child > 0) {
        shellChild.store(child);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        shellChild.store(0);
    }
    // A shell with job control may leave its own process group in the foreground.
    if (tcgetpgrp(STDIN_FILENO) != getpgrp()) {
        struct sigaction oldTtou {};
        setAction(SIGTTOU, SIG_IGN, 0, &oldTtou);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        sigaction(SIGTTOU, &oldTtou, nullptr);
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);

    reset_prog_mode();
    setTerminalModes();
    decoder_ = KeyDecoder{};
    resizeSignal.store(true);  // the size may have changed meanwhile; everything is drawn again
    shown_ = false;
    noticeShown_ = false;
    cursorMode_ = -1;
}

}  // namespace sk
