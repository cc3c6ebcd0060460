/*
 * Holds the six men's scales to known figures. A set of factor scores goes through menScores, the
 * raw value is compared, and that same value then goes through displayScore so the shown text can
 * be compared too. The profiles come from uniform, which gives the factors one common value, from
 * corner, which puts its first list at 1 and its second at 10, and from mixedProfile. Values, ids
 * and captions are matched by position, so index 3 is FM4 throughout. The tests share no mutable
 * state and need no order among themselves.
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

// Unequal values make a mix-up of two factors visible, which a uniform profile cannot do. FM4, for
// one, reads M 1, I 5, Q1 7 and Q2 2 here.
FactorScores mixedProfile() {
    FactorScores s;
    s.A = 7, s.B = 3, s.C = 6, s.E = 8, s.F = 4, s.G = 9, s.H = 2, s.I = 5;
    s.L = 10, s.M = 1, s.N = 6, s.O = 3, s.Q1 = 7, s.Q2 = 2, s.Q3 = 8, s.Q4 = 4, s.Age = 25;
    return s;
}

class MenWorkedExamples : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(MenWorkedExamples, RawAndShownScores) {
    const WorkedExample& c = GetParam();
    const ScaleValues raw = menScores(c.scores);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The expected figures carry four decimals, so 5e-5 is half a unit in the last one.
        EXPECT_NEAR(raw[i], c.raw[i], 5e-5) << menScales[i].id;
        EXPECT_EQ(displayScore(raw[i]), c.shown[i]) << menScales[i].id;
    }
}

// The first row shows the display rule at work: FM2's 4.9655 is 5.0 at one decimal and shows 5,
// while FM4's 4.9091 is 4.9 and shows 4.
INSTANTIATE_TEST_SUITE_P(
    Examples, MenWorkedExamples,
    ::testing::Values(WorkedExample{"Factors5Age30",
                                    uniform(5, 30),
                                    {5.2825, 4.9655, 4.9792, 4.9091, 5.0833, 5.1333},
                                    {"5", "5", "5", "4", "5", "5"}},
                      WorkedExample{"Factors1Age16",
                                    uniform(1, 16),
                                    {4.9026, 2.2483, 1.5625, 1.1, 1.9167, 3.6933},
                                    {"4", "2", "1", "1", "1", "3"}},
                      WorkedExample{"Factors10Age50",
                                    uniform(10, 50),
                                    {5.7370, 8.3793, 9.25, 9.6364, 9.0417, 7},
                                    {"5", "8", "9", "9", "9", "7"}},
                      WorkedExample{"Mixed",
                                    mixedProfile(),
                                    {5.6412, 5.8966, 7.2708, 3.5682, 6.2083, 2.1333},
                                    {"5", "5", "7", "3", "6", "2"}}),
    [](const auto& info) { return info.param.name; });

class MenBounds : public ::testing::TestWithParam<Bound> {};

TEST_P(MenBounds, CornersOfTheEntryRange) {
    const Bound& c = GetParam();
    const double raw = menScores(c.scores)[c.scale];
    EXPECT_NEAR(raw, c.raw, 5e-4);  // the bounds are given to three decimals
    EXPECT_EQ(displayScore(raw), c.shown);
}

// Each scale has its low corner first and its high corner second. Where age enters, it sits at 16
// or 50, whichever extends the range; the third and fifth scales do not read it and take 30. Raw
// values are not clamped to ten: 10.542 is expected as it stands and shows as 10.
INSTANTIATE_TEST_SUITE_P(
    Corners, MenBounds,
    ::testing::Values(
        Bound{
            0,
            corner({&S::A, &S::C, &S::F, &S::H, &S::Q3}, {&S::L, &S::I, &S::O, &S::Q2, &S::Q4}, 50),
            0.828, "0"},
        Bound{
            0,
            corner({&S::L, &S::I, &S::O, &S::Q2, &S::Q4}, {&S::A, &S::C, &S::F, &S::H, &S::Q3}, 16),
            9.812, "9"},
        Bound{1, corner({&S::E, &S::F, &S::H, &S::L}, {&S::I, &S::Q3}, 16), 0.386, "0"},
        Bound{1, corner({&S::I, &S::Q3}, {&S::E, &S::F, &S::H, &S::L}, 50), 10.241, "10"},
        Bound{2, corner({&S::G, &S::A, &S::N, &S::Q2, &S::Q3}, {&S::F}, 30), 0.4375, "0"},
        Bound{2, corner({&S::F}, {&S::G, &S::A, &S::N, &S::Q2, &S::Q3}, 30), 10.375, "10"},
        Bound{3, corner({&S::M, &S::I, &S::Q1, &S::Q2}, {}, 50), 0.636, "0"},
        Bound{3, corner({}, {&S::M, &S::I, &S::Q1, &S::Q2}, 16), 10.1, "10"},
        Bound{4, corner({&S::F, &S::A, &S::I, &S::N}, {&S::Q2}, 30), 0.417, "0"},
        Bound{4, corner({&S::Q2}, {&S::F, &S::A, &S::I, &S::N}, 30), 10.542, "10"},
        Bound{5, corner({&S::B}, {&S::L}, 16), 0.693, "0"},
        Bound{5, corner({&S::L}, {&S::B}, 50), 10, "10"}));

TEST(MenScales, OneDecimalRoundingComesBeforeTheWholePart) {
    // M 1, I 2, Q1 1, Q2 4, age 17: the double computed lies a hair below 1.95.
    FactorScores s = uniform(5, 17);
    s.M = 1, s.I = 2, s.Q1 = 1, s.Q2 = 4;
    const double raw = menScores(s)[3];
    // Widening a double to long double is exact, so the comparison sees the stored value itself. A
    // plain 1.95 would first be rounded to a double and could hide the gap.
    EXPECT_LT(static_cast<long double>(raw), 1.95L);
    EXPECT_NEAR(raw, 1.95, 1e-12);
    EXPECT_EQ(displayScore(raw), "2");
}

TEST(MenScales, TopCornerOfLogicIsExactlyTen) {
    // EXPECT_EQ leaves no room for error here, where the corner case for the same profile accepts
    // anything within 5e-4.
    EXPECT_EQ(menScores(corner({&S::L}, {&S::B}, 50))[5], 10.0);
}

TEST(MenScales, FractionalFactorsEnterUnrounded) {
    // FM5 moves by about 0.7917 per point on a uniform profile, so 5.5 lands midway between 5.0833
    // for fives and 5.875 for sixes. All three show as 5, so the raw check is the one that notices
    // a rounded factor.
    const double raw = menScores(uniform(5.5, 30))[4];
    EXPECT_NEAR(raw, 5.4792, 5e-5);
    EXPECT_EQ(displayScore(raw), "5");
}

TEST(MenScales, EachScaleReadsExactlyItsOwnFields) {
    // Rows follow the order of menScales. A formula that gains or loses a factor needs its row
    // changed with it.
    const testing::FieldUses uses = {{
        {&S::A, &S::C, &S::F, &S::H, &S::Q3, &S::L, &S::I, &S::O, &S::Q2, &S::Q4, &S::Age},
        {&S::F, &S::E, &S::H, &S::L, &S::Age, &S::Q3, &S::I},
        {&S::G, &S::A, &S::N, &S::Q2, &S::Q3, &S::F},
        {&S::M, &S::I, &S::Q1, &S::Q2, &S::Age},
        {&S::F, &S::A, &S::I, &S::N, &S::Q2},
        {&S::Age, &S::B, &S::L},
    }};
    testing::expectEachScaleReadsOnly(menScores, menScales, uses);
}

// Both sets: ids numbered in order, captions quoted with two poles, the
// women's fifth and the men's third as designed.
TEST(ScaleSets, IdsInOrderAndBipolarCaptions) {
    for (const auto& [scales, prefix] :
         {std::pair{&menScales, "FM"}, std::pair{&womenScales, "FW"}}) {
        for (std::size_t i = 0; i < scales->size(); ++i) {
            const ProfileScale& scale = (*scales)[i];
            EXPECT_EQ(scale.id, prefix + std::to_string(i + 1));
            EXPECT_TRUE(scale.caption.starts_with('"') && scale.caption.ends_with('"')) << scale.id;
            EXPECT_NE(scale.caption.find('-'), std::string_view::npos) << scale.id;
        }
    }
    EXPECT_EQ(menScales[2].caption, "\"Сила СуперЭго - неустойчивость\"");
    EXPECT_EQ(womenScales[4].caption, "\"Интеллектуальность-женская логика\"");
}

}  // namespace
}  // namespace quorvel
