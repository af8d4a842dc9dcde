#pragma once
// Turns the bytes a terminal sends for key presses into the program's key values: one
// character for an ordinary key, code 0 and the scan code for an extended key. Bytes are
// pushed in with the time they arrived; a lone ESC becomes the Esc key only when nothing has
// followed it for escapeTimeout seconds, so the caller asks nextDeadline() how long it may
// wait for input and calls tick() when that time has come.
//
// Every common form of a key is accepted (ESC [ H, ESC [ 1 ~, ESC O H and ESC [ 7 ~ are all
// Home). Keys with modifiers get the PC's codes for them (Ctrl+Left 115, Alt+Up 152), Shift
// with a cursor key the plain key. ESC and a letter, or a letter with the eighth bit set, is
// Alt+letter; ESC TAB is Shift+Tab and ESC with any other control byte is Esc and that key;
// Backspace (127 or 8) is 8; CR and LF are Enter (13). No Alt prefix outlives the key it
// came with. Sequences of no key
// (mouse reports, focus events, answers to queries) are dropped whole. What a terminal sends
// between the paste brackets (ESC [ 200 ~ ... ESC [ 201 ~) is one paste key.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

// The value of a key that the program's character set cannot hold (a character outside code
// page 437, Alt with a key that has no scan code): an extended key of scan code 0, which no
// prompt accepts. A printable byte would not do: it could end up in a question record.
inline const std::string unmappableKey{"\0\0", 2};

// A paste, from a terminal that brackets what is pasted: code 0 and scan code 254 (no key's),
// then the pasted text in the code page, a line break as CR (13), a tab as TAB (9), a
// character the code page lacks as code 0; other control characters are left out. Typographic
// quotes, dashes and the ellipsis become their plain forms. A key loop that compares keys
// takes it for one key it does not know.
inline const std::string pasteKeyStart{"\0\xFE", 2};
inline bool isPasteKey(const std::string& key) {
    return key.compare(0, pasteKeyStart.size(), pasteKeyStart) == 0;
}
inline std::string_view pastedText(const std::string& key) {
    return std::string_view(key).substr(pasteKeyStart.size());
}
// The paste key of UTF-8 text as a terminal sends it.
std::string pasteKey(std::string_view utf8);

class KeyDecoder {
public:
    // How long a lone ESC (or an ESC and a sequence introducer) waits for more bytes.
    static constexpr double escapeTimeout = 0.040;
    // How long a sequence cut short in its middle waits before it is dropped, and a paste
    // whose closing bracket never comes before it ends with what did.
    static constexpr double sequenceTimeout = 0.5;
    // The most of a paste that is kept; the rest is skipped up to the closing bracket.
    static constexpr std::size_t mostPasteBytes = 64 * 1024;

    // One byte that arrived at time now (seconds on any steady clock).
    void feed(std::uint8_t byte, double now);
    void feed(std::string_view bytes, double now);
    // Lets the pending bytes time out: an ESC that nothing followed becomes Esc.
    void tick(double now);
    // When tick() next has something to do; empty while no bytes are pending.
    std::optional<double> nextDeadline() const;

    bool hasKeys() const { return !keys_.empty(); }
    std::vector<std::string> takeKeys();

private:
    enum class State { ground, escape, csi, ss3, csiBracket, mouse, utf8, paste };

    void process(std::uint8_t byte);
    void ground(std::uint8_t byte);
    void finishCsi(char final);
    void finishSs3(char final);
    void flushUtf8();
    void pasteByte(std::uint8_t byte);
    void expire();
    void emitChar(char32_t ch);
    void emitExtended(int scanCode);
    void emit(std::string key);
    void reset(State state);
    // The numbers of a sequence's parameters; empty when they are not plain numbers.
    std::optional<std::vector<int>> parameters() const;

    State state_ = State::ground;
    bool alt_ = false;       // an ESC came first: the next key is Alt+key
    std::string sequence_;   // parameter bytes of a CSI or SS3 sequence
    bool overlong_ = false;  // longer than any key's sequence: only skipped
    int mouseBytesLeft_ = 0;
    char32_t codePoint_ = 0;  // the UTF-8 character being put together
    int utf8Left_ = 0;
    int utf8Length_ = 0;
    std::uint8_t utf8Lead_ = 0;
    std::string paste_;           // the bytes pasted so far
    std::size_t pasteMatch_ = 0;  // how much of the closing bracket has come
    double now_ = 0;
    double started_ = 0;  // when the pending bytes began
    std::deque<std::string> keys_;
};

}  // namespace sk
