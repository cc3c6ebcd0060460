#pragma once

// The group report's figures, summed over the scored rows in one pass with
// numerically stable running sums (Welford's), in table order.

#include <array>
#include <cstddef>
#include <map>

#include "group_report.h"
#include "scored_entries.h"

namespace quorvel::batch {

// A running mean and sum of squared deviations, with the least and the most.
class RunningMoments {
   public:
    void add(double value);
    sheet::Moments moments() const;

   private:
    std::size_t count_ = 0;
    double mean_ = 0, squares_ = 0, min_ = 0, max_ = 0;
};

// The scored people of one group, summed up sex by sex.
class GroupStatistics {
   public:
    void add(const ScoredEntries& person);
    sheet::GroupSummary summary(std::string name) const;

   private:
    struct OfSex {
        std::size_t count = 0;
        RunningMoments age;
        std::array<RunningMoments, entryBoxCount - 1> factors;
        std::array<RunningMoments, 6> scales;
        std::array<std::map<int, std::size_t>, 6> shown;
        std::size_t maleVerdicts = 0;
    };
    std::array<OfSex, 2> sexes_;  // men, women
};

// The middle of the scores counted (the mean of the two middle ones for an
// even count), as a median is taken.
double medianOf(const std::map<int, std::size_t>& counts, std::size_t total);

}  // namespace quorvel::batch
