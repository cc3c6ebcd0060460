#pragma once

// A person's examinations (the rows of one code) in the order of their days,
// for the retest sheets of quorvel-score and of the window's journal.

#include <optional>
#include <string>
#include <vector>

#include "examination_date.h"
#include "factor_scores.h"

namespace quorvel::batch {

// One examination as a row gives it: the person's sex, and the day as written.
struct Examination {
    Sex sex;
    std::string examinedOn;
};

class ExaminationHistory {
   public:
    explicit ExaminationHistory(std::vector<Examination> rows);

    // Why the order cannot be told, if it cannot: rows of both sexes, or a
    // day that does not read. Then no row has earlier examinations.
    const std::string& problem() const { return problem_; }

    std::size_t size() const { return rows_.size(); }

    // The rows of days before that of rows[row], oldest first.
    std::vector<std::size_t> before(std::size_t row) const;
    // A row's day as dd.mm.yyyy, where the order can be told.
    std::string dayText(std::size_t row) const { return form::dayText(*days_[row]); }

   private:
    std::vector<Examination> rows_;
    std::vector<std::optional<form::CalendarDay>> days_;
    std::vector<std::size_t> byDay_;
    std::string problem_;
};

}  // namespace quorvel::batch
