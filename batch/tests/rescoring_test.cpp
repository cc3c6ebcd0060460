// A table scored before goes through again: its result columns are filled
// anew in their places, never doubled; every other column stays as it was.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "score_table.h"
#include "table_fixtures.h"

namespace quorvel::batch {
namespace {

std::string scored(const std::string& table, bool raw, int expectedStatus = exitScored) {
    std::string output;
    StringErrors err;
    EXPECT_EQ(scoreTable(table, output, err, "t.csv", {.raw = raw}), expectedStatus) << err.str();
    return output;
}

const std::string factors = testing::factorHeader(';').substr(1);
const std::string fives = testing::sameFactors(';', "5").substr(1);

TEST(Rescoring, AScoredTableComesBackTheSame) {
    const std::string table =
        "id;sex;age;" + factors + "\n1;M;30;" + fives + "\n2;F;70;" + fives + "\n";
    const std::string once = scored(table, false, exitSomeRefused);
    EXPECT_EQ(scored(once, false, exitSomeRefused), once);
    const std::string raw = scored(table, true, exitSomeRefused);
    EXPECT_EQ(scored(raw, true, exitSomeRefused), raw);
    // Raw columns of an earlier run are results too: filled, not left stale.
    EXPECT_EQ(scored(raw, false, exitSomeRefused), raw);
}

TEST(Rescoring, OldResultsAreReplacedInPlaceAndOtherColumnsKept) {
    const std::string table = "id;psex;sex;FM1;age;" + factors + ";note;Error\n" +
                              "7;old;F;99;30;" + fives + ";keep me;stale\n";
    EXPECT_EQ(scored(table, false),
              "id;psex;sex;FM1;age;" + factors +
                  ";note;Error;FM2;FM3;FM4;FM5;FM6;FW1;FW2;FW3;FW4;FW5;FW6\n" +
                  "7;Мужской профиль;F;;30;" + fives + ";keep me;;;;;;;4;5;5;4;5;5\n");
}

TEST(Rescoring, SurplusFieldsOfALongRowFollowTheResults) {
    const std::string table = "sex;age;" + factors + "\nM;30;" + fives + ";extra;more\n";
    EXPECT_EQ(
        scored(table, false, exitSomeRefused),
        "sex;age;" + factors +
            ";FM1;FM2;FM3;FM4;FM5;FM6;FW1;FW2;FW3;FW4;FW5;FW6;Psex;error\nM;30;" + fives +
            ";;;;;;;;;;;;;;Число полей в строке (20) не совпадает с заголовком (18);extra;more\n");
}

}  // namespace
}  // namespace quorvel::batch
