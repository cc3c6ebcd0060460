#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvel {

// One person's accepted entries, exactly as converted from the entry texts.
// Only checkEntries builds it, so 16 <= Age <= 50 and every factor lies in
// 1..10; nothing is rounded (5.5 stays 5.5).
struct FactorScores {
    double Age = 0;
    double A = 0, B = 0, C = 0, E = 0, F = 0, G = 0, H = 0, I = 0;
    double L = 0, M = 0, N = 0, O = 0, Q1 = 0, Q2 = 0, Q3 = 0, Q4 = 0;
};

enum class Sex { Male, Female };

// The seventeen entry boxes in the window's order: the age, then the
// sixteen factors.
enum class EntryBox : std::size_t { Age, A, B, C, E, F, G, H, I, L, M, N, O, Q1, Q2, Q3, Q4 };

inline constexpr std::size_t entryBoxCount = 17;

// The box names double as the window's control names and the batch scorer's
// column names.
inline constexpr std::array<std::string_view, entryBoxCount> entryBoxNames = {
    "Age", "A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"};

// The sixteen factor boxes: every entry box but the age, in order.
inline constexpr std::array<EntryBox, entryBoxCount - 1> factorBoxes = [] {
    std::array<EntryBox, entryBoxCount - 1> boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = EntryBox(i + 1);
    return boxes;
}();

constexpr std::string_view entryBoxName(EntryBox box) {
    return entryBoxNames[static_cast<std::size_t>(box)];
}

// The record's field for each entry box, in EntryBox order.
inline constexpr std::array<double FactorScores::*, entryBoxCount> entryFields = {
    &FactorScores::Age, &FactorScores::A, &FactorScores::B, &FactorScores::C,  &FactorScores::E,
    &FactorScores::F,   &FactorScores::G, &FactorScores::H, &FactorScores::I,  &FactorScores::L,
    &FactorScores::M,   &FactorScores::N, &FactorScores::O, &FactorScores::Q1, &FactorScores::Q2,
    &FactorScores::Q3,  &FactorScores::Q4};

}  // namespace quorvel
