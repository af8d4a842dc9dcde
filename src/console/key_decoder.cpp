#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "console/cp437.h"

namespace sk {
namespace {

// The keys that terminals send as escape sequences, with their scan codes alone, with Shift,
// with Ctrl and with Alt. Shift with a cursor key gives the plain key, as on the PC.
struct ExtendedKey {
    int plain, shift, ctrl, alt;
};

// clang-format off
enum Key {
    home, up, pageUp, left, right, end, down, pageDown, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    noKey
};

// In the order of Key: plain, Shift, Ctrl, Alt.
constexpr std::array<ExtendedKey, noKey> extendedKeys = {{
    {71, 71, 119, 151}, {72, 72, 141, 152}, {73, 73, 132, 153}, {75, 75, 115, 155},
    {77, 77, 116, 157}, {79, 79, 117, 159}, {80, 80, 145, 154}, {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
}};

// Scan codes of the letters A to Z, for Alt+letter.
constexpr std::array<int, 26> letterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};
// clang-format on

// Modifier numbers of xterm-style sequences: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
constexpr int shiftModifier = 2;
constexpr int ctrlModifier = 5;
constexpr int ctrlShiftModifier = 6;

int scanCodeFor(Key key, int modifier) {
    const ExtendedKey& k = extendedKeys[key];
    int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & (2 | 8)) return k.alt;
    if (bits & 4) return k.ctrl;
    if (bits & 1) return k.shift;
    return k.plain;
}

// clang-format off
// The number before "~" in ESC [ n ~.
Key tildeKey(int code) {
    switch (code) {
        case 1: case 7: return home;
        case 2: return insert;
        case 3: return del;
        case 4: case 8: return end;
        case 5: return pageUp;
        case 6: return pageDown;
        case 11: return f1;
        case 12: return f2;
        case 13: return f3;
        case 14: return f4;
        case 15: return f5;
        case 17: return f6;
        case 18: return f7;
        case 19: return f8;
        case 20: return f9;
        case 21: return f10;
        case 23: return f11;
        case 24: return f12;
        default: return noKey;
    }
}

// The final letter of ESC [ A, ESC O A and their modified forms.
Key letterKey(char final) {
    switch (final) {
        case 'A': return up;
        case 'B': return down;
        case 'C': return right;
        case 'D': return left;
        case 'H': return home;
        case 'F': return end;
        case 'P': return f1;
        case 'Q': return f2;
        case 'R': return f3;
        case 'S': return f4;
        default: return noKey;
    }
}

// rxvt sends Shift+arrows as ESC [ a..d and Ctrl+arrows as ESC O a..d.
Key rxvtArrow(char final) {
    switch (final) {
        case 'a': return up;
        case 'b': return down;
        case 'c': return right;
        case 'd': return left;
        default: return noKey;
    }
}
// clang-format on

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

constexpr std::string_view pasteEnd = "\x1b[201~";

// Plain forms of the typographic characters that documents are full of and the code page
// lacks; a paste from a word processor would otherwise lose every quote.
// clang-format off
std::string_view plainForm(char32_t ch) {
    switch (ch) {
        case 0x00A0: return " ";  // 255 would be the records' flag character
        case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
        case 0x2026: return "...";
        default: return {};
    }
}
// clang-format on

}  // namespace

std::string pasteKey(std::string_view utf8) {
    std::string key = pasteKeyStart;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto ch = decodeUtf8(utf8, pos);
        if (!ch) {
            key += '\0';
        } else if (*ch == '\r' || *ch == '\n') {
            // CR LF, CR and LF are each one line break.
            if (*ch == '\r' && pos < utf8.size() && utf8[pos] == '\n') ++pos;
            key += '\r';
        } else if (*ch == '\t' || (*ch >= 0x20 && *ch < 0x7F)) {
            key += static_cast<char>(*ch);
        } else if (*ch < 0x20 || *ch == 0x7F || (*ch >= 0x80 && *ch < 0xA0)) {
            // Control characters do nothing in a paste.
        } else if (const std::string_view plain = plainForm(*ch); !plain.empty()) {
            key += plain;
        } else if (const auto code = unicodeToCp437(*ch); code && *code >= 0x80 && *code != 0xFF) {
            key += static_cast<char>(*code);
        } else {
            key += '\0';
        }
    }
    return key;
}

