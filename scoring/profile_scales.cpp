/*
 * Computes the six raw scale values for either sex. Each table row ties an id and a caption to a
 * plain function of the factor scores, and menScores and womenScores pass their table to evaluate,
 * which calls the rows' functions in order. Values are neither clamped nor rounded for display
 * here, and no state is kept between calls.
 */
#include "profile_scales.h"

namespace quorvel {
namespace {

// Each formula adds its terms left to right in the listed order, one rounded
// double operation at a time (the library is built without contraction into
// fused multiply-adds), so the results match the published scoring exactly.

double fm1(const FactorScores& x) {
    const double added = 4 * x.A + 216 + 8 * x.C + 3 * x.F + 6 * x.H + 3 * x.Q3;
    const double subtracted = 4 * x.L + 3 * x.I + 7 * x.O + 4 * x.Q2 + 8 * x.Q4 + 0.5 * x.Age;
    // Only the subtracted sum is divided by 1.4, before it is taken away. With every factor at 5
    // and age 30 this is (336 - 145 / 1.4) / 44, about 5.28.
    return (added - subtracted / 1.4) / 44;
}

double fm2(const FactorScores& x) {
    const double added = 5 * x.F + 9 * x.E + 5 * x.H + 6 * x.L + 0.2 * x.Age + 43;
    const double subtracted = 3 * x.Q3 + 3 * x.I;
    return (added - subtracted) / 29;
}

double fm3(const FactorScores& x) {
    const double added = 8 * x.G + 2.5 * x.A + 3 * x.N + 3 * x.Q2 + 7 * x.Q3 + 17;
    return (added - 3 * x.F) / 24;
}

double fm4(const FactorScores& x) {
    const double added = 7 * x.M + 4 * x.I + 6 * x.Q1 + 5 * x.Q2 + 7;
    return (added - 0.3 * x.Age) / 22;
}

double fm5(const FactorScores& x) {
    const double added = 5 * x.F + 6 * x.A + 4 * x.I + 8 * x.N + 27;
    return (added - 4 * x.Q2) / 24;
}

double fm6(const FactorScores& x) {
    const double added = 0.4 * x.Age + 9 * x.B + 45;
    return (added - 5 * x.L) / 15;
}

double fw1(const FactorScores& x) {
    const double added = 3 * x.E + 5 * x.C + 3 * x.F + 7 * x.M + 6 * x.Q1 + 6 * x.Q2 + 30;
    const double subtracted = 2.5 * x.Q4 + 0.5 * x.Age;
    return (added - subtracted) / 32;
}

double fw2(const FactorScores& x) {
    const double added = 8 * x.O + 5 * x.L + 8 * x.Q4 + 69;
    const double subtracted = 5 * x.H + 3 * x.C;
    return (added - subtracted) / 27;
}

// The weights 5, 8 and 7 add up to the divisor 20 and there is no constant, so equal N, G and Q3
// give back their own value: all at 5 give 100 / 20 = 5.
double fw3(const FactorScores& x) {
    return (5 * x.N + 8 * x.G + 7 * x.Q3) / 20;
}

double fw4(const FactorScores& x) {
    const double added = 7 * x.E + 8 * x.A + 8 * x.F + 5 * x.H + 122;
    const double subtracted = 3 * x.O + 5 * x.N + 4 * x.Q2 + 0.4 * x.Age;
    return (added - subtracted) / 40;
}

double fw5(const FactorScores& x) {
    return (3 * x.H + 8 * x.B + 3 * x.Q2 + 0.5 * x.Age) / 16.5;
}

double fw6(const FactorScores& x) {
    const double added = 9 * x.I + 3 * x.H + 4 * x.L + 44;
    return (added - 5 * x.Q3) / 20;
}

// Result i comes from row i, so values can be paired with ids and captions by index.
ScaleValues evaluate(const std::array<ProfileScale, 6>& scales, const FactorScores& scores) {
    ScaleValues values{};
    for (std::size_t i = 0; i < scales.size(); ++i) values[i] = scales[i].formula(scores);
    return values;
}

}  // namespace

// The row order is the order of the results, so moving a row moves its value too.
const std::array<ProfileScale, 6> menScales = {{
    {"FM1", "\"Безмятежность-озабоченность\"", fm1},
    {"FM2", "\"Претенциозность-смиренность\"", fm2},
    {"FM3", "\"Сила СуперЭго - неустойчивость\"", fm3},
    {"FM4", "\"Свободомыслие - стереотипность\"", fm4},
    {"FM5", "\"Коммуникабельность-зажатость\"", fm5},
    {"FM6", "\"Логичность-предвзятость\"", fm6},
}};

const std::array<ProfileScale, 6> womenScales = {{
    {"FW1", "\"Романтичность-приземленность\"", fw1},
    {"FW2", "\"Фрустрированность-раскрепощенность\"", fw2},
    {"FW3", "\"Просоциальность-эгоцентризм\"", fw3},
    {"FW4", "\"Гипомания-дистимия\"", fw4},
    {"FW5", "\"Интеллектуальность-женская логика\"", fw5},
    {"FW6", "\"Экзальтированность - строгость\"", fw6},
}};

ScaleValues menScores(const FactorScores& scores) {
    return evaluate(menScales, scores);
}

ScaleValues womenScores(const FactorScores& scores) {
    return evaluate(womenScales, scores);
}

}  // namespace quorvel
