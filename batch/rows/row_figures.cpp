#include "row_figures.h"

#include <bit>
#include <charconv>

#include "display_score.h"

namespace quorvel::batch {

int shownNumberInFull(const char* begin, const char* end) {
    int score = 0;
    std::from_chars(begin, end, score);
    return score;
}

RowFigures rowFigures(const PersonValues& person, const FactorScores& values,
                      std::string_view group, const std::array<int, 6>* shown) {
    // The entries lie in their boxes' order, as entryFields lists them.
    static_assert(sizeof(FactorScores) == RowFigures::averaged * sizeof(double));
    // Built in one go: a row's figures are made for every scored row, and
    // zeroing them first would cost as much as filling them.
    RowFigures row{person.sex, std::bit_cast<std::array<double, RowFigures::averaged>>(values),
                   shown ? *shown : std::array<int, 6>{},
                   person.psychological.verdict == maleProfileVerdict, group};
    if (!shown) {
        char text[displayScoreRoom];
        for (std::size_t i = 0; i < row.shown.size(); ++i)
            row.shown[i] = shownNumber(text, writeDisplayScore(text, person.raw[i]));
    }
    return row;
}

}  // namespace quorvel::batch
