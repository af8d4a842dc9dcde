/*
 * Decodes UTF-8 into characters with their line and column, trims runs of them and converts them
 * to code page bytes. The position travels with each character through trimming, so toCodePage()
 * can still name the place in the file of one it refuses. The trimming itself works on spans over
 * the caller's characters, and the SourceText forms copy what is left. CodePageConverter applies
 * toCodePage() to one text after another and holds on to the first refusal.
 */
#include "exchange/exchange_text.h"

#include <cstdio>

#include "console/cp437.h"

namespace sk {

// An escaped character is not space, so a line break written as \n in GIFT survives trimming.
bool isSpace(const SourceChar& c, bool lineEnds) {
    return !c.escaped && (c.ch == U' ' || c.ch == U'\t' || (lineEnds && c.ch == U'\n'));
}

namespace {

// Gives "the character 'é' (U+00E9)", but "the control character U+0007" without the glyph, which
// would be unprintable in a message.
std::string describe(char32_t ch) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    if (ch < 32 || ch == 127) return std::string("the control character ") + code;
    std::string glyph;
    appendUtf8(glyph, ch);
    return "the character '" + glyph + "' (" + code + ")";
}

}  // namespace

// Columns count characters, not bytes: in "é=" the = is at column 2. On failure, out keeps what
// was decoded before the bad place.
bool decodeSource(std::string_view bytes, SourceText& out, Notice& malformed, int firstLine) {
    out.clear();
    out.reserve(bytes.size());
    int line = firstLine;
    int column = 1;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Most of any file is plain ASCII.
        if (const auto byte = static_cast<unsigned char>(bytes[pos]);
            byte < 0x80 && byte != '\r' && byte != '\n') {
            out.push_back({byte, line, column});
            ++column;
            ++pos;
            continue;
        }
        const std::optional<char32_t> ch = decodeUtf8(bytes, pos);
        if (!ch) {
            malformed = {line, column, "not UTF-8 text"};
            return false;
        }
        if (*ch == U'\r' || *ch == U'\n') {
            // The CR has been passed already, so this takes the LF of a CR LF with it. "a\r\nb"
            // gives a at 1:1, one '\n' at 1:2 and b at 2:1.
            if (*ch == U'\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
            out.push_back({U'\n', line, column});
            ++line;
            column = 1;
            continue;
        }
        out.push_back({*ch, line, column});
        ++column;
    }
    return true;
}

std::optional<SourceText> decodeSource(std::string_view bytes, Notice& malformed) {
    // Dropped before decoding, so the first real character is at column 1.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    SourceText out;
    if (!decodeSource(bytes, out, malformed, 1)) return std::nullopt;
    return out;
}

// The result points into the same characters, so their owner must outlive it. A text of nothing
// but space gives an empty span.
SourceSpan trimmedLeftSpan(SourceSpan text, bool lineEnds) {
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first], lineEnds)) ++first;
    return text.subspan(first);
}

SourceSpan trimmedRightSpan(SourceSpan text, bool lineEnds) {
    std::size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1], lineEnds)) --end;
    return text.first(end);
}

SourceSpan trimmedSpan(SourceSpan text, bool lineEnds) {
    return trimmedRightSpan(trimmedLeftSpan(text, lineEnds), lineEnds);
}

SourceText trimmedLeft(const SourceText& text, bool lineEnds) {
    const SourceSpan kept = trimmedLeftSpan(text, lineEnds);
    return SourceText(kept.begin(), kept.end());
}

SourceText trimmedRight(const SourceText& text, bool lineEnds) {
    const SourceSpan kept = trimmedRightSpan(text, lineEnds);
    return SourceText(kept.begin(), kept.end());
}

SourceText trimmed(const SourceText& text, bool lineEnds) {
    const SourceSpan kept = trimmedSpan(text, lineEnds);
    return SourceText(kept.begin(), kept.end());
}

// An empty text is blank, while one escaped character makes a text not blank.
bool isBlank(SourceSpan text) {
    for (const SourceChar& c : text)
        if (!isSpace(c, true)) return false;
    return true;
}

// The escaped mark is lost here: an escaped = and a plain one come out the same.
std::string utf8Of(SourceSpan text) {
    std::string out;
    for (const SourceChar& c : text) appendUtf8(out, c.ch);
    return out;
}

std::optional<std::string> toCodePage(SourceSpan text, bool replace, Notice& refusal) {
    // Every character becomes one byte.
    std::string out(text.size(), '\0');
    // Written through without bounds checks, which holds because each pass of the loop stores
    // exactly one byte or returns.
    char* next = out.data();
    for (const SourceChar& c : text) {
        // The printable ASCII characters are the code page's own.
        if (c.ch >= 32 && c.ch < 127) {
            *next++ = static_cast<char>(c.ch);
            continue;
        }
        if (c.ch == U'\n') {
            *next++ = '\n';
            continue;
        }
        if (c.ch == U'\t') {
            *next++ = ' ';
            continue;
        }
        // Control characters have glyphs in the code page, but in a text file they are
        // damage, not the box-drawing and symbol characters those codes show.
        std::optional<std::uint8_t> code =
            c.ch < 32 || c.ch == 127 ? std::nullopt : unicodeToCp437(c.ch);
        // The code of the line feed marks the line breaks of the texts read, so its glyph
        // cannot stand for itself.
        if (code == '\n') code.reset();
        // The euro sign is not in code page 437, so "5 €" becomes "5 ?" with replace, and without
        // it is refused at the place of the €.
        if (code) {
            *next++ = static_cast<char>(*code);
        } else if (replace) {
            *next++ = '?';
        } else {
            refusal = {c.line, c.column,
                       describe(c.ch) + " has no form in the program's code page"};
            return std::nullopt;
        }
    }
    return out;
}

// After a refusal further texts are not converted, so the first place stands. A caller can convert
// all parts of a question and ask refusal() once at the end. It must ask, since an empty string is
// also what an empty text gives.
std::string CodePageConverter::operator()(SourceSpan text) {
    if (refusal_) return {};
    Notice notice;
    std::optional<std::string> converted = toCodePage(text, replace_, notice);
    if (!converted) {
        refusal_ = notice;
        return {};
    }
    return std::move(*converted);
}

}  // namespace sk
