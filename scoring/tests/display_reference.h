#pragma once

// The shown score worked out slowly, on the exact decimal expansion of the
// double: what every faster reading must equal.

#include <cmath>
#include <cstdio>
#include <string>

namespace quorvel::reference {

// Digits with the decimal point after `point` of them: 123 and 1 is 1.23.
struct Decimal {
    std::string digits;
    long point;
};

// Adds one unit in the last place of a digit string; returns true on carry out.
inline bool increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// The exact expansion of a non-negative double: every double is a finite
// decimal, and 1100 places hold the smallest of them.
inline Decimal exactExpansion(double magnitude) {
    char text[1500];
    std::snprintf(text, sizeof text, "%.1100f", magnitude);
    const std::string s = text;
    const std::size_t dot = s.find('.');
    return {s.substr(0, dot) + s.substr(dot + 1), static_cast<long>(dot)};
}

// Rounds to 15 significant digits, to nearest with ties to even.
inline Decimal toFifteenDigits(Decimal d) {
    const std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) return {"0", 1};
    const std::size_t cut = first + 15;
    std::string kept = d.digits.substr(0, cut);
    const std::string dropped = d.digits.substr(cut);
    const bool more = dropped.find_first_not_of('0', 1) != std::string::npos;
    const char next = dropped.empty() ? '0' : dropped[0];
    const bool odd = (kept.back() - '0') % 2 == 1;
    if (next > '5' || (next == '5' && (more || odd))) {
        if (increment(kept)) ++d.point;
    }
    return {kept, d.point};
}

inline std::string displayScore(double raw) {
    const Decimal d = toFifteenDigits(exactExpansion(std::fabs(raw)));
    // Whole part and the first two decimals of the 15-digit value.
    auto digitAt = [&](long position) {  // position 0 is the first digit after the point
        const long index = d.point + position;
        return index >= 0 && index < long(d.digits.size()) ? d.digits[std::size_t(index)] : '0';
    };
    std::string whole;
    for (long i = -d.point; i < 0; ++i) whole += digitAt(i);
    if (whole.empty()) whole = "0";
    std::string tenths = whole + digitAt(0);
    if (digitAt(1) >= '5') increment(tenths);  // halves away from zero
    std::string floorWhole = tenths.substr(0, tenths.size() - 1);
    if (floorWhole.empty()) floorWhole = "0";
    const bool fractional = tenths.back() != '0';
    if (std::signbit(raw) && fractional) increment(floorWhole);
    const std::size_t nonZero = floorWhole.find_first_not_of('0');
    floorWhole = nonZero == std::string::npos ? "0" : floorWhole.substr(nonZero);
    return std::signbit(raw) && floorWhole != "0" ? "-" + floorWhole : floorWhole;
}

}  // namespace quorvel::reference
