#pragma once

// The rows of a run gathered for its group report, as they come: each
// scored row's figures into the whole table's and its group's, each refused
// row counted by its kind. The run's own report of its rows is handed them on.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "group_figures.h"
#include "group_report.h"
#include "score_options.h"

namespace quorvel::batch {

class ReportRows : public FiguresSink, public RowReport {
   public:
    // report (or null): where the rows' progress goes besides; grouped:
    // whether the rows come with their groups.
    ReportRows(RowReport* report, bool grouped) : report_(report), figures_(grouped) {}

    void add(const RowFigures& row) override;
    void join(const TableFigures& later) override;
    void rows(std::size_t scored,
              const std::vector<std::pair<std::size_t, std::string>>& refused) override;
    void bookSheets(const std::vector<std::string>& visible) override;
    void textTable(const TextTableForm& form) override;
    void bookTable(const BookTableForm& form) override;

    // The report of the rows so far, of the table of that name, made on
    // madeOn, its groups those of groupColumn (if any); or the one line why
    // it cannot be made: more groups than a report shows.
    std::variant<sheet::GroupReport, std::string> report(std::string tableName, std::string madeOn,
                                                         const std::string& groupColumn) const;

   private:
    RowReport* report_;
    std::size_t scored_ = 0, refused_ = 0;
    std::map<std::string, std::size_t> kinds_;
    TableFigures figures_;
};

}  // namespace quorvel::batch