void KeyDecoder::feed(std::uint8_t byte, double now) {
    tick(now);
    now_ = now;
    process(byte);
}

void KeyDecoder::feed(std::string_view bytes, double now) {
    for (char c : bytes) feed(static_cast<std::uint8_t>(c), now);
}

void KeyDecoder::tick(double now) {
    auto deadline = nextDeadline();
    if (deadline && now >= *deadline) expire();
}

std::optional<double> KeyDecoder::nextDeadline() const {
    switch (state_) {
        case State::ground:
            return std::nullopt;
        case State::escape:
        case State::utf8:
            return started_ + escapeTimeout;
        case State::csi:
        case State::ss3:
            // Right after ESC [ or ESC O the user may have typed Alt+[ or Alt+O.
            return started_ + (sequence_.empty() ? escapeTimeout : sequenceTimeout);
        case State::csiBracket:
        case State::mouse:
        case State::paste:
            return started_ + sequenceTimeout;
    }
    return std::nullopt;
}

std::vector<std::string> KeyDecoder::takeKeys() {
    std::vector<std::string> out(keys_.begin(), keys_.end());
    keys_.clear();
    return out;
}

void KeyDecoder::reset(State state) {
    state_ = state;
    sequence_.clear();
    overlong_ = false;
    started_ = now_;
}

