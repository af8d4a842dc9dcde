/*
 * Checks the conversions between code page 437 bytes, Unicode and UTF-8: chosen glyphs, a round
 * trip over the codes from 1 to 255, and the "?" given for input that has no counterpart.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(Cp437, GlyphsOfTheCharactersTheScreensUse) {
    struct Case {
        std::uint8_t code;
        const char* utf8;
    } cases[] = {{201, "╔"}, {187, "╗"}, {200, "╚"},     {188, "╝"}, {205, "═"}, {186, "║"},
                 {204, "╠"}, {185, "╣"}, {199, "╟"},     {182, "╢"}, {209, "╤"}, {207, "╧"},
                 {194, "┬"}, {193, "┴"}, {196, "─"},     {179, "│"}, {16, "►"},  {17, "◄"},
                 {219, "█"}, {177, "▒"}, {24, "↑"},      {25, "↓"},  {26, "→"},  {27, "←"},
                 {65, "A"},  {0, " "},   {255, "\u00A0"}};
    for (const Case& c : cases) {
        // The code is printed as an int, since a uint8_t would appear in the failure message as a
        // character.
        EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(c.code))), c.utf8) << int(c.code);
    }
}

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
    // Starts at 1 because code 0 is shown as a blank, like code 32, and a blank can come back as
    // only one of them.
    for (int code = 1; code < 256; ++code) {
        auto back = unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(code)));
        ASSERT_TRUE(back.has_value()) << code;
        EXPECT_EQ(*back, code);
    }
}

TEST(Cp437, Utf8InputMapsWhereTheCodePageHasTheCharacter) {
    EXPECT_EQ(utf8ToCp437("é╔x"), "\x82\xC9x");
    // The three bytes of the euro sign give a single "?", one per character and not per byte.
    EXPECT_EQ(utf8ToCp437("€"), "?");
    EXPECT_EQ(utf8ToCp437("\xC3"), "?");  // cut short
}

}  // namespace
}  // namespace sk
