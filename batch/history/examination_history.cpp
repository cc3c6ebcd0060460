/*
 * Sorts row indices by day once, at construction, so that a query only walks them from the oldest
 * up to the row's own day.
 */
#include "examination_history.h"

#include <algorithm>
#include <numeric>

namespace quorvel::batch {

ExaminationHistory::ExaminationHistory(std::vector<Examination> rows) : rows_(std::move(rows)) {
    for (const Examination& row : rows_) {
        days_.push_back(form::readCalendarDay(row.examinedOn));
        if (!days_.back() && problem_.empty())
            problem_ = "дата обследования \"" + row.examinedOn +
                       "\" не читается (нужна дд.мм.гггг или гггг-мм-дд)";
        // Replaces a date problem already noted; a later unreadable date does not replace this
        // one.
        if (row.sex != rows_.front().sex) problem_ = "строки обоих полов";
    }
    // The sort dereferences every day, so none may be empty past here.
    if (!problem_.empty()) return;
    byDay_.resize(rows_.size());
    std::iota(byDay_.begin(), byDay_.end(), std::size_t(0));
    std::stable_sort(byDay_.begin(), byDay_.end(),
                     [&](std::size_t a, std::size_t b) { return *days_[a] < *days_[b]; });
}

std::vector<std::size_t> ExaminationHistory::before(std::size_t row) const {
    std::vector<std::size_t> earlier;
    if (!problem_.empty()) return earlier;
    for (const std::size_t then : byDay_) {
        // Rows of the same day stop the walk too: days 5, 3, 5 sort as rows 1, 0, 2, and before(2)
        // gives only row 1.
        if (!(*days_[then] < *days_[row])) break;
        earlier.push_back(then);
    }
    return earlier;
}

}  // namespace quorvel::batch
