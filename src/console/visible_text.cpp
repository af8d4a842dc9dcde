/*
 * Walks the text one decoded character at a time, writes control characters and undecodable bytes
 * in a printable form and copies the rest byte for byte.
 */
#include "console/visible_text.h"

#include <cstdio>

#include "console/cp437.h"

namespace sk {

std::string visibleText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto hex = [&out](unsigned value) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02x", value);
        out += text;
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const std::optional<char32_t> ch = decodeUtf8(utf8, pos);
        if (!ch) {
            hex(static_cast<unsigned char>(utf8[start]));
        } else if (*ch < 0x20) {
            out += '^';
            // Adding 0x40 gives the caret letter: ESC, 0x1b, becomes 0x5b, which is '['.
            out += static_cast<char>(*ch + 0x40);
        } else if (*ch == 0x7f) {
            out += "^?";
        } else if (*ch >= 0x80 && *ch < 0xa0) {
            hex(static_cast<unsigned>(*ch));
        } else {
            out.append(utf8.substr(start, pos - start));
        }
    }
    return out;
}

}  // namespace sk
