// A sheet's rows scored as a text table's are, cell by cell.

#include "sheet_scoring.h"

#include <algorithm>

#include "result_sheet.h"
#include "text_case.h"

namespace quorvel::batch {
namespace {

constexpr std::size_t noResult = std::size_t(-1);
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

SheetScorer::SheetScorer(WorkbookWriter& writer, const ScoreOptions& options)
    : writer_(writer), options_(options) {}

void SheetScorer::beginSheet(std::string_view name) {
    sheet_ = name;
    writer_.beginSheet(name);
}

std::string SheetScorer::where(std::size_t row) const {
    return "лист \"" + sheet_ + "\", строка " + std::to_string(row);
}

std::vector<std::string> SheetScorer::fieldsOf(const SheetRow& row, std::size_t width) const {
    std::vector<std::string> fields(width);
    for (const CellRun& run : row.cells) {
        const std::string text = fieldText(run.cell);
        for (std::size_t c = run.column; c < std::min(run.column + run.repeat, width); ++c)
            fields[c] = text;
    }
    return fields;
}

bool SheetScorer::lookForHeader(const SheetRow& row) {
    std::size_t width = 0;
    for (const CellRun& run : row.cells) {
        if (run.cell.kind != CellKind::Empty) width = run.column + run.repeat;
    }
    const std::vector<std::string> names = fieldsOf(row, width);
    if (std::optional<ColumnMap> columns = search_.consider(names, row.number)) {
        columns_ = std::move(*columns);
        width_ = width;
        layout_ = layOut(names, options_.raw);
        slots_.assign(width_, noResult);
        for (std::size_t i = 0; i < layout_.places.size(); ++i) {
            for (const std::size_t place : layout_.places[i]) {
                if (place < width_) slots_[place] = i;
            }
        }
        if (options_.sheets && !options_.sheetIdColumn.empty()) {
            const auto found = sheetIdColumn(names, options_.sheetIdColumn);
            if (const auto* error = std::get_if<std::string>(&found)) {
                problem_ = std::pair{where(row.number), *error};
                return true;
            }
            sheetIdColumn_ = std::get<std::size_t>(found);
        }
        SheetRow header = row;
        header.repeat = 1;
        for (std::size_t i = width_; i < layout_.header.size(); ++i)
            header.cells.push_back({i, 1, {CellKind::Text, layout_.header[i]}});
        writer_.row(header);
        // The header's repeats, if any, are rows of their own.
        if (row.repeat > 1) {
            for (std::size_t r = 1; r < row.repeat; ++r) scoreRow(row, row.number + r);
        }
        return true;
    }
    return false;
}

bool SheetScorer::row(const SheetRow& row) {
    if (problem_) return false;
    if (columns_) {
        if (row.empty() || isBlank(row)) {
            writer_.row(row);
        } else {
            for (std::size_t r = 0; r < row.repeat; ++r) scoreRow(row, row.number + r);
        }
        return true;
    }
    if (row.empty() || !lookForHeader(row)) {
        if (search_.exhausted()) return false;
        writer_.row(row);
    }
    return true;
}

void SheetScorer::scoreRow(const SheetRow& row, std::size_t number) {
    const std::vector<std::string> fields = fieldsOf(row, width_);
    const std::vector<std::string_view> views(fields.begin(), fields.end());
    const bool uncomputed = uncomputedEntry(row, number);
    if (!uncomputed &&
        batch::scoreRow(views, width_, *columns_, result_, options_.sheets ? &subject_ : nullptr)) {
        ++scored_;
        if (options_.sheets) {
            const std::string id =
                sheetIdColumn_ ? std::string(trimBlanks(fields[*sheetIdColumn_])) : "";
            options_.sheets->add(sheet::resultSheet(subject_, {options_.sheetDate, id}));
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

    // The row's own cells but those a result takes, cells past the header
    // after the results, then the results.
    out_.number = number;
    out_.repeat = 1;
    out_.cells.clear();
    const std::size_t added = layout_.header.size() - width_;
    for (const CellRun& run : row.cells) {
        for (std::size_t c = run.column; c < run.column + run.repeat; ++c) {
            if (c >= width_)
                out_.cells.push_back({c + added, 1, run.cell});
            else if (slots_[c] == noResult)
                out_.cells.push_back({c, 1, run.cell});
        }
    }
    const std::vector<ResultColumn>& results = resultColumns();
    for (std::size_t i = 0; i < layout_.places.size(); ++i) {
        Cell cell = resultCell(result_, results[i]);
        if (cell.kind == CellKind::Empty) continue;
        for (const std::size_t place : layout_.places[i]) out_.cells.push_back({place, 1, cell});
    }
    std::sort(out_.cells.begin(), out_.cells.end(),
              [](const CellRun& a, const CellRun& b) { return a.column < b.column; });
    writer_.row(out_);
    if ((scored_ + refused_) % reportEvery == 0) report(false);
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