void KeyDecoder::process(std::uint8_t byte) {
    switch (state_) {
        case State::ground:
            ground(byte);
            return;
        case State::escape:
            if (byte == '[') {
                state_ = State::csi;
            } else if (byte == 'O') {
                state_ = State::ss3;
            } else if (byte == 0x1B) {
                // Esc pressed twice: the first is a key, the second may start a sequence.
                emit("\x1B");
                reset(State::escape);
            } else {
                state_ = State::ground;
                alt_ = true;
                ground(byte);
            }
            return;
        case State::csi:
        case State::ss3: {
            bool csi = state_ == State::csi;
            if (byte == 0x1B) {
                reset(State::escape);  // the sequence broke off; a new one starts
            } else if (byte < 0x20 || byte >= 0x7F) {
                reset(State::ground);
                ground(byte);
            } else if (byte < 0x40 && !(csi && byte == '$')) {
                if (sequence_.size() < 32) {
                    sequence_ += static_cast<char>(byte);
                } else {
                    overlong_ = true;
                }
            } else if (csi && byte == '[' && sequence_.empty()) {
                state_ = State::csiBracket;
            } else if (csi && byte == 'M' && sequence_.empty()) {
                state_ = State::mouse;  // a mouse report: three raw bytes follow
                mouseBytesLeft_ = 3;
            } else if (csi && byte == '~' && sequence_ == "200") {
                reset(State::paste);
                paste_.clear();
                pasteMatch_ = 0;
            } else {
                if (csi) {
                    finishCsi(static_cast<char>(byte));
                } else {
                    finishSs3(static_cast<char>(byte));
                }
                reset(State::ground);
            }
            return;
        }
        case State::csiBracket:
            // The Linux console sends F1 to F5 as ESC [ [ A .. E.
            if (byte >= 'A' && byte <= 'E') emitExtended(scanCodeFor(Key(f1 + (byte - 'A')), 1));
            reset(State::ground);
            return;
        case State::mouse:
            if (--mouseBytesLeft_ == 0) reset(State::ground);
            return;
        case State::paste:
            pasteByte(byte);
            return;
        case State::utf8:
            if (!isContinuation(byte)) {
                flushUtf8();
                reset(State::ground);
                ground(byte);
                return;
            }
            codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
            if (--utf8Left_ > 0) return;
            reset(State::ground);
            {
                bool overlong = (utf8Length_ == 3 && codePoint_ < 0x800) ||
                                (utf8Length_ == 4 && codePoint_ < 0x10000);
                bool invalid =
                    codePoint_ > 0x10FFFF || (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
                if (overlong || invalid) {
                    emit(unmappableKey);
                } else {
                    emitChar(codePoint_);
                }
            }
            return;
    }
}

void KeyDecoder::ground(std::uint8_t byte) {
    if (byte == 0x1B) {
        alt_ = false;
        reset(State::escape);
        return;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        emitChar(byte);
        return;
    }
    if (byte < 0x20 || byte == 0x7F) {
        if (alt_) {
            // ESC and a control byte: the Linux console's Shift+Tab is ESC TAB; anything else
            // (Alt+Enter, Alt+Backspace, Esc typed just before Enter) is Esc and then the key.
            alt_ = false;
            if (byte == '\t') {
                emitExtended(15);
                return;
            }
            emit("\x1B");
        }
        switch (byte) {
            case 0:
                emitExtended(3);
                return;  // Ctrl+@, as the PC reports it
            case 0x7F:
                emit("\x08");
                return;  // Backspace sends DEL on most terminals
            case '\n':
                emit("\r");
                return;
            default:
                emit(std::string(1, static_cast<char>(byte)));
                return;
        }
    }
    int length = byte >= 0xC2 && byte <= 0xDF   ? 2
                 : byte >= 0xE0 && byte <= 0xEF ? 3
                 : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                : 0;
    if (length == 0) {
        // Not the start of a UTF-8 character: a terminal that sets the eighth bit for Meta.
        utf8Lead_ = byte;
        utf8Length_ = 1;
        flushUtf8();
        return;
    }
    utf8Lead_ = byte;
    utf8Length_ = length;
    utf8Left_ = length - 1;
    codePoint_ = byte & (0x7F >> length);
    reset(State::utf8);
}

// A UTF-8 character cut short. A lone lead byte may be a letter with the Meta bit.
void KeyDecoder::flushUtf8() {
    if (utf8Left_ == utf8Length_ - 1 || utf8Length_ == 1) {
        std::uint8_t low = utf8Lead_ & 0x7F;
        if (std::isalpha(low)) {
            alt_ = true;
            emitChar(low);
            return;
        }
    }
    alt_ = false;
    emit(unmappableKey);
}

void KeyDecoder::expire() {
    switch (state_) {
        case State::ground:
            return;
        case State::escape:
            emit("\x1B");
            break;
        case State::csi:
            if (sequence_.empty()) emit(unmappableKey);  // Alt+[
            break;
        case State::ss3:
            if (sequence_.empty()) {
                alt_ = true;  // Alt+Shift+O
                emitChar('O');
            }
            break;
        case State::utf8:
            flushUtf8();
            break;
        case State::csiBracket:
        case State::mouse:
            break;
        case State::paste:
            // The closing bracket never came: what was pasted is the paste.
            paste_.append(pasteEnd.substr(0, pasteMatch_));
            emit(pasteKey(paste_));
            paste_.clear();
            break;
    }
    reset(State::ground);
}

// A byte between the paste brackets. The closing bracket starts with the only ESC in it, so a
// part of it that breaks off is pasted text and the byte that broke it may start it anew.
void KeyDecoder::pasteByte(std::uint8_t byte) {
    started_ = now_;  // the paste times out after a pause, however long it is
    const auto keep = [this](std::string_view bytes) {
        const std::size_t room = mostPasteBytes - std::min(paste_.size(), mostPasteBytes);
        paste_.append(bytes.substr(0, room));
    };
    if (byte == static_cast<std::uint8_t>(pasteEnd[pasteMatch_])) {
        if (++pasteMatch_ < pasteEnd.size()) return;
        emit(pasteKey(paste_));
        paste_.clear();
        pasteMatch_ = 0;
        reset(State::ground);
        return;
    }
    keep(pasteEnd.substr(0, pasteMatch_));
    pasteMatch_ = 0;
    if (byte == 0x1B) {
        pasteMatch_ = 1;
        return;
    }
    const char c = static_cast<char>(byte);
    keep(std::string_view(&c, 1));
}

std::optional<std::vector<int>> KeyDecoder::parameters() const {
    std::vector<int> values{0};
    for (char c : sequence_) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (values.back() < 100000) values.back() = values.back() * 10 + (c - '0');
        } else {
            return std::nullopt;  // private forms such as mouse reports
        }
    }
    return values;
}

