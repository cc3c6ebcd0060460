/*
 * Turns scored rows into drawing jobs for a sheet file. Without history, a row goes straight from
 * add() to draw(), and finish() finds nothing held. With history, add() packs each row into held_,
 * and finish() works in two passes: it groups the rows by code and builds a history for each code
 * that repeats, then unpacks and draws each row with its earlier examinations. Sheets therefore
 * reach the file only once finish() is called.
 */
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
    if (!history_) {
        draw(subject, id, examinedOn);
        return;
    }
    Held& row = held_.emplace_back();
    for (std::size_t box = 0; box < entryBoxCount; ++box) {
        row.typed += subject.typed[box];
        // Ends are running totals: entries "45", "" and "7" pack to "457" with ends 2, 2 and 3, so
        // an empty entry repeats the end before it.
        row.typedEnds[box] = static_cast<std::uint32_t>(row.typed.size());
    }
    row.typed.shrink_to_fit();
    row.values = subject.values;
    row.sex = subject.scores.sex;
    row.id = std::move(id);
    row.examinedOn = std::move(examinedOn);
}

ScoredEntries ResultSheets::subjectOf(const Held& row) {
    // The scores are not held but worked out again from the sex and the values.
    ScoredEntries subject{{}, row.values, scorePerson(row.sex, row.values)};
    for (std::size_t box = 0, from = 0; box < entryBoxCount; from = row.typedEnds[box++])
        subject.typed[box] = row.typed.substr(from, row.typedEnds[box] - from);
    return subject;
}

void ResultSheets::draw(const ScoredEntries& subject, const std::string& id,
                        const std::string& examinedOn,
                        std::vector<sheet::EarlierExamination> earlier) {
    // A day that does not read is shown as it was typed.
    const std::optional<form::CalendarDay> day = form::readCalendarDay(examinedOn);
    // The job holds copies, because it may run on another thread after the caller's row is gone.
    file_.add(
        [subject, facts = sheet::SheetFacts{.madeOn = madeOn_,
                                            .personId = id,
                                            .examinedOn = day ? form::dayText(*day) : examinedOn,
                                            .earlier = std::move(earlier)}] {
            return sheet::resultSheet(subject, facts);
        });
}

void ResultSheets::finish(ErrorOutput& err, std::string_view tableName) {
    // Must outlive histories, which points at its row lists; a map's values stay where they are.
    // Rows without a code are left out, or they would pass for one person's.
    std::map<std::string, std::vector<std::size_t>> byCode;
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (!held_[i].id.empty()) byCode[held_[i].id].push_back(i);
    // Each row's place in its code's history (with the code's rows), drawn
    // from as its sheet is.
    std::vector<std::pair<ExaminationHistory, const std::vector<std::size_t>*>> histories;
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> placeInHistory(held_.size());
    for (const auto& [code, rows] : byCode) {
        if (rows.size() < 2) continue;
        std::vector<Examination> examinations;
        for (const std::size_t row : rows)
            examinations.push_back({held_[row].sex, held_[row].examinedOn});
        ExaminationHistory history(std::move(examinations));
        if (!history.problem().empty()) {
            err.line({tableName, ": шифр \"", code, "\": ", history.problem(),
                      "; прежние обследования на его листах не показаны"});
            continue;
        }
        // The history is added just after this loop, so histories.size() is already its index. If
        // code A stands in rows 0 and 2 and its history is the first, they get {0, 0} and {0, 1}.
        for (std::size_t i = 0; i < rows.size(); ++i)
            placeInHistory[rows[i]] = {histories.size(), i};
        histories.emplace_back(std::move(history), &rows);
    }
    for (std::size_t i = 0; i < held_.size(); ++i) {
        std::vector<sheet::EarlierExamination> earlier;
        if (const auto& place = placeInHistory[i]) {
            const auto& [history, rows] = histories[place->first];
            // before() gives positions among the code's own rows, which rows turns back into table
            // rows: for A above, position 1 is row 2.
            for (const std::size_t then : history.before(place->second))
                earlier.push_back({history.dayText(then), subjectOf(held_[(*rows)[then]])});
        }
        draw(subjectOf(held_[i]), held_[i].id, held_[i].examinedOn, std::move(earlier));
    }
    held_.clear();
}

}  // namespace quorvel::batch
