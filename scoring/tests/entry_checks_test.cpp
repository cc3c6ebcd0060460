/*
 * Pins what checkEntries returns for typed texts: an EntryError when they are refused, a
 * FactorScores holding the numbers when they are accepted. The refusals form one table run through
 * a single parameterised test, and each row changes only a box or two of an otherwise valid set,
 * so the error can be traced to those changes. Accepted entries, the range bounds and the comma
 * mark have tests of their own. Every call passes the decimal mark as an argument, so a case
 * chooses point or comma for itself.
 */
#include "entry_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorvel {
namespace {

// Valid entries for everyone: age 30, every factor 5, with some boxes replaced.
EntryTexts entries(const std::map<EntryBox, std::string>& changes = {}) {
    EntryTexts texts;
    texts.fill("5");
    // Must follow the fill, which has put 5 in this box as well, an age below the lowest accepted
    // one, 16.
    texts[static_cast<std::size_t>(EntryBox::Age)] = "30";
    // Applied last so that a change can replace the age too. Boxes missing from the map keep their
    // valid text, and the map's unique keys mean a box is changed at most once.
    for (const auto& [box, text] : changes) texts[static_cast<std::size_t>(box)] = text;
    return texts;
}

// One refused set of entries with the complete error expected for it. The name becomes part of the
// test's name, so it must be unique in the table and hold only letters, digits and underscores:
// the text 15.99 is tested under Age15_99.
struct RefusedCase {
    std::string name;
    std::map<EntryBox, std::string> changes;
    std::string message;
    // Need not be the box at fault: when only Q4 is empty, the expected focus is Age while the
    // fault is at Q4. Range errors in any factor expect A, and unreadable texts expect the faulty
    // box itself.
    EntryBox focus;
    EntryRule rule;
    EntryBox at;  // the entry at fault

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in its output;
    // without it the struct would be shown as raw bytes.
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

// Holds no state of its own; it only lets the test below receive one table row at a time through
// GetParam.
class RefusedEntriesTest : public ::testing::TestWithParam<RefusedCase> {};

// Several rows sit just outside a bound to show that numbers are compared as typed: 15.99 is not
// rounded up to 16, and 50.5 and 10.5 are not cut down to 50 and 10. The text -0 must fail as out
// of range, not as unreadable, because it is a number below 1.
TEST_P(RefusedEntriesTest, GivesTheFirstFailedCheck) {
    const RefusedCase& c = GetParam();
    const EntryCheckResult result = checkEntries(entries(c.changes), ".");
    // Stops this case when the entries were accepted, since std::get on the next line would throw
    // for a variant that holds FactorScores.
    ASSERT_TRUE(std::holds_alternative<EntryError>(result));
    // Compares all four members at once, so the right message with the wrong box or rule still
    // fails.
    EXPECT_EQ(std::get<EntryError>(result), (EntryError{c.message, c.focus, c.rule, c.at}));
}

// These three texts are shared by many rows. The message for an unreadable number names its box,
// so the rows build it with notANumberMessage instead.
const std::string empty(emptyEntryMessage);
const std::string age(ageRangeMessage);
const std::string factors(factorRangeMessage);

// Rows with two faults fix the order of the checks. An empty box wins over everything: A holding x
// and O empty reports O. The age comes next, so 70 is reported even when C holds x. Then every
// factor must be readable before any is checked for range: with A at 11 and a word in L, the error
// is about L although A comes first. A single space is not empty; it counts as text that is not a
// number.
INSTANTIATE_TEST_SUITE_P(Checks, RefusedEntriesTest,
                         ::testing::Values(RefusedCase{"OnlyQ4Empty",
                                                       {{EntryBox::Q4, ""}},
                                                       empty,
                                                       EntryBox::Age,
                                                       EntryRule::Empty,
                                                       EntryBox::Q4},
                                           RefusedCase{"EmptyBeforeFactorRange",
                                                       {{EntryBox::Age, ""}, {EntryBox::B, "11"}},
                                                       empty,
                                                       EntryBox::Age,
                                                       EntryRule::Empty,
                                                       EntryBox::Age},
                                           RefusedCase{"EmptyBeforeNotANumber",
                                                       {{EntryBox::A, "x"}, {EntryBox::O, ""}},
                                                       empty,
                                                       EntryBox::Age,
                                                       EntryRule::Empty,
                                                       EntryBox::O},
                                           RefusedCase{"Age15",
                                                       {{EntryBox::Age, "15"}},
                                                       age,
                                                       EntryBox::Age,
                                                       EntryRule::AgeRange,
                                                       EntryBox::Age},
                                           RefusedCase{"Age15_99",
                                                       {{EntryBox::Age, "15.99"}},
                                                       age,
                                                       EntryBox::Age,
                                                       EntryRule::AgeRange,
                                                       EntryBox::Age},
                                           RefusedCase{"Age50_5",
                                                       {{EntryBox::Age, "50.5"}},
                                                       age,
                                                       EntryBox::Age,
                                                       EntryRule::AgeRange,
                                                       EntryBox::Age},
                                           RefusedCase{"AgeBeforeFactors",
                                                       {{EntryBox::Age, "70"}, {EntryBox::C, "0"}},
                                                       age,
                                                       EntryBox::Age,
                                                       EntryRule::AgeRange,
                                                       EntryBox::Age},
                                           RefusedCase{"AgeRangeBeforeFactorText",
                                                       {{EntryBox::Age, "70"}, {EntryBox::C, "x"}},
                                                       age,
                                                       EntryBox::Age,
                                                       EntryRule::AgeRange,
                                                       EntryBox::Age},
                                           RefusedCase{"Factor0",
                                                       {{EntryBox::E, "0"}},
                                                       factors,
                                                       EntryBox::A,
                                                       EntryRule::FactorRange,
                                                       EntryBox::E},
                                           RefusedCase{"Factor0_5",
                                                       {{EntryBox::F, "0.5"}},
                                                       factors,
                                                       EntryBox::A,
                                                       EntryRule::FactorRange,
                                                       EntryBox::F},
                                           RefusedCase{"FactorNegative",
                                                       {{EntryBox::G, "-3"}},
                                                       factors,
                                                       EntryBox::A,
                                                       EntryRule::FactorRange,
                                                       EntryBox::G},
                                           RefusedCase{"FactorMinusZero",
                                                       {{EntryBox::G, "-0"}},
                                                       factors,
                                                       EntryBox::A,
                                                       EntryRule::FactorRange,
                                                       EntryBox::G},
                                           RefusedCase{"Factor10_5",
                                                       {{EntryBox::H, "10.5"}},
                                                       factors,
                                                       EntryBox::A,
                                                       EntryRule::FactorRange,
                                                       EntryBox::H},
                                           RefusedCase{"Factor11",
                                                       {{EntryBox::Q4, "11"}},
                                                       factors,
                                                       EntryBox::A,
                                                       EntryRule::FactorRange,
                                                       EntryBox::Q4},
                                           RefusedCase{"O12WithValidA",
                                                       {{EntryBox::O, "12"}},
                                                       factors,
                                                       EntryBox::A,
                                                       EntryRule::FactorRange,
                                                       EntryBox::O},
                                           RefusedCase{"AgeSpace",
                                                       {{EntryBox::Age, " "}},
                                                       notANumberMessage(EntryBox::Age),
                                                       EntryBox::Age,
                                                       EntryRule::NotANumber,
                                                       EntryBox::Age},
                                           RefusedCase{"AgeLetters",
                                                       {{EntryBox::Age, "тридцать"}},
                                                       notANumberMessage(EntryBox::Age),
                                                       EntryBox::Age,
                                                       EntryRule::NotANumber,
                                                       EntryBox::Age},
                                           RefusedCase{"FactorSpace",
                                                       {{EntryBox::Q3, " "}},
                                                       notANumberMessage(EntryBox::Q3),
                                                       EntryBox::Q3,
                                                       EntryRule::NotANumber,
                                                       EntryBox::Q3},
                                           RefusedCase{"FactorTextBeforeRange",
                                                       {{EntryBox::A, "11"}, {EntryBox::L, "пять"}},
                                                       notANumberMessage(EntryBox::L),
                                                       EntryBox::L,
                                                       EntryRule::NotANumber,
                                                       EntryBox::L},
                                           RefusedCase{"CommaWithPointLocale",
                                                       {{EntryBox::M, "5,5"}},
                                                       notANumberMessage(EntryBox::M),
                                                       EntryBox::M,
                                                       EntryRule::NotANumber,
                                                       EntryBox::M}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             // Replaces the default numeric suffix, so a failing row can be
                             // recognised and filtered by its name.
                             return info.param.name;
                         });

// The table above takes its expected texts from notANumberMessage itself and so cannot notice a
// change of wording; the literals here do. Q3 is labelled just as its enumerator is spelled, while
// Age must appear under its Russian label.
TEST(EntryChecks, NotANumberMessageNamesTheBoxAsTheWindowLabelsIt) {
    EXPECT_EQ(notANumberMessage(EntryBox::Q3),
              "Значение в поле \"Q3\" не является числом, проверьте и исправьте");
    EXPECT_EQ(notANumberMessage(EntryBox::Age),
              "Значение в поле \"Возраст\" не является числом, проверьте и исправьте");
}

// All seventeen numbers differ, so two swapped fields cannot go unnoticed. The halves and the
// quarter would change under rounding to whole numbers, and the blanks around 6.25 must be
// dropped.
TEST(EntryChecks, AcceptsEntriesUnroundedAndEachInItsField) {
    EntryTexts texts;
    // Listed in box order, Age first and Q4 last. The loop below runs to texts.size(), so there
    // must be one text for each box.
    const char* values[] = {"30.5", "1",  "2",   "3",   "4",   "5",   "6",   "7",     "8",
                            "9",    "10", "1.5", "2.5", "3.5", "4.5", "5.5", " 6.25 "};
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = values[i];
    const EntryCheckResult result = checkEntries(texts, ".");
    ASSERT_TRUE(std::holds_alternative<FactorScores>(result));
    // Reached only after the assertion above, which guarantees that the variant holds scores.
    const FactorScores& s = std::get<FactorScores>(result);
    // Follows the same order as values, so index i means one box throughout: the text 5.5 at index
    // 15 must arrive in Q3.
    const double fields[] = {s.Age, s.A, s.B, s.C, s.E,  s.F,  s.G,  s.H, s.I,
                             s.L,   s.M, s.N, s.O, s.Q1, s.Q2, s.Q3, s.Q4};
    const double expected[] = {30.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1.5, 2.5, 3.5, 4.5, 5.5, 6.25};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // Exact comparison is right here because every expected number is a multiple of a quarter,
        // which a double holds without error. The box name tells which index failed.
        EXPECT_EQ(fields[i], expected[i]) << entryBoxNames[i];
    }
}

// Tries all four pairings of lowest and highest age with lowest and highest factor, showing that
// both ranges include their ends. The refused 15.99, 50.5, 0.5 and 10.5 in the table mark the
// other side of each bound.
TEST(EntryChecks, RangeBoundsThemselvesPass) {
    // This age hides the message string of the same name declared above the table.
    for (const char* age : {"16", "50"}) {
        for (const char* factor : {"1", "10"}) {
            EntryTexts texts = entries();
            texts.fill(factor);
            // Index 0 is the Age box. It is set after the fill, which would otherwise leave the
            // factor's text there, and an age of 1 or 10 would be refused.
            texts[0] = age;
            EXPECT_TRUE(std::holds_alternative<FactorScores>(checkEntries(texts, ".")))
                << "age " << age << ", factors " << factor;
        }
    }
}

// The counterpart of the CommaWithPointLocale row: a comma refused when the mark is a point is
// accepted when the caller passes a comma. Age and one factor are both tried, so the mark has to
// reach the reading of each.
TEST(EntryChecks, ReadsTheLocaleDecimalMark) {
    const EntryCheckResult result =
        checkEntries(entries({{EntryBox::Age, "30,5"}, {EntryBox::N, "5,5"}}), ",");
    ASSERT_TRUE(std::holds_alternative<FactorScores>(result));
    EXPECT_EQ(std::get<FactorScores>(result).Age, 30.5);
    EXPECT_EQ(std::get<FactorScores>(result).N, 5.5);
}

}  // namespace
}  // namespace quorvel
