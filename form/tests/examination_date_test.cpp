/*
 * Checks how a day is read from text, written back and compared, and how a sheet's file name is
 * made from a code and a day. Both table-driven tests stream the input text into the failure
 * message, so a failing row can be told from its neighbours.
 */
#include "examination_date.h"
#include "sheet_file_name.h"

#include <gtest/gtest.h>

namespace quorvel::form {
namespace {

TEST(CalendarDay, ReadsTheTwoWaysTablesWriteADay) {
    const struct {
        std::string_view text;
        // nullopt marks a text that must be refused: 29.02.2023 is in no leap year, and 1.2.2026
        // lacks the two-digit day and month.
        std::optional<CalendarDay> day;
    } cases[] = {
        {"24.12.2026", CalendarDay{2026, 12, 24}},
        {"2026-12-24", CalendarDay{2026, 12, 24}},
        {"  01.02.2003 ", CalendarDay{2003, 2, 1}},
        {"2024-01-05T00:00:00.000Z", CalendarDay{2024, 1, 5}},
        {"2024-01-05 10:30:00", CalendarDay{2024, 1, 5}},
        {"29.02.2024", CalendarDay{2024, 2, 29}},
        {"29.02.2023", std::nullopt},
        {"31.04.2026", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"00.01.2026", std::nullopt},
        {"1.2.2026", std::nullopt},
        {"24/12/2026", std::nullopt},
        {"24.12.2026x", std::nullopt},
        {"2026-12-24 noon", std::nullopt},
        {"45000", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, day] : cases) EXPECT_EQ(readCalendarDay(text), day) << text;
}

TEST(CalendarDay, WritesTheDayAsTheSheetDoesAndOrdersDays) {
    EXPECT_EQ(dayText({2026, 1, 7}), "07.01.2026");
    // The year keeps its leading zero, so 999 is written as four digits.
    EXPECT_EQ(dayText(*readCalendarDay("0999-11-30")), "30.11.0999");
    // The earlier date has the larger day and month, so only a comparison that starts with the
    // year passes.
    EXPECT_LT(*readCalendarDay("31.12.2025"), *readCalendarDay("2026-01-01"));
}

// The sheet's default file name: the code and the day, fit for any file system.
TEST(SheetFileName, IsTheCodeAndTheDay) {
    const CalendarDay day{2026, 12, 24};
    const struct {
        std::string_view code, name;
    } cases[] = {
        {"2026-017", "2026-017 2026-12-24.pdf"},
        {"Иванова А./шифр:7", "Иванова А._шифр_7 2026-12-24.pdf"},
        {"  a\tb  ", "a_b 2026-12-24.pdf"},
        {"..", "Лист результатов 2026-12-24.pdf"},
        {"", "Лист результатов 2026-12-24.pdf"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(sheetFileName(code, day), name) << code;
}

}  // namespace
}  // namespace quorvel::form
