/*
 * Weighs two factor sums against each other: with every factor at 5, (42.5 * 1.2 - 87.5 / 1.75) /
 * 10 is about 0.1, the male verdict.
 */
#include "psychological_sex.h"

namespace quorvel {

PsychologicalSex psychologicalSex(const FactorScores& x) {
    const double maleSum = 2 * x.C + 2 * x.A + 1.5 * x.M + 3 * x.Q3;
    const double femaleSum = 1.5 * x.F + 2 * x.E + 2 * x.I + 3 * x.L + 3 * x.N + 3 * x.O + 3 * x.Q4;
    const double index = (maleSum * 1.2 - femaleSum / 1.75) / 10;
    return {index, index > 0 ? maleProfileVerdict : femaleProfileVerdict};
}

}  // namespace quorvel
