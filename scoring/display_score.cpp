#include "display_score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace quorvel {
namespace {

constexpr int significantDigits = 15;

// A count of tenths of |raw|, halves away from zero, or, for values of 1e14
// and more, the whole number itself already written out.
struct Tenths {
    std::uint64_t count = 0;
    std::string wholeDigits;  // set only for the largest values
};

// The count read off the nearest decimal of 15 significant digits,
// "d.dddddddddddddde±X": |raw| * 10 = mantissa * 10^shift.
Tenths tenthsFromDecimal(double magnitude) {
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), magnitude,
                                       std::chars_format::scientific, significantDigits - 1);
    const std::string_view scientific(text, written.ptr);
    const auto e = scientific.find('e');
    std::uint64_t mantissa = static_cast<std::uint64_t>(scientific[0] - '0');
    for (std::size_t i = 2; i < e; ++i)
        mantissa = mantissa * 10 + std::uint64_t(scientific[i] - '0');
    int exponent = 0;
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), written.ptr,
                    exponent);

    const int shift = exponent - (significantDigits - 1) + 1;
    if (shift >= 1) {
        // No decimals left: the whole number is the mantissa and zeros.
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), mantissa).ptr;
        return {0, std::string(digits, end) + std::string(std::size_t(shift - 1), '0')};
    }
    if (-shift > significantDigits) return {};  // below 0.05 after rounding
    std::uint64_t divisor = 1;
    for (int i = 0; i < -shift; ++i) divisor *= 10;
    // The first dropped digit is 5 or more exactly when the rest is at least half.
    return {mantissa / divisor + (divisor > 1 && mantissa % divisor >= divisor / 2 ? 1 : 0), {}};
}

// The same count straight from the double where it lies clearly away from
// a half-tenth: the 15-digit decimal differs from the value by less than
// 5e-15 of it, so it cannot fall on the other side of the half.
bool tenthsNearby(double magnitude, Tenths& tenths) {
    const double scaled = magnitude * 10;
    if (!(scaled < 1e15)) return false;
    const double below = std::floor(scaled);
    const double fraction = scaled - below;  // exact below 2^52
    if (std::fabs(fraction - 0.5) <= 1e-12 * std::max(1.0, scaled)) return false;
    tenths.count = static_cast<std::uint64_t>(below) + (fraction > 0.5 ? 1 : 0);
    return true;
}

}  // namespace

std::string displayScore(double raw) {
    // No entry can make a scale infinite or NaN; should one ever be, it
    // shows nothing rather than a made-up number.
    if (!std::isfinite(raw)) return {};
    const double magnitude = std::fabs(raw);
    const bool negative = std::signbit(raw);
    Tenths tenths;
    if (!tenthsNearby(magnitude, tenths)) tenths = tenthsFromDecimal(magnitude);
    if (!tenths.wholeDigits.empty()) return (negative ? "-" : "") + tenths.wholeDigits;

    // The largest whole number not above the one-decimal value.
    std::uint64_t whole = tenths.count / 10;
    if (negative && tenths.count % 10 != 0) ++whole;
    char digits[24];
    char* begin = digits;
    if (negative && whole != 0) *begin++ = '-';
    return std::string(digits, std::to_chars(begin, std::end(digits), whole).ptr);
}

}  // namespace quorvel
