#include "number_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace quorvel {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text, std::string_view decimalMark) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    // Rebuild the number with '.' as its mark so that from_chars reads it.
    std::string plain = negative ? "-" : "";
    plain.reserve(text.size() + 1);
    bool seenMark = false;
    bool seenDigit = false;
    bool nonZeroBeforeMark = false;
    while (!text.empty()) {
        const char c = text.front();
        if (isDigit(c)) {
            seenDigit = true;
            nonZeroBeforeMark = nonZeroBeforeMark || (!seenMark && c != '0');
            plain += c;
            text.remove_prefix(1);
            continue;
        }
        std::size_t markLength = 0;
        if (!decimalMark.empty() && text.starts_with(decimalMark)) {
            markLength = decimalMark.size();
        } else if (c == '.') {
            markLength = 1;
        }
        if (markLength == 0 || seenMark) return std::nullopt;
        seenMark = true;
        plain += '.';
        text.remove_prefix(markLength);
    }
    if (!seenDigit) return std::nullopt;

    double value = 0;
    const auto [end, error] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Hundreds of digits: too large or too small for a double. Either way
        // it lies outside every admissible range, and the sign is kept.
        const double magnitude = nonZeroBeforeMark ? HUGE_VAL : 0.0;
        return negative ? -magnitude : magnitude;
    }
    if (error != std::errc{} || end != plain.data() + plain.size()) return std::nullopt;
    return value;
}

}  // namespace quorvel
