#include "person_scores.h"

#include <gtest/gtest.h>

#include "factor_fixtures.h"

namespace quorvel {
namespace {

using Shown = std::array<std::string, 6>;

// Every factor 5, age 30: the men's FM4 is 4.9091 and FM2 4.9655 (shown 5
// through its one-decimal 5.0); the women's FW1 and FW4 lie below 4.95.
TEST(PersonScores, EachSexGetsItsOwnSixScalesAndTheSameVerdict) {
    const FactorScores scores = testing::uniform(5, 30);
    const PersonScores man = scorePerson(Sex::Male, scores);
    const PersonScores woman = scorePerson(Sex::Female, scores);

    EXPECT_EQ(man.scales, &menScales);
    EXPECT_EQ(man.shown, (Shown{"5", "5", "5", "4", "5", "5"}));
    EXPECT_NEAR(man.raw[3], 4.9091, 5e-5);
    EXPECT_EQ(woman.scales, &womenScales);
    EXPECT_EQ(woman.shown, (Shown{"4", "5", "5", "4", "5", "5"}));

    EXPECT_EQ(man.psychological.verdict, maleProfileVerdict);
    EXPECT_EQ(woman.psychological.verdict, maleProfileVerdict);
    EXPECT_EQ(man.psychological.index, woman.psychological.index);
}

}  // namespace
}  // namespace quorvel
