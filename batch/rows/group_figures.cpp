/*
 * Gathers scored people's figures into running totals for a whole table and, when asked, for each
 * of its groups, kept apart by sex. A row enters through add; totals gathered separately are
 * merged through join, which adds counts and combines the moments without going back to the rows.
 * New groups take places in order of first appearance until the limit is reached, after which only
 * their names are noted, up to a cap.
 */
#include "group_figures.h"

#include <algorithm>
#include <cmath>

namespace quorvel::batch {

template <std::size_t quantities>
double RunningMoments<quantities>::sd(std::size_t i) const {
    // Divides by one less than the count, as for a sample; a single person or none gives 0 instead
    // of a division by zero.
    return count_ > 1 ? std::sqrt(squares_[i] / double(count_ - 1)) : 0.0;
}
template class RunningMoments<RowFigures::averaged>;

std::map<int, std::size_t> GroupFigures::OfSex::counts(std::size_t i) const {
    std::map<int, std::size_t> all = outOfRange[i];
    // Scores nobody got are left out, and an index k stands for the score countedFrom + k.
    for (std::size_t k = 0; k < inRange[i].size(); ++k)
        if (inRange[i][k] > 0) all[countedFrom + int(k)] = inRange[i][k];
    return all;
}

void GroupFigures::add(const RowFigures& person) {
    OfSex& sex = sexes_[person.sex == Sex::Male ? 0 : 1];
    for (std::size_t i = 0; i < person.shown.size(); ++i) {
        const int score = person.shown[i];
        // Scores in the usual range are counted in an array, the others in a map, so a score
        // outside it is still counted.
        if (score >= OfSex::countedFrom && score <= OfSex::countedTo)
            ++sex.inRange[i][std::size_t(score - OfSex::countedFrom)];
        else
            ++sex.outOfRange[i][score];
    }
    sex.moments.add(person.entries);
    const double age = person.entries[0];
    sex.youngest = std::min(sex.youngest, age);
    sex.oldest = std::max(sex.oldest, age);
    if (person.maleVerdict) ++sex.maleVerdicts;
}

void GroupFigures::join(const GroupFigures& later) {
    for (std::size_t s = 0; s < sexes_.size(); ++s) {
        OfSex& sex = sexes_[s];
        const OfSex& more = later.sexes_[s];
        sex.moments.join(more.moments);
        sex.youngest = std::min(sex.youngest, more.youngest);
        sex.oldest = std::max(sex.oldest, more.oldest);
        for (std::size_t i = 0; i < sex.inRange.size(); ++i) {
            for (std::size_t k = 0; k < sex.inRange[i].size(); ++k)
                sex.inRange[i][k] += more.inRange[i][k];
            for (const auto& [score, count] : more.outOfRange[i]) sex.outOfRange[i][score] += count;
        }
        sex.maleVerdicts += more.maleVerdicts;
    }
}

GroupFigures* TableFigures::groupNamed(std::string_view name) {
    const auto found = std::find_if(groups_.begin(), groups_.end(),
                                    [&](const auto& group) { return group.first == name; });
    if (found != groups_.end()) return &found->second;
    // A null return tells the caller to leave the row out of the groups; the whole table's figures
    // have it already.
    if (groups_.size() < reportGroupLimit)
        return &groups_.emplace_back(std::string(name), GroupFigures{}).second;
    if (pastLimit_.size() < countedPastLimit) pastLimit_.emplace(name);
    return nullptr;
}

void TableFigures::add(const RowFigures& row) {
    whole_.add(row);
    if (!grouped_) return;
    if (GroupFigures* group = groupNamed(row.group)) group->add(row);
}

void TableFigures::join(const TableFigures& later) {
    whole_.join(later.whole_);
    for (const auto& [name, figures] : later.groups_)
        if (GroupFigures* group = groupNamed(name)) group->join(figures);
    for (const std::string& name : later.pastLimit_)
        if (pastLimit_.size() < countedPastLimit) pastLimit_.insert(name);
}

}  // namespace quorvel::batch
