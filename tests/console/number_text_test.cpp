#include "console/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <optional>
#include <string>

namespace sk {
namespace {

struct TextCase {
    float value;
    const char* text;
};

TEST(NumberText, DigitsOfANumber) {
    const float twoThirds = 2.0f / 3.0f * 100;  // a score as the program computes it
    const TextCase cases[] = {
        {0, " 0"},
        {-0.0f, " 0"},
        {7, " 7"},
        {15, " 15"},
        {100, " 100"},
        {-2.5f, "-2.5"},
        {12.5f, " 12.5"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {twoThirds, " 66.66667"},
        {66.66667f, " 66.66667"},
        {82.22f, " 82.22"},
        {1.0f / 3, " .3333333"},
        {9999999, " 9999999"},
        {1234567.8f, " 1234568"},
        // Exact ties in the seventh digit go away from zero.
        {1234567.5f, " 1234568"},
        {1234566.5f, " 1234567"},
        {-1234566.5f, "-1234567"},
        // Rounding carries through nines, or into a new leading digit (0.01f is .0099999998).
        {1999999.5f, " 2000000"},
        {0.01f, " .01"},
        {9999999.4f, " 9999999"},
        // Ten million and up take the exponent form.
        {1e7f, " 1E+07"},
        {-1e7f, "-1E+07"},
        {12345678, " 1.234568E+07"},
        {1.5e10f, " 1.5E+10"},
        {FLT_MAX, " 3.402823E+38"},
        // Small values stay fixed while zeros and digits fit in 7 places.
        {0.001f, " .001"},
        {0.001234f, " .001234"},
        {1e-7f, " .0000001"},
        {1.5e-7f, " 1.5E-07"},
        {1.0f / 300, " 3.333333E-03"},
        {1e-8f, " 1E-08"},
        {-2.5e-20f, "-2.5E-20"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << "value " << c.value;
}

TEST(NumberText, FieldAddsOneBlank) {
    EXPECT_EQ(numberField(53), " 53 ");
    EXPECT_EQ(numberField(-3), "-3 ");
    EXPECT_EQ(numberField(0.5f), " .5 ");
}

struct MaskCase {
    std::string mask;
    float value;
    std::string text;
};

TEST(NumberText, Masks) {
    const std::string blanks25(25, ' ');
    const MaskCase cases[] = {
        // The masks the screens and reports use.
        {"###", 7, "  7"},
        {"### ", 12, " 12 "},
        {"####", 25, "  25"},
        {" ####", 250, "  250"},
        {"#####", 100, "  100"},
        {"##.", 5, " 5."},
        {"###.", 12, " 12."},
        {"###. ", 3, "  3. "},
        {"   ####.", 42, "     42."},
        {"       ####.", 42, "         42."},
        {"#### Questions", 250, " 250 Questions"},
        {"Question ###", 5, "Question   5"},
        {" of ###", 20, " of  20"},
        {"###.## Min. Left", 12.5f, " 12.50 Min. Left"},
        {"###.##%", 66.66667f, " 66.67%"},
        {" ###.##%" + blanks25, 100, " 100.00%" + blanks25},
        {"###.###%", 0.5f, "  0.500%"},
        {"###.#### Point(s)", 2.5f, "  2.5000 Point(s)"},
        {"##.", 123, "%123."},
        // Rounding to the field's decimals.
        {"##.", 7.6f, " 8."},
        {"###.###%", 82.22f, " 82.220%"},
        {"##.##", 0.125f, " 0.13"},
        {"##.##", 2.675f, " 2.68"},  // from its 7 digits 2.675, not the binary 2.67499...
        {"###", 0.4f, "  0"},
        {"##.#", 9.96f, "10.0"},
        // Negative values: the sign sits before the first digit and takes a place.
        {"###", -5, " -5"},
        {"###.##", -2.5f, " -2.50"},
        {"###.##", -0.5f, " -0.50"},
        {"#.##", -0.5f, "-.50"},
        // A negative value keeps its sign where it rounds to zero.
        {"##", -0.4f, "-0"},
        {"###.#", -0.04f, " -0.0"},
        {"###.##", -0.004f, " -0.00"},
        {"#.##", -0.004f, "-.00"},
        {"###", -0.0f, "  0"},
        // Too wide for the field: '%' and the whole number.
        {"##", 123, "%123"},
        {"##.#", 123.45f, "%123.5"},
        {"##", -12, "%-12"},
        {"###", 999.6f, "%1000"},
        {"#####", 1234567.8f, "%1234568"},
        // Numbers that cannot be real: the overflow form, never letters in the field.
        {"###", std::numeric_limits<float>::infinity(), "%INF"},
        {"###.##%", -std::numeric_limits<float>::infinity(), "%-INF%"},
        {"Question ###", std::numeric_limits<float>::quiet_NaN(), "Question %NAN"},
        // Only the first run of '#' is the field; the rest is literal.
        {"##.## and ##", 1.5f, " 1.50 and ##"},
        {"#..", 3, "3.."},
        {"No field", 5, "No field 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatUsing(c.mask, c.value), c.text)
            << "mask \"" << c.mask << "\" value " << c.value;
}

TEST(NumberText, ParseNumberReadsTheLeadingNumber) {
    const TextCase cases[] = {
        {5, "005"},
        {-2.5f, "  -2.5x"},
        {0, "abc"},
        {0, ""},
        {0, "-"},
        {0, "."},
        {0, "x5"},
        {1000, "1E3"},
        {0.5f, ".5"},
        {7, "+7"},
        {12, "12 34"},
        {3.4f, "3.4.5"},
        {200, "2e+2"},
        {0.015f, "1.5D-2"},
        {1, "1E"},
        {66.66667f, "66.66667"},
        {1e-6f, "0.000001"},
        {1, "0000000000000000000000000000000000000000000000001"},
        {FLT_MAX, "1E39"},
        {-FLT_MAX, "-1E39"},
        {FLT_MAX, "1E999999999999"},
        {0, "1E-50"},
        {0, "0E99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << "text \"" << c.text << "\"";
}

TEST(NumberText, WholeNumberRefusesOtherText) {
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"42", 42},
        {"  42  ", 42},
        {"-.5", -0.5f},
        {"1E5", 1e5f},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12abc", std::nullopt},
        {"1,5", std::nullopt},
        {"12 3", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"YES", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseWholeNumber(c.text), c.value) << "text \"" << c.text << "\"";
}

// What one number writes, reading must give back: text files depend on it.
TEST(NumberText, TextReadsBackAsTheSameNumber) {
    for (float magnitude = 1.234567e-12f; magnitude < 1e12f; magnitude *= 10) {
        for (float value : {magnitude, -magnitude, magnitude * 7.9f}) {
            const std::string text = numberText(value);
            EXPECT_EQ(numberText(parseNumber(text)), text);
            EXPECT_EQ(parseWholeNumber(text), parseNumber(text)) << text;
        }
    }
}

TEST(NumberText, RepeatChar) {
    EXPECT_EQ(repeatChar(3, 205), "\xCD\xCD\xCD");
    EXPECT_EQ(repeatChar(1, '-'), "-");
    EXPECT_EQ(repeatChar(0, 205), "");
    EXPECT_EQ(repeatChar(-2, 205), "");
}

}  // namespace
}  // namespace sk