void KeyDecoder::finishCsi(char final) {
    auto params = parameters();
    if (overlong_ || !params) return;
    int first = (*params)[0];
    int second = params->size() > 1 ? (*params)[1] : 1;
    Key key = noKey;
    int modifier = 1;
    switch (final) {
        case '~':
            key = tildeKey(first);
            modifier = second;
            break;
        case '^':  // rxvt: Ctrl, Shift, Ctrl+Shift as the last byte
            key = tildeKey(first);
            modifier = ctrlModifier;
            break;
        case '$':
            key = tildeKey(first);
            modifier = shiftModifier;
            break;
        case '@':
            key = tildeKey(first);
            modifier = ctrlShiftModifier;
            break;
        case 'Z':
            emitExtended(15);  // Shift+Tab
            return;
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            key = rxvtArrow(final);
            break;
        default:
            key = letterKey(final);
            // ESC [ 1 ; 5 D, or the older ESC [ 5 D.
            modifier = params->size() > 1 ? second : first;
            break;
    }
    if (key != noKey) emitExtended(scanCodeFor(key, modifier));
}

void KeyDecoder::finishSs3(char final) {
    auto params = parameters();
    if (overlong_ || !params) return;
    // ESC O 5 D and ESC O 1 ; 5 D both carry the modifier last.
    int modifier = params->back();
    Key key = letterKey(final);
    if (key == noKey && (key = rxvtArrow(final)) != noKey) modifier = ctrlModifier;
    if (key != noKey) {
        emitExtended(scanCodeFor(key, modifier));
        return;
    }
    // The numeric keypad in application mode.
    static constexpr std::string_view keypad = "*+,-./0123456789";
    if (final == 'M') {
        emit("\r");
    } else if (final == 'X') {
        emitChar('=');
    } else if (final >= 'j' && final <= 'y') {
        emitChar(static_cast<unsigned char>(keypad[static_cast<std::size_t>(final - 'j')]));
    }
}

void KeyDecoder::emitChar(char32_t ch) {
    if (alt_) {
        alt_ = false;
        if (ch < 0x80 && std::isalpha(static_cast<int>(ch))) {
            emitExtended(letterScanCodes[static_cast<std::size_t>(
                std::toupper(static_cast<int>(ch)) - 'A')]);
        } else if (ch >= '1' && ch <= '9') {
            emitExtended(120 + static_cast<int>(ch - '1'));
        } else if (ch == '0') {
            emitExtended(129);
        } else if (ch == '-') {
            emitExtended(130);
        } else if (ch == '=') {
            emitExtended(131);
        } else {
            emit(unmappableKey);
        }
        return;
    }
    if (ch >= 0x20 && ch < 0x7F) {
        emit(std::string(1, static_cast<char>(ch)));
        return;
    }
    // Only the code page's upper half: its glyphs below 32 would read as control keys, and
    // 255 is the flag character of question records.
    auto code = unicodeToCp437(ch);
    if (code && *code >= 0x80 && *code != 0xFF) {
        emit(std::string(1, static_cast<char>(*code)));
    } else {
        emit(unmappableKey);
    }
}

void KeyDecoder::emitExtended(int scanCode) {
    alt_ = false;
    emit(std::string{'\0', static_cast<char>(scanCode)});
}

void KeyDecoder::emit(std::string key) {
    // Whatever key comes out used up an Alt prefix, so none outlives its sequence.
    alt_ = false;
    keys_.push_back(std::move(key));
}

}  // namespace sk
