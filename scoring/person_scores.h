#pragma once

#include <array>
#include <string>

#include "factor_scores.h"
#include "profile_scales.h"
#include "psychological_sex.h"

namespace quorvel {

// What one person's accepted entries give for their sex: the six scales of
// that sex, raw, and the psychological sex.
struct PersonValues {
    Sex sex;
    const std::array<ProfileScale, 6>* scales;  // menScales or womenScales
    ScaleValues raw;
    PsychologicalSex psychological;
};

PersonValues personValues(Sex sex, const FactorScores& scores);

// The same with each scale as shown.
struct PersonScores : PersonValues {
    std::array<std::string, 6> shown;  // displayScore of each raw value
};

PersonScores scorePerson(Sex sex, const FactorScores& scores);

}  // namespace quorvel
