#include "row_figures.h"

#include <charconv>

#include "display_score.h"

namespace quorvel::batch {

int shownNumber(const char* begin, const char* end) {
    // Nearly always one or two digits, read by hand; anything longer as from_chars reads it.
    const bool negative = begin != end && *begin == '-';
    const char* digits = begin + (negative ? 1 : 0);
    if (end - digits == 1 || end - digits == 2) {
        int score = 0;
        for (const char* p = digits; p != end; ++p) score = score * 10 + (*p - '0');
        return negative ? -score : score;
    }
    int score = 0;
    std::from_chars(begin, end, score);
    return score;
}

RowFigures rowFigures(const PersonValues& person, const FactorScores& values, std::string group) {
    RowFigures row{person.sex,
                   values,
                   {},
                   person.psychological.verdict == maleProfileVerdict,
                   std::move(group)};
    char text[displayScoreRoom];
    for (std::size_t i = 0; i < row.shown.size(); ++i)
        row.shown[i] = shownNumber(text, writeDisplayScore(text, person.raw[i]));
    return row;
}

}  // namespace quorvel::batch
