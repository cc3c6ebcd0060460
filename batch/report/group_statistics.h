#pragma once

// The group report's figures, summed over the scored rows in one pass with
// numerically stable running sums (Welford's), in table order.

#include <array>
#include <cstddef>
#include <limits>
#include <map>

#include "group_report.h"
#include "row_figures.h"

namespace quorvel::batch {

// Running means and sums of squared deviations of several quantities
// counted together (each added once a row), with their least and most.
// Kept side by side, so that one row's update runs as a few vector steps.
template <std::size_t quantities>
class RunningMoments {
   public:
    void add(const std::array<double, quantities>& values) {
        const double inverse = 1.0 / double(++count_);
        for (std::size_t i = 0; i < quantities; ++i) {
            const double delta = values[i] - mean_[i];
            mean_[i] += delta * inverse;
            squares_[i] += delta * (values[i] - mean_[i]);
            min_[i] = std::min(min_[i], values[i]);
            max_[i] = std::max(max_[i], values[i]);
        }
    }
    std::size_t count() const { return count_; }
    // The quantity's moments: its standard deviation the sample's (n - 1).
    sheet::Moments moments(std::size_t i) const;

   private:
    std::size_t count_ = 0;
    std::array<double, quantities> mean_{}, squares_{};
    std::array<double, quantities> min_ = filled(std::numeric_limits<double>::infinity());
    std::array<double, quantities> max_ = filled(-std::numeric_limits<double>::infinity());

    static std::array<double, quantities> filled(double value) {
        std::array<double, quantities> all;
        all.fill(value);
        return all;
    }
};

// The scored people of one group, summed up sex by sex.
class GroupStatistics {
   public:
    void add(const RowFigures& person);
    sheet::GroupSummary summary(std::string name) const;

   private:
    // A row's quantities: the age, the sixteen factors, the six shown scores,
    // and one left at 0 to make them an even 24, which the compiler runs in
    // vector steps with no odd one left over.
    static constexpr std::size_t factors = entryBoxCount - 1, quantities = 1 + factors + 6 + 1;
    struct OfSex {
        RunningMoments<quantities> moments;
        // How many had each shown score: most fall in a small range, counted
        // in place; the rest in a map.
        static constexpr int countedFrom = -10, countedTo = 20;
        std::array<std::array<std::size_t, countedTo - countedFrom + 1>, 6> inRange{};
        std::array<std::map<int, std::size_t>, 6> outOfRange;
        std::size_t maleVerdicts = 0;
    };
    std::array<OfSex, 2> sexes_;  // men, women
};

// The middle of the scores counted (the mean of the two middle ones for an
// even count), as a median is taken.
double medianOf(const std::map<int, std::size_t>& counts, std::size_t total);

}  // namespace quorvel::batch
