#include "result_sheets.h"

#include <algorithm>
#include <map>
#include <optional>

#include "examination_date.h"
#include "result_sheet.h"

namespace quorvel::batch {

ResultSheets::ResultSheets(SheetFile& file, std::string madeOn, bool history)
    : file_(file), madeOn_(std::move(madeOn)), history_(history) {}

void ResultSheets::add(const ScoredEntries& subject, std::string id, std::string examinedOn) {
    if (history_)
        held_.push_back({subject, std::move(id), std::move(examinedOn)});
    else
        draw(subject, id, examinedOn);
}

void ResultSheets::draw(const ScoredEntries& subject, const std::string& id,
                        const std::string& examinedOn,
                        std::vector<sheet::EarlierExamination> earlier) {
    const std::optional<form::CalendarDay> day = form::readCalendarDay(examinedOn);
    file_.add(sheet::resultSheet(subject, {.madeOn = madeOn_,
                                           .personId = id,
                                           .examinedOn = day ? form::dayText(*day) : examinedOn,
                                           .earlier = std::move(earlier)}));
}

void ResultSheets::finish(ErrorOutput& err, std::string_view tableName) {
    // Each code's rows in the order of their days, and the codes whose
    // history cannot be told.
    std::map<std::string, std::vector<std::size_t>> byCode;
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (!held_[i].id.empty()) byCode[held_[i].id].push_back(i);
    std::vector<std::optional<form::CalendarDay>> days(held_.size());
    for (std::size_t i = 0; i < held_.size(); ++i)
        days[i] = form::readCalendarDay(held_[i].examinedOn);
    for (auto& [code, rows] : byCode) {
        if (rows.size() < 2) continue;
        std::string problem;
        for (const std::size_t row : rows) {
            if (!days[row] && problem.empty())
                problem = "дата обследования \"" + held_[row].examinedOn +
                          "\" не читается (нужна дд.мм.гггг или гггг-мм-дд)";
            if (held_[row].subject.scores.sex != held_[rows[0]].subject.scores.sex)
                problem = "строки обоих полов";
        }
        if (!problem.empty()) {
            err.line({tableName, ": шифр \"", code, "\": ", problem,
                      "; прежние обследования на его листах не показаны"});
            rows.clear();
            continue;
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [&](std::size_t a, std::size_t b) { return *days[a] < *days[b]; });
    }
    for (std::size_t i = 0; i < held_.size(); ++i) {
        std::vector<sheet::EarlierExamination> earlier;
        if (const auto found = byCode.find(held_[i].id); found != byCode.end()) {
            for (const std::size_t row : found->second) {
                if (!(*days[row] < *days[i])) break;
                earlier.push_back({form::dayText(*days[row]), held_[row].subject});
            }
        }
        draw(held_[i].subject, held_[i].id, held_[i].examinedOn, std::move(earlier));
    }
    held_.clear();
}

}  // namespace quorvel::batch
