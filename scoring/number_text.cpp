#include "number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace quorvel {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a number of the plain form (sign, digits, '.') that readDecimal has
// already checked, correctly rounded to the nearest double.
std::from_chars_result readPlain(std::string_view text, double& value) {
    const char* const last = text.data() + text.size();
#if defined(__cpp_lib_to_chars)
    return std::from_chars(text.data(), last, value, std::chars_format::fixed);
#else
    // A standard library without a floating-point from_chars (libc++ before
    // 17, as in the WebAssembly build). strtod reads the same form here:
    // nothing in that build sets a locale other than "C", whose mark is '.'.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    const std::errc error = errno == ERANGE ? std::errc::result_out_of_range : std::errc{};
    return {last - (copy.c_str() + copy.size() - end), error};
#endif
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool readDecimalInFull(std::string_view text, std::string_view decimalMark, double& value) {
    text = trimBlanks(text);
    if (readShortPlain(text, decimalMark, value)) return true;  // with blanks around
    const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
    const bool negative = hasSign && text.front() == '-';
    const std::string_view number = hasSign ? text.substr(1) : text;
    // from_chars takes a '-' but no '+'.
    text = negative ? text : number;

    // One pass checks the form and notes where the locale's own mark stands.
    bool seenMark = false;
    bool seenDigit = false;
    bool nonZeroBeforeMark = false;
    std::size_t localeMarkAt = std::string_view::npos;
    for (std::size_t i = 0; i < number.size();) {
        const char c = number[i];
        if (isDigit(c)) {
            seenDigit = true;
            nonZeroBeforeMark = nonZeroBeforeMark || (!seenMark && c != '0');
            ++i;
            continue;
        }
        std::size_t markLength = 0;
        if (!decimalMark.empty() && decimalMark != "." &&
            number.substr(i).starts_with(decimalMark)) {
            markLength = decimalMark.size();
            localeMarkAt = i;
        } else if (c == '.') {
            markLength = 1;
        }
        if (markLength == 0 || seenMark) return false;
        seenMark = true;
        i += markLength;
    }
    if (!seenDigit) return false;

    // from_chars reads '.' only: a locale mark is replaced in a copy.
    std::string plain;
    if (localeMarkAt != std::string_view::npos) {
        plain.reserve(text.size());
        plain.append(text.substr(0, (negative ? 1 : 0) + localeMarkAt));
        plain += '.';
        plain.append(number.substr(localeMarkAt + decimalMark.size()));
        text = plain;
    }
    double read = 0;
    const auto [end, error] = readPlain(text, read);
    if (error == std::errc::result_out_of_range) {
        // Hundreds of digits: too large or too small for a double. Either way
        // it lies outside every admissible range, and the sign is kept.
        const double magnitude = nonZeroBeforeMark ? HUGE_VAL : 0.0;
        value = negative ? -magnitude : magnitude;
        return true;
    }
    if (error != std::errc{} || end != text.data() + text.size()) return false;
    value = read;
    return true;
}

}  // namespace quorvel
