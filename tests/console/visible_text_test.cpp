// Text from a file made fit for the terminal: each control character in a form that shows,
// everything else as it was.

#include "console/visible_text.h"

#include <gtest/gtest.h>

namespace sk::test {
namespace {

TEST(VisibleText, ControlCharactersShowAndTheRestStays) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain text, \xc3\xa9t\xc3\xa9 \xe2\x86\x90",
         "plain text, \xc3\xa9t\xc3\xa9 \xe2\x86\x90"},
        {"\x1b]0;title\x07", "^[]0;title^G"},
        {"line\nend\r\ttab", "line^Jend^M^Itab"},
        {std::string("nul\0", 4), "nul^@"},
        {"del\x7f", "del^?"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\x9b2J"},
        {"bare \x9b byte", "bare \\x9b byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(visibleText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace sk::test
