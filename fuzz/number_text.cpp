// The number parser on any text: it never gives a value outside the float range (nor NaN),
// reading a whole number and reading the start of a text agree, a comma ends a number, and
// the text numberText makes of the value reads back as the same value to its 7 digits. The
// input after its first NUL byte is used as a mask for formatUsing, which must take any.

#include "console/number_text.h"

#include <cfloat>
#include <cmath>

#include "fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sk;
    const std::string_view input = fuzz::bytesOf(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    const std::string_view mask = nul == std::string_view::npos ? "" : input.substr(nul + 1);

    const float value = parseNumber(text);
    SK_FUZZ_CHECK(std::isfinite(value));
    if (const std::optional<float> whole = parseWholeNumber(text)) {
        SK_FUZZ_CHECK(std::isfinite(*whole));
        SK_FUZZ_CHECK(*whole == value);
        SK_FUZZ_CHECK(parseNumber(std::string(text) + ",9") == value);
    }

    const std::string shown = numberText(value);
    const float back = parseNumber(shown);
    const float tolerance = std::max(std::fabs(value) * 1e-6f, FLT_MIN);
    SK_FUZZ_CHECK(std::fabs(back - value) <= tolerance);
    SK_FUZZ_CHECK(parseWholeNumber(shown).has_value());
    SK_FUZZ_CHECK(numberField(value) == shown + " ");

    if (!mask.empty()) (void)formatUsing(mask, value);
    return 0;
}
