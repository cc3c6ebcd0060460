// A sheet's rows scored as a text table's are, cell by cell.

#include "sheet_scoring.h"

#include <algorithm>

#include "text_case.h"

namespace quorvel::batch {
namespace {

// Rows between two reports of the rows done.
constexpr std::size_t reportEvery = 4096;

// What a result column holds for a row, as a cell: the scores as numbers,
// the verdict and the message as text.
Cell resultCell(const RowResult& result, const ResultColumn& column) {
    Cell cell;
    appendResultField(cell.value, result, column, '.', ';', false);
    if (cell.value.empty()) return {};
    const bool text = column.kind == ResultKind::Verdict || column.kind == ResultKind::Error;
    cell.kind = text ? CellKind::Text : CellKind::Number;
    return cell;
}

// A row of empty cells and texts of blanks, copied through as a table's
// blank line is.
bool isBlank(const SheetRow& row) {
    return std::all_of(row.cells.begin(), row.cells.end(), [](const CellRun& run) {
        return run.cell.kind == CellKind::Empty ||
               (run.cell.kind == CellKind::Text && batch::isBlank(run.cell.value));
    });
}

}  // namespace

SheetScorer::SheetScorer(SheetEditor& editor, const ScoreOptions& options)
    : editor_(editor), options_(options) {}

void SheetScorer::beginSheet(std::string_view name, std::size_t position) {
    sheet_ = name;
    table_ = position;
    editor_.chooseSheet(position);
}

std::string SheetScorer::where(std::size_t row) const {
    return "лист \"" + sheet_ + "\", строка " + std::to_string(row);
}

std::vector<std::string> SheetScorer::fieldsOf(const SheetRow& row, std::size_t width) const {
    std::vector<std::string> fields;
    fillFields(row, width, fields);
    return fields;
}

void SheetScorer::fillFields(const SheetRow& row, std::size_t width,
                             std::vector<std::string>& fields) {
    fields.resize(width);
    for (std::string& field : fields) field.clear();
    for (const CellRun& run : row.cells) {
        const std::size_t end = std::min(run.column + run.repeat, width);
        if (run.column >= end) continue;
        std::string text = fieldText(run.cell);
        for (std::size_t c = run.column; c + 1 < end; ++c) fields[c] = text;
        fields[end - 1] = std::move(text);
    }
}

bool SheetScorer::lookForHeader(const SheetRow& row) {
    std::size_t width = 0;
    for (const CellRun& run : row.cells) {
        if (run.cell.kind != CellKind::Empty) width = run.column + run.repeat;
    }
    std::optional<ColumnMap> columns = search_.consider(fieldsOf(row, width), row.number);
    if (!columns) return false;
    columns_ = std::move(*columns);
    width_ = width;
    // The results go after the last column any row uses, so that no cell
    // of the sheet moves; columns named as results are filled again.
    const std::vector<std::string> names = fieldsOf(row, std::max(width, editor_.usedColumns()));
    layout_ = layOut(names, options_.raw);
    header_ = names;
    if (layout_.header.size() > sheetColumnLimit) {
        problem_ = std::pair{where(row.number),
                             "на листе нет места для столбцов результатов: занят его последний "
                             "столбец " +
                                 columnLetters(sheetColumnLimit - 1)};
        return true;
    }
    editor_.widen(layout_.header.size());
    if (options_.sheets || options_.figures) {
        auto found = sheetColumns(names, options_);
        if (const auto* error = std::get_if<std::string>(&found)) {
            problem_ = std::pair{where(row.number), *error};
            return true;
        }
        sheetColumns_ = std::get<SheetColumns>(found);
    }
    RowEdit edit;
    RowCopy& header = edit.copies.emplace_back();
    header.number = row.number;
    for (std::size_t i = names.size(); i < layout_.header.size(); ++i)
        header.cells.push_back({i, {CellKind::Text, layout_.header[i]}, true});
    // The header's repeats, if any, are rows of their own.
    for (std::size_t r = 1; r < row.repeat; ++r) edit.copies.push_back(scored(row, row.number + r));
    editor_.edit(std::move(edit));
    return true;
}

bool SheetScorer::row(const SheetRow& row) {
    if (problem_) return false;
    if (!row.empty()) lastRow_ = row.number + row.repeat - 1;
    if (columns_) {
        RowEdit edit;
        if (!row.empty() && !isBlank(row)) {
            for (std::size_t r = 0; r < row.repeat; ++r)
                edit.copies.push_back(scored(row, row.number + r));
        }
        editor_.edit(std::move(edit));
        return true;
    }
    if (row.empty() || !lookForHeader(row)) {
        if (search_.exhausted()) return false;
        editor_.edit({});
    }
    return true;
}

RowCopy SheetScorer::scored(const SheetRow& row, std::size_t number) {
    // The row's fields in room kept from row to row.
    std::vector<std::string>& fields = fields_;
    fillFields(row, width_, fields);
    std::vector<std::string_view>& views = views_;
    views.assign(fields.begin(), fields.end());
    const bool uncomputed = uncomputedEntry(row, number);
    if (!uncomputed &&
        batch::scoreRow(views, width_, *columns_, result_, options_.sheets ? &subject_ : nullptr)) {
        ++scored_;
        if (options_.sheets)
            options_.sheets->add(subject_, sheetColumns_.idOf(fields), sheetColumns_.dayOf(fields));
        if (options_.figures) {
            options_.figures->add(
                rowFigures(*result_.person, result_.values, sheetColumns_.groupOf(fields)));
        }
    } else {
        ++refused_;
        if (!uncomputed) {
            const bool inCell = result_.refusal.kind != RefusalKind::FieldCount;
            wordRefusal(result_, views, width_, *columns_,
                        inCell ? cellName(sheet_, result_.refusal.column, number) : "");
        }
        if (options_.report && refusals_.size() < reportEvery)
            refusals_.emplace_back(number, result_.error);
    }

    // Every result column's cells, empty ones too: a cell of an earlier
    // run that this one leaves empty is taken away.
    RowCopy copy{number, {}};
    const std::vector<ResultColumn>& results = resultColumns();
    for (std::size_t i = 0; i < layout_.places.size(); ++i) {
        const Cell cell = resultCell(result_, results[i]);
        for (const std::size_t place : layout_.places[i]) copy.cells.push_back({place, cell});
    }
    std::sort(copy.cells.begin(), copy.cells.end(),
              [](const CellPut& a, const CellPut& b) { return a.column < b.column; });
    if ((scored_ + refused_) % reportEvery == 0) report(false);
    return copy;
}

// A formula the book never computed has no value to score: the row is
// refused with a message of its own, and the formula stays in the book.
bool SheetScorer::uncomputedEntry(const SheetRow& row, std::size_t number) {
    const auto& entries = columns_->entries;
    for (const CellRun& run : row.cells) {
        if (run.cell.kind != CellKind::Uncomputed) continue;
        for (std::size_t column = run.column; column < run.column + run.repeat; ++column) {
            const auto entry = std::find(entries.begin(), entries.end(), column);
            const bool sex = column == columns_->sex;
            if (!sex && entry == entries.end()) continue;
            result_.person.reset();
            result_.error = std::string(uncomputedFormula) + ": " +
                            cellName(sheet_, column, number) + ", столбец «" +
                            (sex ? columns_->sexHeader
                                 : columns_->entryHeaders[std::size_t(entry - entries.begin())]) +
                            "»";
            return true;
        }
    }
    return false;
}

void SheetScorer::report(bool last) {
    if (!options_.report) return;
    if (!last || scored_ != reportedScored_ || !refusals_.empty())
        options_.report->rows(scored_ - reportedScored_, refusals_);
    reportedScored_ = scored_;
    refusals_.clear();
}

std::optional<std::pair<std::string, std::string>> SheetScorer::finish() {
    report(true);
    if (problem_) return problem_;
    if (columns_) return std::nullopt;
    if (!search_.triedAny())
        return std::pair{"лист \"" + sheet_ + "\"", std::string("на листе нет строки заголовка")};
    return std::pair{where(search_.bestNumber()), search_.failure()};
}

}  // namespace quorvel::batch
