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

// The same count straight from the double where the side of the half-tenth
// its 15-digit decimal falls on is plain from the double itself.
bool tenthsNearby(double magnitude, std::uint64_t& count) {
    const double scaled = magnitude * 10;
    if (!(scaled < 1e15)) return false;
    count = static_cast<std::uint64_t>(scaled);  // the floor: scaled is not negative
    const double fraction = scaled - static_cast<double>(count);  // exact below 2^52
    // Clearly away from the half: the 15-digit decimal differs from the value
    // by less than 5e-15 of it, so it cannot fall on the other side.
    if (std::fabs(fraction - 0.5) > 1e-12 * std::max(1.0, scaled)) {
        count += fraction > 0.5 ? 1 : 0;
        return true;
    }
    // Near the half (scale values of whole entries often fall on it exactly):
    // the decimal reaches the half exactly when the value lies no more than
    // half a unit of its 15th digit below it. In tenths that unit is
    // 10^(e - 13) for a value of e + 1 whole digits; a half-tenth is never
    // near a power of ten, so e is plain. Within one rounding of the
    // product of the boundary, the decimal is worked out after all.
    static constexpr double halfUnits[] = {5e-16, 5e-15, 5e-14, 5e-13, 5e-12, 5e-11, 5e-10};
    static constexpr double decades[] = {0.01, 0.1, 1, 10, 100, 1000, 10000, 100000};
    std::size_t decade = 0;
    while (decade + 1 < std::size(decades) && magnitude >= decades[decade + 1]) ++decade;
    if (magnitude < decades[0] || decade >= std::size(halfUnits)) return false;
    const double fromHalf = fraction - 0.5;  // exact: fraction lies near 0.5
    const double boundary = -halfUnits[decade];
    const double doubt =
        std::ldexp(1.0, std::ilogb(scaled) - 52);  // one unit of scaled's last place
    if (std::fabs(fromHalf - boundary) <= 2 * doubt) return false;
    count += fromHalf > boundary ? 1 : 0;
    return true;
}

}  // namespace

char* writeDisplayScore(char* out, double raw) {
    // No entry can make a scale infinite or NaN; should one ever be, it
    // shows nothing rather than a made-up number.
    if (!std::isfinite(raw)) return out;
    const double magnitude = std::fabs(raw);
    const bool negative = std::signbit(raw);
    std::uint64_t count = 0;
    if (!tenthsNearby(magnitude, count)) {
        const Tenths tenths = tenthsFromDecimal(magnitude);
        if (!tenths.wholeDigits.empty()) {
            if (negative) *out++ = '-';
            return std::copy(tenths.wholeDigits.begin(), tenths.wholeDigits.end(), out);
        }
        count = tenths.count;
    }

    // The largest whole number not above the one-decimal value.
    std::uint64_t whole = count / 10;
    if (negative && count % 10 != 0) ++whole;
    if (negative && whole != 0) *out++ = '-';
    return std::to_chars(out, out + 20, whole).ptr;
}

void appendDisplayScore(std::string& out, double raw) {
    char text[displayScoreRoom];
    out.append(text, writeDisplayScore(text, raw));
}

std::string displayScore(double raw) {
    std::string shown;
    appendDisplayScore(shown, raw);
    return shown;
}

}  // namespace quorvel
