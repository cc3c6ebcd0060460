#pragma once

// A group's summed figures as the report shows them.

#include <cstddef>
#include <map>
#include <string>

#include "group_figures.h"
#include "group_report.h"

namespace quorvel::batch {

sheet::GroupSummary groupSummary(const GroupFigures& figures, std::string name);

// The moments of whole-number scores from how many had each (at least one),
// worked out as exactly as the counts allow.
sheet::Moments momentsOfCounts(const std::map<int, std::size_t>& counts);

// The middle of the scores counted (the mean of the two middle ones for an
// even count), as a median is taken.
double medianOf(const std::map<int, std::size_t>& counts, std::size_t total);

}  // namespace quorvel::batch
