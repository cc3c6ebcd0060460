// The men's and the women's scales, one table of cases for both sets: worked
// examples, the corners of the entry range, the fields each scale reads, and
// one person scored with the set of that person's sex.

#include <gtest/gtest.h>

#include <string>

#include "display_score.h"
#include "factor_fixtures.h"
#include "person_scores.h"
#include "profile_scales.h"

namespace quorvel {
namespace {

using testing::Bound;
using testing::corner;
using testing::uniform;
using testing::WorkedExample;
using S = FactorScores;

// The scales of a sex, as the core computes them.
ScaleValues scoresOf(Sex sex, const FactorScores& scores) {
    // Both functions take the same FactorScores, so one profile can be scored with either set by
    // changing only the sex.
    return sex == Sex::Male ? menScores(scores) : womenScores(scores);
}
// Returns a reference, and must go on doing so: APersonGetsTheSetOfThatSex compares the address of
// the result with person.scales, and a copy would have an address of its own.
const std::array<ProfileScale, 6>& scalesOf(Sex sex) {
    return sex == Sex::Male ? menScales : womenScales;
}

// Gives the factors differing values, so that a weight attached to the wrong factor can move a
// result. With uniform profiles only the combined effect of the weights shows. FM5, for example,
// reads F 4, A 7, I 5, N 6 and Q2 2, five different numbers.
FactorScores mixedProfile() {
    FactorScores s;
    s.A = 7, s.B = 3, s.C = 6, s.E = 8, s.F = 4, s.G = 9, s.H = 2, s.I = 5;
    s.L = 10, s.M = 1, s.N = 6, s.O = 3, s.Q1 = 7, s.Q2 = 2, s.Q3 = 8, s.Q4 = 4, s.Age = 25;
    return s;
}

// The men's figures are given to four decimals, the women's are exact.
struct SetExample {
    Sex sex;
    // Travels with the case because one test body serves both sets. The women's 1e-12 is not zero,
    // since a quotient such as 134.0 / 27 may differ in its last bits from the same value reached
    // by other steps.
    double tolerance;
    WorkedExample example;

    // GoogleTest finds this friend through the argument's type and prints the case with it;
    // without it the struct would appear as a dump of bytes. A friend function also leaves the
    // struct an aggregate, which the brace lists below rely on.
    friend void PrintTo(const SetExample& c, std::ostream* out) { *out << c.example.name; }
};

class WorkedExamples : public ::testing::TestWithParam<SetExample> {};

// Checks the scoring functions directly, without scorePerson. The computed raw value, not the
// expected one, goes into displayScore, so the text is tested on the double that the formula
// really yields.
TEST_P(WorkedExamples, RawAndShownScores) {
    const SetExample& c = GetParam();
    const ScaleValues raw = scoresOf(c.sex, c.example.scores);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_NEAR(raw[i], c.example.raw[i], c.tolerance) << scalesOf(c.sex)[i].id;
        EXPECT_EQ(displayScore(raw[i]), c.example.shown[i]) << scalesOf(c.sex)[i].id;
    }
}

// A person is scored with the set of that person's sex alone, and the
// psychological sex does not depend on it.
TEST_P(WorkedExamples, APersonGetsTheSetOfThatSex) {
    const SetExample& c = GetParam();
    const PersonScores person = scorePerson(c.sex, c.example.scores);
    // Compares addresses: person.scales has to point at the shared table itself, and an equal copy
    // would not pass.
    EXPECT_EQ(person.scales, &scalesOf(c.sex));
    // The texts must match those of the direct route above, so scorePerson cannot round
    // differently from displayScore.
    EXPECT_EQ(person.shown, c.example.shown);
    const Sex other = c.sex == Sex::Male ? Sex::Female : Sex::Male;
    // Equality without a tolerance holds because the index is expected to come from the same
    // factors by the same arithmetic, whichever sex is passed.
    EXPECT_EQ(person.psychological.index, scorePerson(other, c.example.scores).psychological.index);
}

// The women's rows are written as fractions where decimals would not end. On a uniform profile FW2
// is (69 + 13v) / 27: 82 / 27 for ones, 134 / 27 for fives and 199 / 27 for tens. The middle one
// is about 4.963, which is 5.0 at one decimal and shows 5, while FW1's 4.765625 becomes 4.8 and
// shows 4.
INSTANTIATE_TEST_SUITE_P(
    Examples, WorkedExamples,
    ::testing::Values(SetExample{Sex::Male, 5e-5,
                                 WorkedExample{"Factors5Age30",
                                               uniform(5, 30),
                                               {5.2825, 4.9655, 4.9792, 4.9091, 5.0833, 5.1333},
                                               {"5", "5", "5", "4", "5", "5"}}},
                      SetExample{Sex::Male, 5e-5,
                                 WorkedExample{"Factors1Age16",
                                               uniform(1, 16),
                                               {4.9026, 2.2483, 1.5625, 1.1, 1.9167, 3.6933},
                                               {"4", "2", "1", "1", "1", "3"}}},
                      SetExample{Sex::Male, 5e-5,
                                 WorkedExample{"Factors10Age50",
                                               uniform(10, 50),
                                               {5.7370, 8.3793, 9.25, 9.6364, 9.0417, 7},
                                               {"5", "8", "9", "9", "9", "7"}}},
                      SetExample{Sex::Male, 5e-5,
                                 WorkedExample{"Mixed",
                                               mixedProfile(),
                                               {5.6412, 5.8966, 7.2708, 3.5682, 6.2083, 2.1333},
                                               {"5", "5", "7", "3", "6", "2"}}},
                      SetExample{Sex::Female, 1e-12,
                                 WorkedExample{"Factors5Age30",
                                               uniform(5, 30),
                                               {4.765625, 134.0 / 27, 5, 4.75, 85 / 16.5, 4.95},
                                               {"4", "5", "5", "4", "5", "5"}}},
                      SetExample{Sex::Female, 1e-12,
                                 WorkedExample{"Factors1Age16",
                                               uniform(1, 16),
                                               {1.546875, 82.0 / 27, 1, 3.29, 4.0 / 3, 2.75},
                                               {"1", "3", "1", "3", "1", "2"}}},
                      SetExample{Sex::Female, 1e-12,
                                 WorkedExample{"Factors10Age50",
                                               uniform(10, 50),
                                               {8.75, 199.0 / 27, 10, 6.55, 10, 7.7},
                                               {"8", "7", "10", "6", "10", "7"}}}),
    [](const auto& info) {
        // Both sets use names such as "Factors5Age30", and GoogleTest demands unique names within
        // a suite. The prefix separates them, as in MenFactors5Age30 and WomenFactors5Age30. Only
        // letters, digits and underscores may appear.
        return std::string(info.param.sex == Sex::Male ? "Men" : "Women") + info.param.example.name;
    });

// The men's bounds are given to three decimals.
struct SetBound {
    Sex sex;
    double tolerance;
    Bound bound;

