/*
 * Holds the six women's scales to exact figures, in raw form and as shown. Profiles built by
 * uniform and corner go through womenScores, and each raw result is compared before displayScore
 * turns it into text. Separate tests look at bit-exact results, at values ending in .95 and at
 * which fields a scale may read. Scales are addressed by index, so index 5 is FW6.
 */
#include <gtest/gtest.h>

#include <string>

#include "display_score.h"
#include "factor_fixtures.h"
#include "profile_scales.h"

namespace quorvel {
namespace {

using testing::Bound;
using testing::corner;
using testing::uniform;
using testing::WorkedExample;
using S = FactorScores;

class WomenWorkedExamples : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(WomenWorkedExamples, RawAndShownScores) {
    const WorkedExample& c = GetParam();
    const ScaleValues raw = womenScores(c.scores);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Expected values are fractions or finished decimals, not rounded figures, so the
        // tolerance only has to absorb floating-point error.
        EXPECT_NEAR(raw[i], c.raw[i], 1e-12) << womenScales[i].id;
        EXPECT_EQ(displayScore(raw[i]), c.shown[i]) << womenScales[i].id;
    }
}

// FW5 for fives at age 30 is 85 / 16.5, about 5.1515, which is 5.2 at one decimal and shows 5. FW6
// gives 4.95 for the same profile, goes up to 5.0 and shows 5 as well.
INSTANTIATE_TEST_SUITE_P(
    Examples, WomenWorkedExamples,
    ::testing::Values(WorkedExample{"Factors5Age30",
                                    uniform(5, 30),
                                    {4.765625, 134.0 / 27, 5, 4.75, 85 / 16.5, 4.95},
                                    {"4", "5", "5", "4", "5", "5"}},
                      WorkedExample{"Factors1Age16",
                                    uniform(1, 16),
                                    {1.546875, 82.0 / 27, 1, 3.29, 4.0 / 3, 2.75},
                                    {"1", "3", "1", "3", "1", "2"}},
                      WorkedExample{"Factors10Age50",
                                    uniform(10, 50),
                                    {8.75, 199.0 / 27, 10, 6.55, 10, 7.7},
                                    {"8", "7", "10", "6", "10", "7"}}),
    [](const auto& info) { return info.param.name; });

// Plain equality is possible because sixty-fourths are exact in binary; a tolerance would hide a
// change in the last bit.
TEST(WomenScales, SixtyFourthsAreExactForWholeEntries) {
    EXPECT_EQ(womenScores(uniform(5, 30))[0], 4.765625);
    EXPECT_EQ(womenScores(uniform(1, 16))[0], 1.546875);
    EXPECT_EQ(womenScores(uniform(10, 50))[2], 10.0);
}

class WomenBounds : public ::testing::TestWithParam<Bound> {};

TEST_P(WomenBounds, CornersOfTheEntryRange) {
    const Bound& c = GetParam();
    const double raw = womenScores(c.scores)[c.scale];
    EXPECT_NEAR(raw, c.raw, 1e-12);
    EXPECT_EQ(displayScore(raw), c.shown);
}

// For each scale the low end comes before the high one. Results may pass ten: 271.0 / 27 is about
// 10.037 and shows 10. At the other end 10.0 / 27 is about 0.370, becomes 0.4 and shows 0.
INSTANTIATE_TEST_SUITE_P(
    Corners, WomenBounds,
    ::testing::Values(
        Bound{0, corner({&S::E, &S::C, &S::F, &S::M, &S::Q1, &S::Q2}, {&S::Q4}, 50), 0.3125, "0"},
        Bound{0, corner({&S::Q4}, {&S::E, &S::C, &S::F, &S::M, &S::Q1, &S::Q2}, 16), 9.984375,
              "10"},
        Bound{1, corner({&S::O, &S::L, &S::Q4}, {&S::H, &S::C}, 30), 10.0 / 27, "0"},
        Bound{1, corner({&S::H, &S::C}, {&S::O, &S::L, &S::Q4}, 30), 271.0 / 27, "10"},
        Bound{2, corner({&S::N, &S::G, &S::Q3}, {}, 30), 1, "1"},
        Bound{2, corner({}, {&S::N, &S::G, &S::Q3}, 30), 10, "10"},
        Bound{3, corner({&S::E, &S::A, &S::F, &S::H}, {&S::O, &S::N, &S::Q2}, 50), 0.25, "0"},
        Bound{3, corner({&S::O, &S::N, &S::Q2}, {&S::E, &S::A, &S::F, &S::H}, 16), 9.59, "9"},
        Bound{4, corner({&S::H, &S::B, &S::Q2}, {}, 16), 4.0 / 3, "1"},
        Bound{4, corner({}, {&S::H, &S::B, &S::Q2}, 50), 10, "10"},
        Bound{5, corner({&S::I, &S::H, &S::L}, {&S::Q3}, 30), 0.5, "0"},
        Bound{5, corner({&S::Q3}, {&S::I, &S::H, &S::L}, 30), 9.95, "10"}));

TEST(WomenScales, PointNinetyFiveGoesUpWhicheverSideItsDoubleLies) {
    struct Case {
        double I, H, L, Q3, raw;
        std::string shown;
    };
    // The three values straddle different whole numbers and must show 10, 9 and 1. Cutting the
    // decimals without rounding first would give 9, 8 and 0.
    for (const Case& c : {Case{10, 10, 10, 1, 9.95, "10"}, Case{10, 10, 10, 5, 8.95, "9"},
                          Case{1, 1, 2, 9, 0.95, "1"}}) {
        FactorScores s = uniform(5, 30);
        s.I = c.I, s.H = c.H, s.L = c.L, s.Q3 = c.Q3;
        const double raw = womenScores(s)[5];
        EXPECT_NEAR(raw, c.raw, 1e-12);
        EXPECT_EQ(displayScore(raw), c.shown) << c.raw;
    }
}

TEST(WomenScales, EachScaleReadsExactlyItsOwnFields) {
    // One row per scale, in the order of womenScales. The rows for FW1, FW4 and FW5 include age,
    // and their corner cases use 16 and 50 accordingly.
    const testing::FieldUses uses = {{
        {&S::E, &S::C, &S::F, &S::M, &S::Q1, &S::Q2, &S::Q4, &S::Age},
        {&S::O, &S::L, &S::Q4, &S::H, &S::C},
        {&S::N, &S::G, &S::Q3},
        {&S::E, &S::A, &S::F, &S::H, &S::O, &S::N, &S::Q2, &S::Age},
        {&S::H, &S::B, &S::Q2, &S::Age},
        {&S::I, &S::H, &S::L, &S::Q3},
    }};
    testing::expectEachScaleReadsOnly(womenScores, womenScales, uses);
}

}  // namespace
}  // namespace quorvel
