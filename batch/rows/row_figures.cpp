#include "row_figures.h"

#include "display_score.h"

namespace quorvel::batch {

RowFigures rowFigures(const PersonValues& person, const FactorScores& values, std::string group,
                      const std::array<int, 6>* shown) {
    RowFigures row{person.sex,
                   values,
                   {},
                   person.psychological.verdict == maleProfileVerdict,
                   std::move(group)};
    if (shown) {
        row.shown = *shown;
        return row;
    }
    char text[displayScoreRoom];
    for (std::size_t i = 0; i < row.shown.size(); ++i)
        row.shown[i] = shownNumber(text, writeDisplayScore(text, person.raw[i]));
    return row;
}

}  // namespace quorvel::batch
