#pragma once
// Code page 437: the program's own character set. Texts inside the program are CP437 byte
// strings; they become Unicode only at the terminal and at the printer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sk {

// The glyph a CP437 code shows as (0 shows as a blank, 32..126 as ASCII).
char32_t cp437ToUnicode(std::uint8_t code);

// The CP437 code that shows the character, if the code page has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

std::string cp437ToUtf8(std::string_view cp437);
void appendUtf8(std::string& out, char32_t ch);

// The character whose UTF-8 form starts at pos, moving pos past it; for a malformed or cut
// short sequence nothing, with pos moved on by one byte.
std::optional<char32_t> decodeUtf8(std::string_view utf8, std::size_t& pos);

// Decodes UTF-8 text into CP437; characters the code page lacks become '?'.
std::string utf8ToCp437(std::string_view utf8);

// Letters a to z as capitals; every other character (the code page's accented letters
// included) stays as it is.
inline char upperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string upperText(std::string_view text);
// The same text whatever the case of its letters a to z, as file names are matched.
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperLetter(a[i]) != upperLetter(b[i])) return false;
    }
    return true;
}

}  // namespace sk
