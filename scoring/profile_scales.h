#pragma once

#include <array>
#include <string_view>

#include "factor_scores.h"

namespace quorvel {

// One of the twelve sex-linked profile scales. The caption is bipolar: its
// first pole names high scores, its second pole low scores.
struct ProfileScale {
    std::string_view id;  // also the name of the scale's result box
    std::string_view caption;
    double (*formula)(const FactorScores&);
};

using ScaleValues = std::array<double, 6>;

extern const std::array<ProfileScale, 6> menScales;    // FM1..FM6
extern const std::array<ProfileScale, 6> womenScales;  // FW1..FW6

// The raw values of FM1..FM6 and of FW1..FW6, in that order.
ScaleValues menScores(const FactorScores& scores);
ScaleValues womenScores(const FactorScores& scores);

}  // namespace quorvel
