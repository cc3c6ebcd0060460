#pragma once

// A scored row as the group report sums it up.

#include <array>
#include <string_view>

#include "factor_scores.h"
#include "person_scores.h"

namespace quorvel::batch {

// The person's sex; the entries the report averages (the age first, then
// the sixteen factors, in the boxes' order); the shown scores of the sex's
// own six scales, which it counts; whether the verdict is the male profile;
// and the row's value in the report's group column, which lives as long as
// the row's text.
struct RowFigures {
    static constexpr std::size_t averaged = entryBoxCount;
    Sex sex = Sex::Male;
    std::array<double, averaged> entries{};
    std::array<int, 6> shown{};
    bool maleVerdict = false;
    std::string_view group;
};

// A shown score (the text displayScore writes) as its whole number: any,
// with a sign or of more digits.
int shownNumberInFull(const char* begin, const char* end);

// The same, read by hand for the one or two digits of nearly every score:
// it is read for every scored row.
inline int shownNumber(const char* begin, const char* end) {
    const auto length = end - begin;
    if (length == 1) return begin[0] - '0';
    if (length == 2 && begin[0] != '-') return (begin[0] - '0') * 10 + (begin[1] - '0');
    return shownNumberInFull(begin, end);
}

// The figures of a scored person with those entries; their shown scores
// worked out, or as given where the caller has them already.
RowFigures rowFigures(const PersonValues& person, const FactorScores& values,
                      std::string_view group, const std::array<int, 6>* shown = nullptr);

}  // namespace quorvel::batch
