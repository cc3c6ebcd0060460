/*
 * Turns the text of an examination's day into a calendar day and back. Reading trims blanks, takes
 * the fields at fixed positions of whichever layout the separators show, and then checks the
 * ranges and the tail; text that fails any step gives no value.
 */
#include "examination_date.h"

namespace quorvel::form {
namespace {

// Exactly `digits` decimal digits at text[at], as a number.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t digits) {
    // Checked first, because substr throws when its start lies past the end.
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (const char c : text.substr(at, digits)) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// 2024 and 2000 are leap years, 1900 is not.
bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table unchecked.
int daysIn(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// What may follow the day: nothing, or a time after a space or a 'T'.
bool endsTheDay(std::string_view rest) {
    if (rest.empty()) return true;
    if (rest[0] != ' ' && rest[0] != 'T') return false;
    const std::string_view time = rest.substr(1);
    return time.size() >= 5 && digitsAt(time, 0, 2) && time[2] == ':' && digitsAt(time, 3, 2);
}

}  // namespace

std::optional<CalendarDay> readCalendarDay(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    std::optional<int> year, month, day;
    std::size_t length = 10;
    if (text.size() >= 10 && text[2] == '.' && text[5] == '.') {
        day = digitsAt(text, 0, 2), month = digitsAt(text, 3, 2), year = digitsAt(text, 6, 4);
    } else if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    } else {
        return std::nullopt;
    }
    // The order matters: the fields must be present before they are dereferenced, and the month in
    // range before daysIn indexes by it. 29.02.2024 passes, 29.02.2023 fails as 29 > 28.
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
        *day > daysIn(*year, *month) || !endsTheDay(text.substr(length)))
        return std::nullopt;
    return CalendarDay{*year, *month, *day};
}

std::string dayText(const CalendarDay& day) {
    std::string out = "00.00.0000";
    // Fills digits leftwards from position end; places the value does not reach get 0, so day 7
    // becomes 07.
    auto put = [&](std::size_t end, int value, int digits) {
        for (int i = 0; i < digits; ++i, value /= 10)
            out[end - std::size_t(i)] = char('0' + value % 10);
    };
    put(1, day.day, 2);
    put(4, day.month, 2);
    put(9, day.year, 4);
    return out;
}

}  // namespace quorvel::form
