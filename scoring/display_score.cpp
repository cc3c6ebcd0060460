#include "display_score.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quorvel {
namespace {

constexpr int significantDigits = 15;

// Adds one to a string of decimal digits.
void increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

std::string withoutLeadingZeros(std::string digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

std::string displayScore(double raw) {
    // Work on decimal digits, not on the binary value: "d.dddddddddddddde±X".
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), std::fabs(raw),
                                       std::chars_format::scientific, significantDigits - 1);
    const std::string_view scientific(text, written.ptr);
    const auto e = scientific.find('e');
    std::string mantissa;
    mantissa += scientific[0];
    mantissa += scientific.substr(2, e - 2);
    int exponent = 0;
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), written.ptr,
                    exponent);

    // |raw| * 10 = mantissa * 10^shift; round it to a whole number of tenths.
    const int shift = exponent - (significantDigits - 1) + 1;
    std::string tenths;
    if (shift >= 0) {
        tenths = mantissa + std::string(static_cast<std::size_t>(shift), '0');
    } else {
        const int kept = significantDigits + shift;  // digits left of the tenths' point
        const char firstDropped = kept >= 0 ? mantissa[static_cast<std::size_t>(kept)] : '0';
        tenths = kept > 0 ? mantissa.substr(0, static_cast<std::size_t>(kept)) : "0";
        if (firstDropped >= '5') increment(tenths);
    }

    // The largest whole number not above the one-decimal value.
    const bool fractional = tenths.back() != '0';
    std::string whole = tenths.size() > 1 ? tenths.substr(0, tenths.size() - 1) : "0";
    if (!std::signbit(raw)) return withoutLeadingZeros(whole);
    if (fractional) increment(whole);
    whole = withoutLeadingZeros(whole);
    return whole == "0" ? whole : "-" + whole;
}

}  // namespace quorvel
