#include "result_sheets.h"

#include <map>
#include <optional>

#include "examination_date.h"
#include "examination_history.h"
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
    std::map<std::string, std::vector<std::size_t>> byCode;
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (!held_[i].id.empty()) byCode[held_[i].id].push_back(i);
    // Each row's place in its code's history, drawn from as its sheet is.
    std::vector<ExaminationHistory> histories;
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> placeInHistory(held_.size());
    for (const auto& [code, rows] : byCode) {
        if (rows.size() < 2) continue;
        std::vector<Examination> examinations;
        for (const std::size_t row : rows)
            examinations.push_back({&held_[row].subject, held_[row].examinedOn});
        ExaminationHistory history(std::move(examinations));
        if (!history.problem().empty()) {
            err.line({tableName, ": шифр \"", code, "\": ", history.problem(),
                      "; прежние обследования на его листах не показаны"});
            continue;
        }
        for (std::size_t i = 0; i < rows.size(); ++i)
            placeInHistory[rows[i]] = {histories.size(), i};
        histories.push_back(std::move(history));
    }
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const auto& place = placeInHistory[i];
        draw(held_[i].subject, held_[i].id, held_[i].examinedOn,
             place ? histories[place->first].before(place->second)
                   : std::vector<sheet::EarlierExamination>{});
    }
    held_.clear();
}

}  // namespace quorvel::batch
