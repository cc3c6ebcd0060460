#pragma once

// The group report: a scored table summed up on A4 pages, in numbers and
// pictures, for each sex present and for each group of the rows.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "factor_scores.h"

namespace quorvel::sheet {

// One quantity over a group: how many, their mean and spread (the sample's
// standard deviation, with n - 1; 0 for one value), the least and the most
// (where the report shows them: the age, the scales).
struct Moments {
    std::size_t count = 0;
    double mean = 0, sd = 0, min = 0, max = 0;
};

// A scale's shown scores over a group: their moments and median, and how
// many had each score.
struct ScaleSummary {
    Moments moments;
    double median = 0;
    std::map<int, std::size_t> counts;
};

// One sex of a group: its age, its mean profile, its six scales (the
// sex's own) and how the verdicts fell.
struct SexSummary {
    Sex sex = Sex::Male;
    std::size_t count = 0;
    Moments age;
    std::array<Moments, entryBoxCount - 1> factors;
    std::array<ScaleSummary, 6> scales;
    std::size_t maleVerdicts = 0, femaleVerdicts = 0;
};

// A group of rows (or the whole table): each sex present, men first.
struct GroupSummary {
    std::string name;
    std::vector<SexSummary> sexes;
};

struct GroupReport {
    std::string tableName;
    std::string madeOn;  // dd.mm.yyyy
    std::size_t scored = 0, refused = 0;
    // The refused rows by the kind of refusal, the commonest first.
    std::vector<std::pair<std::string, std::size_t>> refusals;
    GroupSummary whole;
    // With a group column: its name, and its groups in the order they first
    // come (at most groupLineKinds).
    std::string groupColumn;
    std::vector<GroupSummary> groups;
};

// The most groups the report can draw, each mean profile in a line kind of its own.
inline constexpr std::size_t groupLineKinds = 12;

// The report as one SVG document in millimetres, its A4 pages stacked as
// the result sheet's are. A table without a scored row gets a page that
// says so, and no charts.
std::string groupReport(const GroupReport& report);

}  // namespace quorvel::sheet
