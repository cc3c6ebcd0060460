#pragma once

// The group report's figures of scored rows, summed in one pass with
// Welford's running sums. A table scored a block at a time on several jobs
// has each block's sums joined to those before it in table order (Chan's
// formulas), so that the figures do not depend on the number of jobs.

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plain_bytes.h"
#include "row_figures.h"

namespace quorvel::batch {

// Running means and sums of squared deviations of several quantities
// counted together (each added once a row), kept side by side so that one
// row's update runs as a few vector steps.
template <std::size_t quantities>
class RunningMoments {
   public:
    void add(const std::array<double, quantities>& values) {
        const double inverse = 1.0 / double(++count_);
        for (std::size_t i = 0; i < quantities; ++i) {
            const double delta = values[i] - mean_[i];
            mean_[i] += delta * inverse;
            squares_[i] += delta * (values[i] - mean_[i]);
        }
    }
    // The sums of rows that come after these.
    void join(const RunningMoments& later) {
        if (later.count_ == 0) return;
        const double total = double(count_ + later.count_);
        const double share = double(later.count_) / total;
        const double cross = double(count_) * double(later.count_) / total;
        for (std::size_t i = 0; i < quantities; ++i) {
            const double delta = later.mean_[i] - mean_[i];
            mean_[i] += delta * share;
            squares_[i] += later.squares_[i] + delta * delta * cross;
        }
        count_ += later.count_;
    }
    std::size_t count() const { return count_; }
    double mean(std::size_t i) const { return mean_[i]; }
    // The sample's standard deviation (n - 1); 0 for one value.
    double sd(std::size_t i) const;

    // As plain bytes, for another copy of the program to join to its own.
    void save(PlainBytesOut& out) const {
        out.number(count_);
        for (std::size_t i = 0; i < quantities; ++i) {
            out.real(mean_[i]);
            out.real(squares_[i]);
        }
    }
    void load(PlainBytesIn& in) {
        count_ = in.number();
        for (std::size_t i = 0; i < quantities; ++i) {
            mean_[i] = in.real();
            squares_[i] = in.real();
        }
    }

   private:
    std::size_t count_ = 0;
    std::array<double, quantities> mean_{}, squares_{};
};

// The scored people of one group, summed up sex by sex.
class GroupFigures {
   public:
    static constexpr std::size_t factors = entryBoxCount - 1;
    struct OfSex {
        RunningMoments<RowFigures::averaged> moments;
        // The youngest and the oldest (the scales' least and most are in
        // their counts; the factors' are not shown).
        double youngest = std::numeric_limits<double>::infinity();
        double oldest = -std::numeric_limits<double>::infinity();
        // How many had each shown score (whole numbers, whose mean and
        // spread are worked out exactly from the counts): most fall in a
        // small range, counted in place; the rest in a map.
        static constexpr int countedFrom = -10, countedTo = 20;
        std::array<std::array<std::size_t, countedTo - countedFrom + 1>, 6> inRange{};
        std::array<std::map<int, std::size_t>, 6> outOfRange;
        std::size_t maleVerdicts = 0;

        // How many had each shown score of scale i.
        std::map<int, std::size_t> counts(std::size_t i) const;
    };

    void add(const RowFigures& person);
    void join(const GroupFigures& later);
    const std::array<OfSex, 2>& sexes() const { return sexes_; }  // men, women

    void save(PlainBytesOut& out) const;
    void load(PlainBytesIn& in);

   private:
    std::array<OfSex, 2> sexes_;
};

// The most groups a report shows.
inline constexpr std::size_t reportGroupLimit = 12;

// The figures of a table, or of a part of it: the whole, and with groups
// each group's. The first reportGroupLimit groups are summed, in the order
// they first come; of any more only the names are kept (up to a bound), as
// a report of so many is refused.
class TableFigures {
   public:
    explicit TableFigures(bool grouped) : grouped_(grouped) {}

    void add(const RowFigures& row);
    void join(const TableFigures& later);

    const GroupFigures& whole() const { return whole_; }
    const std::vector<std::pair<std::string, GroupFigures>>& groups() const { return groups_; }
    // How many groups past the limit, and whether there were more than were kept.
    std::size_t pastLimit() const { return pastLimit_.size(); }
    bool pastLimitUncounted() const { return pastLimit_.size() >= countedPastLimit; }

    // As plain bytes, for another copy of the program (the page's workers
    // each sum their own blocks) to join in table order; nothing where the
    // bytes are not such figures.
    void save(PlainBytesOut& out) const;
    static std::optional<TableFigures> load(PlainBytesIn& in);

   private:
    static constexpr std::size_t countedPastLimit = 10000;
    GroupFigures* groupNamed(std::string_view name);

    bool grouped_;
    GroupFigures whole_;
    std::vector<std::pair<std::string, GroupFigures>> groups_;
    std::set<std::string, std::less<>> pastLimit_;
};

}  // namespace quorvel::batch
