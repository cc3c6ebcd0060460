/*
 * Sums a run's scored rows, counts its refused ones by kind and turns both into one group report.
 * Figures come in through add and join, while the counts come in through rows, so the two paths
 * must cover the same rows for the report to agree with itself. Calls about rows, sheets and
 * tables also go on to the wrapped report when there is one.
 */
#include "report_rows.h"

#include <algorithm>

#include "group_summary.h"
#include "refusal_kinds.h"

namespace quorvel::batch {

static_assert(reportGroupLimit <= sheet::groupLineKinds, "every group shown gets a line kind");
void ReportRows::add(const RowFigures& row) {
    figures_.add(row);
}

void ReportRows::join(const TableFigures& later) {
    figures_.join(later);
}

void ReportRows::rows(std::size_t scored,
                      const std::vector<std::pair<std::size_t, std::string>>& refused) {
    scored_ += scored;
    refused_ += refused.size();
    for (const auto& [line, message] : refused) ++kinds_[refusalKind(message)];
    if (report_) report_->rows(scored, refused);
}

void ReportRows::bookSheets(const std::vector<std::string>& visible) {
    if (report_) report_->bookSheets(visible);
}
void ReportRows::textTable(const TextTableForm& form) {
    if (report_) report_->textTable(form);
}
void ReportRows::bookTable(const BookTableForm& form) {
    if (report_) report_->bookTable(form);
}

std::variant<sheet::GroupReport, std::string> ReportRows::report(
    std::string tableName, std::string madeOn, const std::string& groupColumn) const {
    // Once a group has fallen past the limit its own figures are not kept, so the report is
    // refused here. The message quotes up to five group names, and "больше" marks a number that
    // counting did not finish.
    if (figures_.pastLimit() > 0) {
        const auto& groups = figures_.groups();
        std::string first;
        for (std::size_t i = 0; i < std::min<std::size_t>(5, groups.size()); ++i)
            first += (i > 0 ? ", «" : "«") + groups[i].first + "»";
        return "в столбце «" + groupColumn + "» групп " +
               (figures_.pastLimitUncounted() ? "больше " : "") +
               std::to_string(groups.size() + figures_.pastLimit()) + " (" + first +
               ", …), а сводка показывает не больше " + std::to_string(reportGroupLimit);
    }
    sheet::GroupReport report;
    report.tableName = std::move(tableName);
    report.madeOn = std::move(madeOn);
    report.scored = scored_;
    report.refused = refused_;
    report.refusals.assign(kinds_.begin(), kinds_.end());
    // The map hands the kinds over in order of their text, and a stable sort keeps that order
    // among equal counts: A 2, B 5, C 2 becomes B, A, C.
    std::stable_sort(report.refusals.begin(), report.refusals.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    report.whole = groupSummary(figures_.whole(), {});
    if (!groupColumn.empty()) {
        report.groupColumn = groupColumn;
        for (const auto& [name, figures] : figures_.groups())
            report.groups.push_back(groupSummary(figures, name));
    }
    return report;
}

}  // namespace quorvel::batch
