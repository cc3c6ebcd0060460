#pragma once

// The day of an examination, as journals and tables write it.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::form {

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const CalendarDay&) const = default;
};

// A day written dd.mm.yyyy (as the sheet and Russian spreadsheets write
// it) or yyyy-mm-dd (as a book's date cell reads), blanks around it allowed
// and a time after it (a book's date cell may carry one) passed over;
// nothing else, and no day the calendar lacks.
std::optional<CalendarDay> readCalendarDay(std::string_view text);

// The day as the sheet writes it: dd.mm.yyyy.
std::string dayText(const CalendarDay& day);

}  // namespace quorvel::form
