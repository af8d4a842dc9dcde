#pragma once
// How numbers become text and text becomes numbers: on screen, on the printer and in the
// text data files. Numbers are single precision; every text here is plain ASCII.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sk {

// A blank for zero and positive values, '-' for negative ones, then the digits: at most 7
// significant digits rounded half away from zero, no point for whole values, no zero before
// the point (" .5", "-.25"), no trailing zeros. The exponent form "1E+07", "-1.5E-08" is used
// from ten million up, and below 1 once the zeros after the point and the digits would need
// more than 7 places (.0000001 still fixed, .00000015 becomes 1.5E-07).
std::string numberText(float value);

// numberText followed by one blank: the form of a number in a print list (" 53 ", "-3 ").
std::string numberField(float value);

// A number through a mask: literal text around one field, the first run of '#' with at most
// one '.' inside it or at its end ("###.##%", "##."). The value, taken to its 7 significant
// digits, is rounded half away from zero to the field's decimals and right-aligned; a
// negative value keeps its '-', also where it rounds to zero ("###.##" with -0.004 gives
// " -0.00"). The '0' before the point of a value below 1 is left out when only that makes it
// fit ("#.##" with -0.5 gives "-.50"). Digits that still do not fit become '%' and the whole
// number; infinity and NaN always do ("%INF", "%NAN"). A mask without '#' is written as it
// stands, then the number as numberText writes it.
std::string formatUsing(std::string_view mask, float value);

// The number at the start of a text: leading blanks skipped, optional sign, digits with an
// optional point, an optional exponent (E or D in either case, optional sign, digits; a bare
// "E" counts as E+0). Reading stops at the first other character; 0 when there is no number.
// Values beyond the float range give the largest float of that sign; values too small give 0.
float parseNumber(std::string_view text);

// The text, blanks around it removed, is exactly one number in the form parseNumber reads.
// Empty (or all-blank) text gives nullopt: what an empty entry means is the caller's business.
std::optional<float> parseWholeNumber(std::string_view text);

// count copies of the character with the given CP437 code; "" when count <= 0.
std::string repeatChar(int count, std::uint8_t code);

}  // namespace sk
