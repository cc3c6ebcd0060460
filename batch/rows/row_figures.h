#pragma once

// A scored row as the group report sums it up.

#include <array>
#include <charconv>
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

// A shown score (the text displayScore writes) as its whole number: nearly
// always one or two digits, read by hand; anything longer as from_chars reads it.
inline int shownNumber(const char* begin, const char* end) {
    const bool negative = begin != end && *begin == '-';
    const char* digits = begin + (negative ? 1 : 0);
    if (end - digits == 1 || end - digits == 2) {
        int score = 0;
        for (const char* p = digits; p != end; ++p) score = score * 10 + (*p - '0');
        return negative ? -score : score;
    }
    int score = 0;
    std::from_chars(begin, end, score);
    return score;
}

// The figures of a scored person with those entries; their shown scores
// worked out, or as given where the caller has them already.
RowFigures rowFigures(const PersonValues& person, const FactorScores& values, std::string group,
                      const std::array<int, 6>* shown = nullptr);

}  // namespace quorvel::batch
