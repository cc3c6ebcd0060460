#include "report_rows.h"

#include <algorithm>

#include "refusal_kinds.h"

namespace quorvel::batch {
namespace {

// Names of groups past the limit kept for the count a refusal gives; past
// this many it says "more than".
constexpr std::size_t countedPastLimit = 10000;

}  // namespace

void ReportRows::add(const RowFigures& row) {
    whole_.add(row);
    if (!grouped_) return;
    if (const auto found = groupIndex_.find(row.group); found != groupIndex_.end()) {
        groups_[found->second].second.add(row);
    } else if (groups_.size() < sheet::reportGroupLimit) {
        groupIndex_.emplace(row.group, groups_.size());
        groups_.emplace_back(row.group, GroupStatistics{}).second.add(row);
    } else if (pastLimit_.size() < countedPastLimit) {
        pastLimit_.insert(row.group);
    }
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
    if (!pastLimit_.empty()) {
        const std::size_t count = groups_.size() + pastLimit_.size();
        std::string first;
        for (std::size_t i = 0; i < std::min<std::size_t>(5, groups_.size()); ++i)
            first += (i > 0 ? ", «" : "«") + groups_[i].first + "»";
        return "в столбце «" + groupColumn + "» групп " +
               (pastLimit_.size() >= countedPastLimit ? "больше " : "") + std::to_string(count) +
               " (" + first + ", …), а сводка показывает не больше " +
               std::to_string(sheet::reportGroupLimit);
    }
    sheet::GroupReport report;
    report.tableName = std::move(tableName);
    report.madeOn = std::move(madeOn);
    report.scored = scored_;
    report.refused = refused_;
    report.refusals.assign(kinds_.begin(), kinds_.end());
    std::stable_sort(report.refusals.begin(), report.refusals.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    report.whole = whole_.summary({});
    if (!groupColumn.empty()) {
        report.groupColumn = groupColumn;
        for (const auto& [name, statistics] : groups_)
            report.groups.push_back(statistics.summary(name));
    }
    return report;
}

}  // namespace quorvel::batch
