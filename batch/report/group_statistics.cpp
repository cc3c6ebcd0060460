/*
 * Sums scored rows into two accumulators, men first and women second, and turns them into the
 * report's group summary. add lays a row's figures out in one array and summary picks the moments
 * by the same positions: age at 0, then the factors, then the shown scores from entryBoxCount, so
 * the two must change together. The shown scores are also counted value by value, because running
 * sums cannot give a median.
 */
#include "group_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvel::batch {

template <std::size_t quantities>
sheet::Moments RunningMoments<quantities>::moments(std::size_t i) const {
    return {count_, mean_[i], count_ > 1 ? std::sqrt(squares_[i] / double(count_ - 1)) : 0.0,
            min_[i], max_[i]};
}

void GroupStatistics::add(const RowFigures& person) {
    OfSex& sex = sexes_[person.sex == Sex::Male ? 0 : 1];
    std::array<double, quantities> values{};
    for (std::size_t box = 0; box < entryBoxCount; ++box)
        values[box] = person.values.*entryFields[box];
    for (std::size_t i = 0; i < person.shown.size(); ++i) {
        const int score = person.shown[i];
        values[entryBoxCount + i] = score;
        // A score of 5 is counted in place at index 15; a score of 25 goes to the map.
        if (score >= OfSex::countedFrom && score <= OfSex::countedTo)
            ++sex.inRange[i][std::size_t(score - OfSex::countedFrom)];
        else
            ++sex.outOfRange[i][score];
    }
    sex.moments.add(values);
    if (person.maleVerdict) ++sex.maleVerdicts;
}

sheet::GroupSummary GroupStatistics::summary(std::string name) const {
    sheet::GroupSummary group{std::move(name), {}};
    for (std::size_t s = 0; s < sexes_.size(); ++s) {
        const OfSex& sex = sexes_[s];
        const std::size_t count = sex.moments.count();
        // A sex with nobody in it is left out of the group, so medianOf below gets a total of at
        // least 1.
        if (count == 0) continue;
        sheet::SexSummary& out = group.sexes.emplace_back();
        out.sex = s == 0 ? Sex::Male : Sex::Female;
        out.count = count;
        out.age = sex.moments.moments(0);
        for (std::size_t i = 0; i < factors; ++i) out.factors[i] = sex.moments.moments(1 + i);
        for (std::size_t i = 0; i < sex.inRange.size(); ++i) {
            std::map<int, std::size_t> counts = sex.outOfRange[i];
            for (std::size_t k = 0; k < sex.inRange[i].size(); ++k)
                if (sex.inRange[i][k] > 0) counts[OfSex::countedFrom + int(k)] = sex.inRange[i][k];
            // Keep this order: braces evaluate from left to right, so medianOf reads counts before
            // they are moved away.
            out.scales[i] = {sex.moments.moments(entryBoxCount + i), medianOf(counts, count),
                             std::move(counts)};
        }
        out.maleVerdicts = sex.maleVerdicts;
        out.femaleVerdicts = count - sex.maleVerdicts;
    }
    return group;
}

// total has to be the sum of the counts. With {3: 2, 7: 2} and total 4, low is 1 and high is 2;
// score 3 covers positions 0 and 1, score 7 covers 2 and 3, and the median is (3 + 7) / 2 = 5.
double medianOf(const std::map<int, std::size_t>& counts, std::size_t total) {
    // The values at the middle positions (from 0): one for an odd count, two for an even.
    const std::size_t low = (total - 1) / 2, high = total / 2;
    std::size_t seen = 0;
    double lowValue = 0;
    for (const auto& [score, count] : counts) {
        if (low >= seen && low < seen + count) lowValue = score;
        if (high >= seen && high < seen + count) return (lowValue + score) / 2;
        seen += count;
    }
    return 0;
}

}  // namespace quorvel::batch
