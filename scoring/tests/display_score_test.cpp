#include "display_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "display_reference.h"
#include "factor_scores.h"
#include "profile_scales.h"

namespace quorvel {
namespace {

struct ShownCase {
    double raw;
    std::string shown;

    friend void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.raw; }
};

class DisplayScoreTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(DisplayScoreTest, RoundsToOneDecimalThenTakesTheWholePart) {
    EXPECT_EQ(displayScore(GetParam().raw), GetParam().shown) << GetParam().raw;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DisplayScoreTest,
    ::testing::Values(ShownCase{4.95, "5"}, ShownCase{4.9655, "5"}, ShownCase{4.94, "4"},
                      ShownCase{4.9499999, "4"}, ShownCase{1.95, "2"}, ShownCase{0.94, "0"},
                      ShownCase{0.95, "1"}, ShownCase{0.0, "0"}, ShownCase{-0.0, "0"},
                      ShownCase{10.0, "10"}, ShownCase{9.95, "10"}, ShownCase{8.95, "9"},
                      ShownCase{9.949, "9"}, ShownCase{7.0, "7"}, ShownCase{5.05, "5"},
                      ShownCase{99.96, "100"},
                      // The doubles around 1.95 all read as 1.95000000000000.
                      ShownCase{std::nextafter(1.95, 0.0), "2"},
                      ShownCase{std::nextafter(1.95, 2.0), "2"}, ShownCase{1.94999999999999, "1"},
                      // 15 significant digits: 0.949999999999999956 reads as 0.950000000000000.
                      ShownCase{0.94999999999999996, "1"}, ShownCase{0.9499999999999, "0"},
                      ShownCase{1e-300, "0"}, ShownCase{123456.75, "123456"},
                      ShownCase{1e20, "100000000000000000000"},
                      // Below zero: halves away from zero, then the floor.
                      ShownCase{-0.04, "0"}, ShownCase{-0.05, "-1"}, ShownCase{-1.0, "-1"},
                      ShownCase{-1.04, "-1"}, ShownCase{-1.05, "-2"}, ShownCase{-2.95, "-3"}));

TEST(DisplayScore, LargestDoubleIsWrittenInFull) {
    const std::string shown = displayScore(1.7976931348623157e308);
    EXPECT_EQ(shown.size(), 309u);
    EXPECT_EQ(shown.substr(0, 15), "179769313486232");
    EXPECT_EQ(shown.find_first_not_of('0', 15), std::string::npos);
}

TEST(DisplayScore, InfinitiesAndNanShowNothing) {
    EXPECT_EQ(displayScore(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(displayScore(-std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(displayScore(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(displayScore(-std::numeric_limits<double>::quiet_NaN()), "");
}

// Whole entries and halves put the scales on grids of tenths over their
// divisors, and many values fall exactly on a half-tenth, where only the
// decimal reading decides: on every point of those grids the shown score
// must be the exact one, from -2 to 15, past every value a scale reaches.
TEST(DisplayScore, EqualsTheExactReadingOnTheScalesGrids) {
    for (const double divisor : {15.0, 16.5, 20.0, 22.0, 24.0, 27.0, 29.0, 32.0, 40.0, 44.0}) {
        for (int tenths = int(-20 * divisor); tenths <= int(150 * divisor); ++tenths) {
            const double raw = tenths / 10.0 / divisor;
            ASSERT_EQ(displayScore(raw), reference::displayScore(raw))
                << tenths << " / " << divisor;
        }
    }
}

// And on the values the scales themselves give for entries of whole numbers
// and halves, computed as the scales compute them.
TEST(DisplayScore, EqualsTheExactReadingOnScaleValues) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> sten(1, 10), halfSten(2, 20), age(16, 50);
    for (int person = 0; person < 5000; ++person) {
        FactorScores scores;
        scores.Age = age(random);
        for (std::size_t box = 1; box < entryBoxCount; ++box)
            scores.*entryFields[box] = person % 2 == 0 ? sten(random) : halfSten(random) / 2.0;
        for (const auto& values : {menScores(scores), womenScores(scores)}) {
            for (const double raw : values)
                ASSERT_EQ(displayScore(raw), reference::displayScore(raw)) << raw;
        }
    }
}

}  // namespace
}  // namespace quorvel
