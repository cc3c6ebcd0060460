/*
 * Pins how the text of a table is understood before any scoring: which spellings name a sex, how
 * letters are folded for comparison, and how a header becomes column positions. Header names match
 * regardless of case, order and surrounding blanks, in Russian or English. mapColumns gives either
 * a ColumnMap or a message, so the tests check which one is held before reading it.
 */
#include "row_scoring.h"

#include <gtest/gtest.h>

#include "text_case.h"

namespace quorvel::batch {
namespace {

TEST(RowScoring, SexSpellings) {
    for (const char* male : {"M", "m", " male ", "MALE", "м", "М", "муж", "Муж", "МУЖ", "муж.",
                             "Мужской", " МУЖЧИНА "}) {
        EXPECT_EQ(parseSex(male), Sex::Male) << male;
    }
    for (const char* female :
         {"F", "female", "Female", "ж", "Ж", "жен", "ЖЕН", "\tf\t", "Жен.", "женский", "Женщина"}) {
        EXPECT_EQ(parseSex(female), Sex::Female) << female;
    }
    // The whole word has to match: a plural or a second full stop after a known spelling is
    // refused.
    for (const char* other : {"", " ", "x", "man", "мужчины", "муж..", "1", "mf"}) {
        EXPECT_FALSE(parseSex(other)) << other;
    }
}

TEST(RowScoring, FoldsRussianCapitals) {
    EXPECT_EQ(foldForMatching("  ВОЗРАСТ\t"), "возраст");
    EXPECT_EQ(foldForMatching("ПОЛ"), "пол");
    // Ё lies outside the run from А to Я in Unicode, so a plain range shift would miss it.
    EXPECT_EQ(foldForMatching("ЁЯР"), "ёяр");
    EXPECT_EQ(foldForMatching("Q1"), "q1");
}

TEST(RowScoring, FindsColumnsInAnyOrderAndCase) {
    const auto mapped = mapColumns({"id", "Пол", "ВОЗРАСТ", "q4", "q3", "q2", "q1", "o", "n", "m",
                                    "l", "i", "h", "g", "f", "e", "c", "b", " a "});
    ASSERT_TRUE(std::holds_alternative<ColumnMap>(mapped));
    const ColumnMap& map = std::get<ColumnMap>(mapped);
    EXPECT_EQ(map.sex, 1u);
    EXPECT_EQ(map.entries[0], 2u);   // age
    EXPECT_EQ(map.entries[1], 18u);  // A
    EXPECT_EQ(map.entries[16], 3u);  // Q4
}

TEST(RowScoring, NamesMissingAndRepeatedColumns) {
    const auto missing = mapColumns(
        {"sex", "age", "A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2"});
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "нет столбцов: Q3, Q4");

    const auto repeated = mapColumns({"sex", "age", "A", "B", "C",  "E",  "F",  "G",  "H", "I",
                                      "L",   "M",   "N", "O", "Q1", "Q2", "Q3", "Q4", "a", "пол"});
    ASSERT_TRUE(std::holds_alternative<std::string>(repeated));
    // Repeats go by their standard names, though the header spells them "a" and "пол".
    EXPECT_EQ(std::get<std::string>(repeated), "столбцы повторяются: A, sex");
}

}  // namespace
}  // namespace quorvel::batch
