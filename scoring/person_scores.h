#pragma once

#include <array>
#include <string>

#include "factor_scores.h"
#include "profile_scales.h"
#include "psychological_sex.h"

namespace quorvel {

// Everything one person's accepted entries give for their sex: the six
// scales of that sex, raw and as shown, and the psychological sex.
struct PersonScores {
    Sex sex;
    const std::array<ProfileScale, 6>* scales;  // menScales or womenScales
    ScaleValues raw;
    std::array<std::string, 6> shown;  // displayScore of each raw value
    PsychologicalSex psychological;
};

PersonScores scorePerson(Sex sex, const FactorScores& scores);

}  // namespace quorvel
