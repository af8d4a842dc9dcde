#pragma once
// Text files from other tools: UTF-8 decoded into characters that remember their line and
// column, so that every refusal can point at the place in the file; and the conversion into
// the program's code page, refusing (or replacing) what it has no form for.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

struct SourceChar {
    char32_t ch = 0;
    int line = 0;
    int column = 0;
    // Taken literally: it stood after a backslash (GIFT) and has lost any special meaning.
    bool escaped = false;
};

using SourceText = std::vector<SourceChar>;
// A run of a text's characters, looked at where they stand.
using SourceSpan = std::span<const SourceChar>;

// Something a reader or writer reports about a place in a file (column 0: the whole line).
struct Notice {
    int line = 0;
    int column = 0;
    std::string text;
};

// The file's characters, lines ended by '\n' (CR LF, LF and a lone CR all end a line),
// a leading byte order mark dropped. A malformed UTF-8 sequence gives nothing and its place.
std::optional<SourceText> decodeSource(std::string_view bytes, Notice& malformed);
// The same into out, which keeps its room from one line to the next, the lines numbered from
// firstLine, but without looking for a byte order mark: given one line of a file at a time,
// only the file's first may have one. False when malformed.
bool decodeSource(std::string_view bytes, SourceText& out, Notice& malformed, int firstLine);

// A blank or a tab (or a line end, when lineEnds) that is not escaped.
bool isSpace(const SourceChar& c, bool lineEnds = true);
// Blanks and tabs (and line ends, when lineEnds) removed from both ends or one end.
SourceText trimmed(const SourceText& text, bool lineEnds = true);
SourceText trimmedLeft(const SourceText& text, bool lineEnds = true);
SourceText trimmedRight(const SourceText& text, bool lineEnds = true);
// The same, the characters left looked at where they stand.
SourceSpan trimmedSpan(SourceSpan text, bool lineEnds = true);
SourceSpan trimmedLeftSpan(SourceSpan text, bool lineEnds = true);
SourceSpan trimmedRightSpan(SourceSpan text, bool lineEnds = true);
bool isBlank(SourceSpan text);

// The plain characters as UTF-8, for messages and comparisons.
std::string utf8Of(SourceSpan text);

// The text in the code page: '\n' stays a line end and a tab becomes a blank. A character the
// code page lacks (or a control character, or the glyph of code 10, which would read as a line
// end) becomes '?' when replace is set; otherwise the conversion stops and names the first one
// in refusal.
std::optional<std::string> toCodePage(SourceSpan text, bool replace, Notice& refusal);

// The conversion of a whole question: every text must convert, or the question is refused at
// the first character that does not.
class CodePageConverter {
public:
    explicit CodePageConverter(bool replace) : replace_(replace) {}
    std::string operator()(SourceSpan text);
    const std::optional<Notice>& refusal() const { return refusal_; }

private:
    bool replace_;
    std::optional<Notice> refusal_;
};

}  // namespace sk
