#include "console/number_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace sk {

namespace {

constexpr int significantDigits = 7;

// A non-negative decimal 0.d1d2d3... times ten to the power pointPos: pointPos is the number
// of digits before the point, which may be negative (.005 is "5" with -2) or exceed the digits
// (1500 is "15" with 4). No leading or trailing zeros; zero has no digits.
struct Decimal {
    std::string digits;
    int pointPos = 0;
};

void dropTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.pointPos = 0;
}

// Keeps the first `keep` digits, rounding half away from zero on the digits dropped.
void roundAt(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d = {};
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits.insert(0, 1, '1');
            ++d.pointPos;
        } else {
            ++d.digits[i];
        }
    }
    dropTrailingZeros(d);
}

// The magnitude's digits taken to 7 significant ones. Starting from the float's exact decimal
// value (every float has a finite one, 120 digits hold it) keeps ties ours to settle.
Decimal significant(float magnitude) {
    char buf[160];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 120);
    const std::string_view text(buf, res.ptr - buf);  // d.ddd...e+XX
    const auto e = text.find('e');
    Decimal d;
    for (char c : text.substr(0, e))
        if (c != '.') d.digits += c;
    d.pointPos = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    if (d.digits.find_first_not_of('0') == std::string::npos) return {};
    dropTrailingZeros(d);
    roundAt(d, significantDigits);
    return d;
}

// The digits before the point; "" for a value below 1.
std::string wholeDigits(const Decimal& d) {
    if (d.pointPos <= 0) return "";
    const int n = static_cast<int>(d.digits.size());
    return d.digits.substr(0, std::min(n, d.pointPos)) +
           std::string(std::max(0, d.pointPos - n), '0');
}

// The first `count` digits after the point, padded with zeros.
std::string fractionDigits(const Decimal& d, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const int index = d.pointPos + i;
        out += index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
    }
    return out;
}

std::string digitsText(const Decimal& d) {
    if (d.digits.empty()) return "0";
    const int n = static_cast<int>(d.digits.size());
    const int decimals = std::max(0, n - d.pointPos);
    if (d.pointPos <= significantDigits && decimals <= significantDigits) {
        std::string out = wholeDigits(d);
        if (decimals > 0) {
            out += '.';
            out += fractionDigits(d, decimals);
        }
        return out;
    }
    const int exponent = d.pointPos - 1;
    std::string out(1, d.digits[0]);
    if (n > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    out += exponent < 0 ? "E-" : "E+";
    if (std::abs(exponent) < 10) out += '0';
    return out + std::to_string(std::abs(exponent));
}

struct Scan {
    float value = 0;
    std::size_t end = 0;
    bool found = false;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a number starting exactly at pos (no blanks skipped).
Scan scanNumber(std::string_view text, std::size_t pos) {
    Scan scan;
    scan.end = pos;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;

    // Collect the significant digits and where the point falls among them.
    Decimal d;
    bool point = false;
    bool anyDigit = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (isDigit(c)) {
            anyDigit = true;
            if (d.digits.empty() && c == '0') {
                if (point) --d.pointPos;
                continue;
            }
            d.digits += c;
            if (!point) ++d.pointPos;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return scan;

    // The exponent saturates: anything past a few hundred is out of range either way.
    constexpr int limit = 100000;
    int exponent = 0;
    if (pos < text.size() && std::string_view("EeDd").find(text[pos]) != std::string_view::npos) {
        ++pos;
        const bool expNegative = pos < text.size() && text[pos] == '-';
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
        for (; pos < text.size() && isDigit(text[pos]); ++pos)
            exponent = std::min(limit, exponent * 10 + (text[pos] - '0'));
        if (expNegative) exponent = -exponent;
    }
    scan.found = true;
    scan.end = pos;
    if (d.digits.empty()) return scan;

    const int pointPos = std::clamp(d.pointPos, -limit, limit) + exponent;
    float magnitude = 0;
    if (pointPos > 40) {
        magnitude = FLT_MAX;
    } else if (pointPos >= -50) {
        const std::string normal = "0." + d.digits + "e" + std::to_string(pointPos);
        const auto res = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude);
        if (res.ec == std::errc::result_out_of_range) magnitude = pointPos > 0 ? FLT_MAX : 0;
    }
    scan.value = negative ? -magnitude : magnitude;
    return scan;
}

}  // namespace

std::string numberText(float value) {
    const char* sign = value < 0 ? "-" : " ";
    if (std::isnan(value)) return " NAN";
    if (std::isinf(value)) return std::string(sign) + "INF";
    return sign + digitsText(significant(std::fabs(value)));
}

std::string numberField(float value) {
    return numberText(value) + " ";
}

std::string formatUsing(std::string_view mask, float value) {
    const std::size_t start = mask.find('#');
    if (start == std::string_view::npos) return std::string(mask) + numberText(value);

    std::size_t end = start;
    int decimals = 0;
    int width = 0;
    bool point = false;
    for (; end < mask.size(); ++end, ++width) {
        if (mask[end] == '#') {
            if (point) ++decimals;
        } else if (mask[end] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }

    const std::string before(mask.substr(0, start));
    const std::string after(mask.substr(end));
    // Infinity and NaN have no digits to place: the overflow form, with the number as
    // numberText writes it.
    if (!std::isfinite(value)) {
        std::string text = numberText(value);
        if (text.front() == ' ') text.erase(0, 1);
        return before + "%" + text + after;
    }

    Decimal d = significant(std::fabs(value));
    roundAt(d, d.pointPos + decimals);
    // A negative value keeps its sign even where its digits round to zero.
    const std::string sign = value < 0 ? "-" : "";
    const std::string whole = wholeDigits(d);
    const std::string tail = point ? "." + fractionDigits(d, decimals) : "";
    const std::string full = sign + (whole.empty() ? "0" : whole) + tail;

    std::string field;
    const auto fits = [&](const std::string& s) { return static_cast<int>(s.size()) <= width; };
    if (fits(full)) {
        field = std::string(width - full.size(), ' ') + full;
    } else if (whole.empty() && point && fits(sign + tail)) {
        // The zero before the point is the first thing to give way.
        field = std::string(width - sign.size() - tail.size(), ' ') + sign + tail;
    } else {
        field = "%" + full;
    }
    return before + field + after;
}

float parseNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return scanNumber(text, pos).value;
}

std::optional<float> parseWholeNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    const Scan scan = scanNumber(text, 0);
    if (!scan.found || scan.end != text.size()) return std::nullopt;
    return scan.value;
}

std::string repeatChar(int count, std::uint8_t code) {
    return std::string(static_cast<std::size_t>(std::max(0, count)), static_cast<char>(code));
}

}  // namespace sk
