#include "group_summary.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace quorvel::batch {

sheet::GroupSummary groupSummary(const GroupFigures& figures, std::string name) {
    sheet::GroupSummary group{std::move(name), {}};
    for (std::size_t s = 0; s < figures.sexes().size(); ++s) {
        const GroupFigures::OfSex& sex = figures.sexes()[s];
        const auto& moments = sex.moments;
        const std::size_t count = moments.count();
        if (count == 0) continue;
        // The least and the most, where the report shows them.
        const auto momentsOf = [&](std::size_t i, double least = 0, double most = 0) {
            return sheet::Moments{count, moments.mean(i), moments.sd(i), least, most};
        };
        sheet::SexSummary& out = group.sexes.emplace_back();
        out.sex = s == 0 ? Sex::Male : Sex::Female;
        out.count = count;
        out.age = momentsOf(0, sex.youngest, sex.oldest);
        for (std::size_t i = 0; i < GroupFigures::factors; ++i) out.factors[i] = momentsOf(1 + i);
        for (std::size_t i = 0; i < out.scales.size(); ++i) {
            std::map<int, std::size_t> counts = sex.counts(i);
            out.scales[i] = {momentsOfCounts(counts), medianOf(counts, count), std::move(counts)};
        }
        out.maleVerdicts = sex.maleVerdicts;
        out.femaleVerdicts = count - sex.maleVerdicts;
    }
    return group;
}

sheet::Moments momentsOfCounts(const std::map<int, std::size_t>& counts) {
    // Two passes over the counts: the sum (exact in whole numbers) first,
    // then the squared deviations from the mean it gives.
    sheet::Moments moments{0, 0, 0, double(counts.begin()->first), double(counts.rbegin()->first)};
    std::int64_t sum = 0;
    for (const auto& [score, count] : counts) {
        moments.count += count;
        sum += std::int64_t(score) * std::int64_t(count);
    }
    moments.mean = double(sum) / double(moments.count);
    double squares = 0;
    for (const auto& [score, count] : counts)
        squares += (score - moments.mean) * (score - moments.mean) * double(count);
    if (moments.count > 1) moments.sd = std::sqrt(squares / double(moments.count - 1));
    return moments;
}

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
