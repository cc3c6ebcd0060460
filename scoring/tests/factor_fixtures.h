#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "factor_scores.h"
#include "profile_scales.h"

namespace quorvel::testing {

using Field = double FactorScores::*;

inline constexpr Field allFactors[] = {
    &FactorScores::A,  &FactorScores::B,  &FactorScores::C,  &FactorScores::E,
    &FactorScores::F,  &FactorScores::G,  &FactorScores::H,  &FactorScores::I,
    &FactorScores::L,  &FactorScores::M,  &FactorScores::N,  &FactorScores::O,
    &FactorScores::Q1, &FactorScores::Q2, &FactorScores::Q3, &FactorScores::Q4};

// Every factor at one value.
inline FactorScores uniform(double factor, double age) {
    FactorScores scores;
    scores.Age = age;
    for (const Field field : allFactors) scores.*field = factor;
    return scores;
}

// A corner of the entry range: the listed factors at 1 and at 10, the rest at 5.
inline FactorScores corner(std::initializer_list<Field> atOne, std::initializer_list<Field> atTen,
                           double age) {
    FactorScores scores = uniform(5, age);
    for (const Field field : atOne) scores.*field = 1;
    for (const Field field : atTen) scores.*field = 10;
    return scores;
}

// One row of a table of worked examples: the six raw values and the six
// shown scores of one set of entries.
struct WorkedExample {
    std::string name;
    FactorScores scores;
    ScaleValues raw;
    std::array<std::string, 6> shown;

    friend void PrintTo(const WorkedExample& c, std::ostream* out) { *out << c.name; }
};

// One corner of a scale's range: its raw value and shown score there.
struct Bound {
    std::size_t scale;
    FactorScores scores;
    double raw;
    std::string shown;

    friend void PrintTo(const Bound& c, std::ostream* out) { *out << c.raw; }
};

// The fields each of six scales reads, first scale first.
using FieldUses = std::array<std::vector<Field>, 6>;

// Moves every field by one from a middle profile and checks that exactly the
// scales that read that field change: a term written with the wrong letter
// shows up here even where the worked examples happen to agree.
inline void expectEachScaleReadsOnly(ScaleValues (*scores)(const FactorScores&),
                                     const std::array<ProfileScale, 6>& scales,
                                     const FieldUses& uses) {
    const FactorScores base = uniform(5, 30);
    const ScaleValues before = scores(base);
    std::vector<Field> fields(std::begin(allFactors), std::end(allFactors));
    fields.push_back(&FactorScores::Age);
    for (const Field field : fields) {
        FactorScores changed = base;
        changed.*field += 1;
        const ScaleValues after = scores(changed);
        for (std::size_t i = 0; i < scales.size(); ++i) {
            const bool used = std::ranges::find(uses[i], field) != uses[i].end();
            EXPECT_EQ(after[i] != before[i], used) << scales[i].id;
        }
    }
}

}  // namespace quorvel::testing