    // Bounds has no name generator, so its cases are known by number; printing the expected raw
    // value tells which corner a number stands for.
    friend void PrintTo(const SetBound& c, std::ostream* out) { *out << c.bound.raw; }
};

class Bounds : public ::testing::TestWithParam<SetBound> {};

TEST_P(Bounds, CornersOfTheEntryRange) {
    const SetBound& c = GetParam();
    // Only the scale named by the case is looked at, since a corner is extreme for that one scale
    // and says little about the other five.
    const double raw = scoresOf(c.sex, c.bound.scores)[c.bound.scale];
    EXPECT_NEAR(raw, c.bound.raw, c.tolerance);
    EXPECT_EQ(displayScore(raw), c.bound.shown);
}

// In corner the first list is set to 1 and the second to 10. A low case therefore lists the
// factors that raise the scale first and those that lower it second, and the high case swaps them.
// Age is 16 or 50 for scales that read it and 30 for the rest. The top need not show as 10: FW4
// reaches 9.59, which is 9.6 at one decimal and shows 9.
INSTANTIATE_TEST_SUITE_P(
    Corners, Bounds,
    ::testing::Values(
        SetBound{Sex::Male, 5e-4,
                 Bound{0,
                       corner({&S::A, &S::C, &S::F, &S::H, &S::Q3},
                              {&S::L, &S::I, &S::O, &S::Q2, &S::Q4}, 50),
                       0.828, "0"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{0,
                       corner({&S::L, &S::I, &S::O, &S::Q2, &S::Q4},
                              {&S::A, &S::C, &S::F, &S::H, &S::Q3}, 16),
                       9.812, "9"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{1, corner({&S::E, &S::F, &S::H, &S::L}, {&S::I, &S::Q3}, 16), 0.386, "0"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{1, corner({&S::I, &S::Q3}, {&S::E, &S::F, &S::H, &S::L}, 50), 10.241, "10"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{2, corner({&S::G, &S::A, &S::N, &S::Q2, &S::Q3}, {&S::F}, 30), 0.4375, "0"}},
        SetBound{
            Sex::Male, 5e-4,
            Bound{2, corner({&S::F}, {&S::G, &S::A, &S::N, &S::Q2, &S::Q3}, 30), 10.375, "10"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{3, corner({&S::M, &S::I, &S::Q1, &S::Q2}, {}, 50), 0.636, "0"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{3, corner({}, {&S::M, &S::I, &S::Q1, &S::Q2}, 16), 10.1, "10"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{4, corner({&S::F, &S::A, &S::I, &S::N}, {&S::Q2}, 30), 0.417, "0"}},
        SetBound{Sex::Male, 5e-4,
                 Bound{4, corner({&S::Q2}, {&S::F, &S::A, &S::I, &S::N}, 30), 10.542, "10"}},
        SetBound{Sex::Male, 5e-4, Bound{5, corner({&S::B}, {&S::L}, 16), 0.693, "0"}},
        SetBound{Sex::Male, 5e-4, Bound{5, corner({&S::L}, {&S::B}, 50), 10, "10"}},
        SetBound{Sex::Female, 1e-12,
                 Bound{0, corner({&S::E, &S::C, &S::F, &S::M, &S::Q1, &S::Q2}, {&S::Q4}, 50),
                       0.3125, "0"}},
        SetBound{Sex::Female, 1e-12,
                 Bound{0, corner({&S::Q4}, {&S::E, &S::C, &S::F, &S::M, &S::Q1, &S::Q2}, 16),
                       9.984375, "10"}},
        SetBound{Sex::Female, 1e-12,
                 Bound{1, corner({&S::O, &S::L, &S::Q4}, {&S::H, &S::C}, 30), 10.0 / 27, "0"}},
        SetBound{Sex::Female, 1e-12,
                 Bound{1, corner({&S::H, &S::C}, {&S::O, &S::L, &S::Q4}, 30), 271.0 / 27, "10"}},
        SetBound{Sex::Female, 1e-12, Bound{2, corner({&S::N, &S::G, &S::Q3}, {}, 30), 1, "1"}},
        SetBound{Sex::Female, 1e-12, Bound{2, corner({}, {&S::N, &S::G, &S::Q3}, 30), 10, "10"}},
        SetBound{
            Sex::Female, 1e-12,
            Bound{3, corner({&S::E, &S::A, &S::F, &S::H}, {&S::O, &S::N, &S::Q2}, 50), 0.25, "0"}},
        SetBound{
            Sex::Female, 1e-12,
            Bound{3, corner({&S::O, &S::N, &S::Q2}, {&S::E, &S::A, &S::F, &S::H}, 16), 9.59, "9"}},
        SetBound{Sex::Female, 1e-12,
                 Bound{4, corner({&S::H, &S::B, &S::Q2}, {}, 16), 4.0 / 3, "1"}},
        SetBound{Sex::Female, 1e-12, Bound{4, corner({}, {&S::H, &S::B, &S::Q2}, 50), 10, "10"}},
        SetBound{Sex::Female, 1e-12,
                 Bound{5, corner({&S::I, &S::H, &S::L}, {&S::Q3}, 30), 0.5, "0"}},
        SetBound{Sex::Female, 1e-12,
                 Bound{5, corner({&S::Q3}, {&S::I, &S::H, &S::L}, 30), 9.95, "10"}}));

TEST(ProfileScales, EachScaleReadsExactlyItsOwnFields) {
    // Rows are matched to scales by position. Age is listed like a factor, and the third and fifth
    // rows leave it out, as those scales must not react to it.
    const testing::FieldUses menUses = {{
        {&S::A, &S::C, &S::F, &S::H, &S::Q3, &S::L, &S::I, &S::O, &S::Q2, &S::Q4, &S::Age},
        {&S::F, &S::E, &S::H, &S::L, &S::Age, &S::Q3, &S::I},
        {&S::G, &S::A, &S::N, &S::Q2, &S::Q3, &S::F},
        {&S::M, &S::I, &S::Q1, &S::Q2, &S::Age},
        {&S::F, &S::A, &S::I, &S::N, &S::Q2},
        {&S::Age, &S::B, &S::L},
    }};
    // Here the second, third and sixth scales do without age, which is why their corner cases can
    // use 30 at both ends.
    const testing::FieldUses womenUses = {{
        {&S::E, &S::C, &S::F, &S::M, &S::Q1, &S::Q2, &S::Q4, &S::Age},
        {&S::O, &S::L, &S::Q4, &S::H, &S::C},
        {&S::N, &S::G, &S::Q3},
        {&S::E, &S::A, &S::F, &S::H, &S::O, &S::N, &S::Q2, &S::Age},
        {&S::H, &S::B, &S::Q2, &S::Age},
        {&S::I, &S::H, &S::L, &S::Q3},
    }};
    // Takes the scoring function itself, not finished scores, along with the scale table and the
    // expected fields.
    testing::expectEachScaleReadsOnly(menScores, menScales, menUses);
    testing::expectEachScaleReadsOnly(womenScores, womenScales, womenUses);
}

TEST(MenScales, OneDecimalRoundingComesBeforeTheWholePart) {
    // M 1, I 2, Q1 1, Q2 4, age 17: the double computed lies a hair below 1.95.
    FactorScores s = uniform(5, 17);
    s.M = 1, s.I = 2, s.Q1 = 1, s.Q2 = 4;
    const double raw = menScores(s)[3];
    EXPECT_LT(static_cast<long double>(raw), 1.95L);
    EXPECT_NEAR(raw, 1.95, 1e-12);
    // Cutting 1.95 straight to its whole part would show 1, and so would rounding the stored
    // double strictly, through 1.9. Showing 2 means a value this close to 1.95 is treated as 1.95,
    // goes up to 2.0 and only then loses its decimals.
    EXPECT_EQ(displayScore(raw), "2");
}

TEST(MenScales, TopCornerOfLogicIsExactlyTen) {
    // L is 1, B is 10 and age is 50. The shown text would be 10 for slightly smaller values as
    // well, so only this exact comparison notices a drift in the last bits.
    EXPECT_EQ(menScores(corner({&S::L}, {&S::B}, 50))[5], 10.0);
}

TEST(MenScales, FractionalFactorsEnterUnrounded) {
    // Index 4 is FM5, whose uniform results are 5.0833 for fives and 9.0417 for tens. Half a point
    // above five adds about 0.3958, giving 5.4792.
    const double raw = menScores(uniform(5.5, 30))[4];
    EXPECT_NEAR(raw, 5.4792, 5e-5);
    EXPECT_EQ(displayScore(raw), "5");
}

// A 64th has a finite binary form, so these results can be compared bit for bit: 4.765625 is 305 /
// 64 and 1.546875 is 99 / 64. The last line asks the same of FW3, which must give a clean 10 for
// tens.
TEST(WomenScales, SixtyFourthsAreExactForWholeEntries) {
    EXPECT_EQ(womenScores(uniform(5, 30))[0], 4.765625);
    EXPECT_EQ(womenScores(uniform(1, 16))[0], 1.546875);
    EXPECT_EQ(womenScores(uniform(10, 50))[2], 10.0);
}

TEST(WomenScales, PointNinetyFiveGoesUpWhicheverSideItsDoubleLies) {
    struct Case {
        double I, H, L, Q3, raw;
        std::string shown;
    };
    // Each raw value ends in .95, which no double holds exactly, yet one decimal must carry it up:
    // 9.95 to 10.0, 8.95 to 9.0 and 0.95 to 1.0. The first two cases differ only in Q3, where four
    // points more take one whole point off.
    for (const Case& c : {Case{10, 10, 10, 1, 9.95, "10"}, Case{10, 10, 10, 5, 8.95, "9"},
                          Case{1, 1, 2, 9, 0.95, "1"}}) {
        // The fives and the age are filler, as FW6 reads only the four factors set next.
        FactorScores s = uniform(5, 30);
        s.I = c.I, s.H = c.H, s.L = c.L, s.Q3 = c.Q3;
        const double raw = womenScores(s)[5];
        EXPECT_NEAR(raw, c.raw, 1e-12);
        EXPECT_EQ(displayScore(raw), c.shown) << c.raw;
    }
}

// Both sets: ids numbered in order, captions quoted with two poles, the
// women's fifth and the men's third as designed.
TEST(ScaleSets, IdsInOrderAndBipolarCaptions) {
    // The list needs elements of one type, so the pairs hold pointers to the tables, and the
    // prefixes decay to const char*.
    for (const auto& [scales, prefix] :
         {std::pair{&menScales, "FM"}, std::pair{&womenScales, "FW"}}) {
        for (std::size_t i = 0; i < scales->size(); ++i) {
            const ProfileScale& scale = (*scales)[i];
            // Ids count from 1 while the tables count from 0, so index 2 must hold FM3 or FW3.
            EXPECT_EQ(scale.id, prefix + std::to_string(i + 1));
            // The quotes belong to the caption text. A lone quote would pass this line, but not
            // the search for a hyphen that follows.
            EXPECT_TRUE(scale.caption.starts_with('"') && scale.caption.ends_with('"')) << scale.id;
            EXPECT_NE(scale.caption.find('-'), std::string_view::npos) << scale.id;
        }
    }
    // Matched byte for byte, spaces included: this caption has them around its hyphen and the
    // women's fifth has none.
    EXPECT_EQ(menScales[2].caption, "\"Сила СуперЭго - неустойчивость\"");
    EXPECT_EQ(womenScales[4].caption, "\"Интеллектуальность-женская логика\"");
}

}  // namespace
}  // namespace quorvel
