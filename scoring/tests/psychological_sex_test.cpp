#include "psychological_sex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "factor_fixtures.h"

namespace quorvel {
namespace {

using testing::corner;
using testing::uniform;
using S = FactorScores;

TEST(PsychologicalSex, BoundsOverTheEntryRange) {
    const PsychologicalSex lowest = psychologicalSex(corner(
        {&S::C, &S::A, &S::M, &S::Q3}, {&S::F, &S::E, &S::I, &S::L, &S::N, &S::O, &S::Q4}, 30));
    EXPECT_NEAR(lowest.index, -8.98, 1e-12);
    EXPECT_EQ(lowest.verdict, "Женский профиль");
    const PsychologicalSex highest = psychologicalSex(corner(
        {&S::F, &S::E, &S::I, &S::L, &S::N, &S::O, &S::Q4}, {&S::C, &S::A, &S::M, &S::Q3}, 30));
    EXPECT_NEAR(highest.index, 9.2, 1e-12);
    EXPECT_EQ(highest.verdict, "Мужской профиль");
}

TEST(PsychologicalSex, FlatProfileLeansMale) {
    for (const double v : {1.0, 5.0, 10.0}) {
        const PsychologicalSex result = psychologicalSex(uniform(v, 30));
        EXPECT_NEAR(result.index, 0.02 * v, 1e-12);
        EXPECT_EQ(result.verdict, maleProfileVerdict);
    }
}

FactorScores balanced() {
    FactorScores s = uniform(7, 40);  // B, G, H, Q1, Q2 and age do not enter
    s.C = 1, s.A = 1, s.M = 2, s.Q3 = 1;
    s.F = 2, s.E = 2, s.I = 1, s.L = 1, s.N = 1, s.O = 1, s.Q4 = 1;
    return s;
}

TEST(PsychologicalSex, ExactZeroIsTheFemaleVerdict) {
    const PsychologicalSex result = psychologicalSex(balanced());
    EXPECT_EQ(result.index, 0.0);
    EXPECT_EQ(result.verdict, femaleProfileVerdict);
}

TEST(PsychologicalSex, SmallestNonZeroIndexKeepsItsSign) {
    FactorScores s = uniform(1, 30);  // male sum 10.5, female sum 22
    s.C = 2, s.F = 2, s.L = 2;
    const PsychologicalSex result = psychologicalSex(s);
    EXPECT_NEAR(result.index, 1.0 / 350, 1e-15);
    EXPECT_EQ(result.verdict, maleProfileVerdict);
}

TEST(PsychologicalSex, IgnoresAgeAndTheFiveUnusedFactors) {
    const PsychologicalSex reference = psychologicalSex(balanced());
    for (const auto field : {&S::Age, &S::B, &S::G, &S::H, &S::Q1, &S::Q2}) {
        FactorScores changed = balanced();
        changed.*field = field == &S::Age ? 16 : 10;
        EXPECT_EQ(psychologicalSex(changed).index, reference.index);
    }
}

// For whole-number entries the verdict must follow the sign of the exact
// index. Both sums are multiples of 0.5 reached by many entries, so taking
// one entry set per reachable pair of sums covers every whole-number profile.
TEST(PsychologicalSex, SignMatchesExactArithmeticForEveryWholeNumberProfile) {
    // Sums in halves, with one set of entries reaching each.
    std::map<int, std::array<int, 4>> maleSums;
    for (int c = 1; c <= 10; ++c)
        for (int a = 1; a <= 10; ++a)
            for (int m = 1; m <= 10; ++m)
                for (int q3 = 1; q3 <= 10; ++q3)
                    maleSums.emplace(4 * c + 4 * a + 3 * m + 6 * q3, std::array{c, a, m, q3});
    // The female sum: 3F + 4E + 4I + 6(L + N + O + Q4) halves.
    std::map<int, std::array<int, 4>> femaleSums;
    for (int f = 1; f <= 10; ++f)
        for (int ei = 2; ei <= 20; ++ei)
            for (int rest = 4; rest <= 40; ++rest)
                femaleSums.emplace(3 * f + 4 * ei + 6 * rest, std::array{f, ei, rest, 0});

    int zeros = 0;
    for (const auto& [male, m] : maleSums) {
        for (const auto& [female, w] : femaleSums) {
            FactorScores s = uniform(1, 30);
            s.C = m[0], s.A = m[1], s.M = m[2], s.Q3 = m[3];
            s.F = w[0];
            s.E = std::min(w[1] - 1, 10);
            s.I = w[1] - s.E;
            const int rest = w[2];
            const int l = std::min(rest - 3, 10);
            const int n = std::min(rest - l - 2, 10);
            const int o = std::min(rest - l - n - 1, 10);
            s.L = l, s.N = n, s.O = o, s.Q4 = rest - l - n - o;
            // index * 175 * 2 = 21 * male - 10 * female, in halves.
            const int exact = 21 * male - 10 * female;
            const PsychologicalSex result = psychologicalSex(s);
            ASSERT_EQ(result.index > 0, exact > 0) << male << ' ' << female;
            ASSERT_EQ(result.index == 0, exact == 0) << male << ' ' << female;
            zeros += exact == 0;
        }
    }
    EXPECT_GT(zeros, 0);
}

}  // namespace
}  // namespace quorvel
