#pragma once

// A scored row as the group report sums it up.

#include <array>
#include <string>

#include "factor_scores.h"
#include "person_scores.h"

namespace quorvel::batch {

// The person's sex and entries, the shown scores of the sex's own six
// scales and whether the verdict is the male profile, and the row's value
// in the report's group column.
struct RowFigures {
    Sex sex = Sex::Male;
    FactorScores values;
    std::array<int, 6> shown{};
    bool maleVerdict = false;
    std::string group;
};

// A shown score (the text displayScore writes) as its whole number.
int shownNumber(const char* begin, const char* end);

// The figures of a scored person with those entries.
RowFigures rowFigures(const PersonValues& person, const FactorScores& values, std::string group);

}  // namespace quorvel::batch
