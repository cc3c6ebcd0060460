/*
 * Pins down which texts parseDecimal takes as a number and which double it gives back. A table
 * pairs text and decimal mark with the expected value, or with nullopt for a refusal; further
 * tests cover numbers too large or too small for a double and compare short decimals with strtod.
 * The mark is passed in with each call, so no test has to switch the locale.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace quorvel {
namespace {

struct NumberCase {
    std::string text;
    std::string mark;
    std::optional<double> expected;

    // The quotes keep blank or space-only texts visible in a failure message.
    friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, ReadsOnlyPlainDecimals) {
    const NumberCase& c = GetParam();
    const std::optional<double> value = parseDecimal(c.text, c.mark);
    // Has to stay an ASSERT: once both sides agree on having a value, c.expected can be
    // dereferenced below.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (value) {
        // Exact comparison works because the expected values, such as 30.5 and 0.5, are all exact
        // in binary.
        EXPECT_EQ(*value, *c.expected) << '"' << c.text << '"';
    }
}

// Refusals matter as much as values: "5,5" with the mark "." must give nullopt, not 55. strtod
// would accept "1e1", "nan", "inf" and "0x10", so these rows keep its wider grammar out. The NUL
// case passes its length, since a plain literal would end at the 5 and turn into a valid number.
INSTANTIATE_TEST_SUITE_P(
    Forms, NumberTextTest,
    ::testing::Values(NumberCase{"5", ".", 5.0}, NumberCase{"30.5", ".", 30.5},
                      NumberCase{"5.", ".", 5.0}, NumberCase{".5", ".", 0.5},
                      NumberCase{"+3", ".", 3.0}, NumberCase{"-2", ".", -2.0},
                      NumberCase{"  7\t", ".", 7.0}, NumberCase{"007", ".", 7.0},
                      // The locale's mark and '.' are both accepted; a comma is never dropped.
                      NumberCase{"5,5", ",", 5.5}, NumberCase{"5.5", ",", 5.5},
                      NumberCase{"5,5", ".", std::nullopt}, NumberCase{"5,5.5", ",", std::nullopt},
                      NumberCase{"1.000,5", ",", std::nullopt},
                      // A mark of several bytes, as some locales have.
                      NumberCase{"5\u066b5", "\u066b", 5.5}, NumberCase{"", ".", std::nullopt},
                      NumberCase{" ", ".", std::nullopt}, NumberCase{"\t \t", ".", std::nullopt},
                      NumberCase{".", ".", std::nullopt}, NumberCase{"+", ".", std::nullopt},
                      NumberCase{"-.", ".", std::nullopt}, NumberCase{"abc", ".", std::nullopt},
                      NumberCase{"5a", ".", std::nullopt}, NumberCase{"5 5", ".", std::nullopt},
                      NumberCase{"1e1", ".", std::nullopt}, NumberCase{"nan", ".", std::nullopt},
                      NumberCase{"inf", ".", std::nullopt}, NumberCase{"0x10", ".", std::nullopt},
                      NumberCase{"1 000", ".", std::nullopt}, NumberCase{"5..5", ".", std::nullopt},
                      NumberCase{"+-5", ".", std::nullopt}, NumberCase{"--5", ".", std::nullopt},
                      NumberCase{"\u0665", ".", std::nullopt},
                      NumberCase{"\xd9\xa5", ".", std::nullopt},
                      NumberCase{std::string("5\0", 2), ".", std::nullopt},
                      NumberCase{"\u00a05", ".", std::nullopt}));

TEST(NumberText, NumbersOfHundredsOfDigitsStayOutsideEveryRange) {
    const std::string huge = "1" + std::string(400, '0');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    // 1 followed by 400 zeros exceeds the largest double, about 1.8e308. The result is infinity
    // and not nullopt, so a caller's range check sees a number that is too big.
    EXPECT_EQ(parseDecimal(huge, "."), HUGE_VAL);
    EXPECT_EQ(parseDecimal("-" + huge, "."), -HUGE_VAL);
    const std::optional<double> small = parseDecimal(tiny, ".");
    ASSERT_TRUE(small);
    // The value, 1e-401, lies below the smallest positive double, so both zero and a tiny positive
    // result are accepted.
    EXPECT_LT(*small, 1.0);
    EXPECT_GE(*small, 0.0);
    EXPECT_EQ(parseDecimal(std::string(5000, '0') + "5", "."), 5.0);
}

// Short decimals skip the general conversion: every one of up to six
// digits, with the mark in each place, must read as the correctly rounded
// conversion reads it, and so must the longest ones the shortcut takes.
TEST(NumberText, ShortDecimalsReadAsTheGeneralConversionReadsThem) {
    const auto check = [](const std::string& digits) {
        // At both ends no mark is inserted and the bare digits are read: "123" gives 123, 1.23,
        // 12.3 and 123 again.
        for (std::size_t mark = 0; mark <= digits.size(); ++mark) {
            std::string dotted = digits, comma = digits;
            if (mark > 0 && mark < digits.size()) {
                dotted.insert(mark, ".");
                comma.insert(mark, ",");
            }
            const double expected = std::strtod(dotted.c_str(), nullptr);
            // A failed ASSERT leaves only the lambda, so the loops below go on with the next
            // digits.
            ASSERT_EQ(parseDecimal(dotted, ","), expected) << dotted;
            ASSERT_EQ(parseDecimal(comma, ","), expected) << comma;
        }
    };
    // Takes each number below 20000, then each seventh up to 999993, about 160000 in all.
    for (int n = 0; n < 1000000; n += (n < 20000 ? 1 : 7)) check(std::to_string(n));
    // Whole numbers of fifteen digits lie below 2^53 and are exact in a double. The last entry,
    // with its mark after the first zero, reads as 1e-14.
    for (const char* digits : {"999999999999999", "123456789012345", "100000000000001",
                               "900719925474099", "000000000000001"})
        check(digits);
}

}  // namespace
}  // namespace quorvel
