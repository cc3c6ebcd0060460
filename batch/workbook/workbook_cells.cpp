// Cells as values: numbers, dates and times as the scorer and messages show them.

#include "workbook_cells.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quorvel::batch {
namespace {

// The civil date of a day counted from 1970-01-01 (the proleptic
// Gregorian calendar, as the spreadsheets use it).
std::string civilDate(long long days) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const long long month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", year, month, day);
    return text;
}

// A number as the file writes it, in plain decimals: an exponent, as in
// "1.5E-3", is moved into the digits, so that the value stays exactly the
// one written; nothing for a text that is no such number.
std::optional<std::string> plainDecimal(std::string_view text) {
    const std::size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos) return std::string(text);
    std::string_view mantissa = text.substr(0, e);
    std::string sign;
    if (!mantissa.empty() && (mantissa.front() == '-' || mantissa.front() == '+')) {
        if (mantissa.front() == '-') sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
    int exponent = 0;
    const auto [end, error] =
        std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (error != std::errc{} || end != exponentText.data() + exponentText.size() ||
        exponent < -400 || exponent > 400)
        return std::nullopt;
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    const std::string digits = std::string(whole) + std::string(fraction);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long long at = static_cast<long long>(whole.size()) + exponent;
    std::string plain;
    if (at <= 0)
        plain = "0." + std::string(std::size_t(-at), '0') + digits;
    else if (at >= static_cast<long long>(digits.size()))
        plain = digits + std::string(std::size_t(at) - digits.size(), '0');
    else
        plain = digits.substr(0, std::size_t(at)) + "." + digits.substr(std::size_t(at));
    const std::size_t firstDigit =
        std::min(plain.find_first_not_of('0'),
                 plain.find('.') == std::string::npos ? plain.size() - 1 : plain.find('.') - 1);
    return sign + plain.substr(firstDigit);
}

// An .xlsx date's serial number as a date: day 1 is 1900-01-01 and Excel's
// day 60 the 29th of February 1900 that never was; with 1904, day 0 is
// 1904-01-01.
// A time of day, hh:mm:ss, from seconds since midnight.
std::string clockTime(long long seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// A serial date as a message shows it: the day, its time when it has one,
// and only the time for a serial below one day counted from 1900 (a time
// cell; from 1904, day 0 is a day like any other).
std::string serialDate(std::string_view serial, bool from1904) {
    const std::optional<std::string> plain = plainDecimal(serial);
    long long day = 0;
    const std::string_view text = plain ? std::string_view(*plain) : serial;
    const std::string_view whole = text.substr(0, text.find('.'));
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), day);
    if (!plain || error != std::errc{} || end != whole.data() + whole.size() || day < -10000000 ||
        day > 10000000) {
        return "дата " + std::string(serial);
    }
    // The day's fraction to the nearest second, from its first 13 digits
    // (whole numbers only: the module has no floating-point from_chars).
    unsigned long long numerator = 0, denominator = 1;
    for (const char digit : text.substr(std::min(whole.size() + 1, text.size())).substr(0, 13)) {
        numerator = numerator * 10 + unsigned(digit - '0');
        denominator *= 10;
    }
    const auto seconds =
        static_cast<long long>((numerator * 86400 + denominator / 2) / denominator);
    if (day == 0 && !from1904 && !text.starts_with('-')) return clockTime(seconds);
    std::string date;
    if (from1904) {
        date = civilDate(day - 24107);
    } else {
        if (day < 60) ++day;  // before the day that never was
        date = civilDate(day - 25569);
    }
    return seconds == 0 ? date : date + " " + clockTime(seconds);
}

// An .ods date or time as a message shows it: 2020-03-01T00:00:00 as
// 2020-03-01 (as 2020-03-01T00:00:00.000Z, as SheetJS writes it in UTC),
// PT10H30M00S as 10:30:00.
std::string isoDate(std::string_view value) {
    if (value.starts_with("PT")) {
        long long parts[3] = {0, 0, 0};
        std::size_t at = 2;
        for (long long& part : parts) {
            const auto [end, error] =
                std::from_chars(value.data() + at, value.data() + value.size(), part);
            if (error != std::errc{}) return std::string(value);
            at = std::size_t(end - value.data()) + 1;
            if (at > value.size()) break;
        }
        return clockTime(parts[0] * 3600 + parts[1] * 60 + parts[2]);
    }
    const std::size_t t = value.find('T');
    if (t == std::string_view::npos) return std::string(value);
    std::string_view time = value.substr(t + 1);
    if (time.ends_with('Z')) time.remove_suffix(1);
    if (time.starts_with("00:00:00") && time.find_first_not_of("0:.", 0) == std::string_view::npos)
        return std::string(value.substr(0, t));
    return std::string(value.substr(0, t)) + " " + std::string(time.substr(0, 8));
}

}  // namespace

DateForm dateForm(const Cell& cell) {
    if (cell.value.starts_with("PT")) return DateForm::Duration;
    // A serial day may be negative (before 1900 in LibreOffice's .xlsx).
    return cell.value.find('-', 1) != std::string::npos ? DateForm::IsoDate : DateForm::Serial;
}

std::string fieldText(const Cell& cell) {
    switch (cell.kind) {
        case CellKind::Empty:
        case CellKind::Uncomputed: return {};
        case CellKind::Number: return plainDecimal(cell.value).value_or(cell.value);
        case CellKind::Text:
        case CellKind::Boolean:
        case CellKind::Error: return cell.value;
        case CellKind::Date:
            // An .ods date is already written as one; an .xlsx one is a day number.
            if (dateForm(cell) != DateForm::Serial) return isoDate(cell.value);
            return serialDate(cell.value, cell.from1904);
    }
    return cell.value;
}

bool isDateFormat(int id, std::string_view code) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    // Any other id is judged by its code: writers number their own formats
    // from 164 (Excel), 100 (Gnumeric) or 56 (SheetJS).
    if (code.empty()) return false;
    bool quoted = false, bracketed = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character stands for itself (or pads)
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '[') {
            bracketed = true;
        } else if (!quoted && c == ']') {
            bracketed = false;
        } else if (!quoted && !bracketed) {
            switch (c) {
                case 'd':
                case 'D':
                case 'm':
                case 'M':
                case 'y':
                case 'Y':
                case 'h':
                case 'H':
                case 's':
                case 'S': return true;
                default: break;
            }
        }
    }
    return false;
}

std::string columnLetters(std::size_t column) {
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

std::optional<CellReference> parseReference(std::string_view reference) {
    CellReference found;
    std::size_t at = 0, column = 0;
    for (; at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z'; ++at) {
        column = column * 26 + std::size_t(reference[at] - 'A' + 1);
        if (column > sheetColumnLimit) return std::nullopt;
    }
    if (at == 0 || at == reference.size()) return std::nullopt;
    const auto [end, error] =
        std::from_chars(reference.data() + at, reference.data() + reference.size(), found.row);
    if (error != std::errc{} || end != reference.data() + reference.size() || found.row == 0 ||
        found.row > sheetRowLimit) {
        return std::nullopt;
    }
    found.column = column - 1;
    return found;
}

std::string cellName(std::string_view sheet, std::size_t column, std::size_t row) {
    return "лист \"" + std::string(sheet) + "\", ячейка " + columnLetters(column) +
           std::to_string(row);
}

}  // namespace quorvel::batch
