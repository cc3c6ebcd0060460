#include "group_statistics.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "psychological_sex.h"

namespace quorvel::batch {

void RunningMoments::add(double value) {
    ++count_;
    if (count_ == 1) {
        min_ = max_ = value;
    } else {
        min_ = std::min(min_, value);
        max_ = std::max(max_, value);
    }
    const double delta = value - mean_;
    mean_ += delta / double(count_);
    squares_ += delta * (value - mean_);
}

sheet::Moments RunningMoments::moments() const {
    return {count_, mean_, count_ > 1 ? std::sqrt(squares_ / double(count_ - 1)) : 0.0, min_, max_};
}

void GroupStatistics::add(const ScoredEntries& person) {
    OfSex& sex = sexes_[person.scores.sex == Sex::Male ? 0 : 1];
    ++sex.count;
    sex.age.add(person.values.Age);
    for (std::size_t i = 0; i < sex.factors.size(); ++i)
        sex.factors[i].add(person.values.*entryFields[i + 1]);
    for (std::size_t i = 0; i < sex.scales.size(); ++i) {
        // A shown score is a whole number.
        const std::string& shown = person.scores.shown[i];
        int score = 0;
        std::from_chars(shown.data(), shown.data() + shown.size(), score);
        sex.scales[i].add(score);
        ++sex.shown[i][score];
    }
    if (person.scores.psychological.verdict == maleProfileVerdict) ++sex.maleVerdicts;
}

sheet::GroupSummary GroupStatistics::summary(std::string name) const {
    sheet::GroupSummary group{std::move(name), {}};
    for (std::size_t s = 0; s < sexes_.size(); ++s) {
        const OfSex& sex = sexes_[s];
        if (sex.count == 0) continue;
        sheet::SexSummary& out = group.sexes.emplace_back();
        out.sex = s == 0 ? Sex::Male : Sex::Female;
        out.count = sex.count;
        out.age = sex.age.moments();
        for (std::size_t i = 0; i < sex.factors.size(); ++i)
            out.factors[i] = sex.factors[i].moments();
        for (std::size_t i = 0; i < sex.scales.size(); ++i)
            out.scales[i] = {sex.scales[i].moments(), medianOf(sex.shown[i], sex.count),
                             sex.shown[i]};
        out.maleVerdicts = sex.maleVerdicts;
        out.femaleVerdicts = sex.count - sex.maleVerdicts;
    }
    return group;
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
