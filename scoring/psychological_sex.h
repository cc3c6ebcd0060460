#pragma once

#include <string_view>

#include "factor_scores.h"

namespace quorvel {

inline constexpr std::string_view maleProfileVerdict = "Мужской профиль";
inline constexpr std::string_view femaleProfileVerdict = "Женский профиль";

struct PsychologicalSex {
    double index;  // above 0 leans to the typical male profile
    std::string_view verdict;
};

// Whether the factor pattern lies nearer the typical male or the typical
// female profile. The chosen sex does not enter it; an index of exactly 0
// gives the female verdict.
PsychologicalSex psychologicalSex(const FactorScores& scores);

}  // namespace quorvel
