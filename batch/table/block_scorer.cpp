// A block of a table's records scored, each row with its results.

#include "block_scorer.h"

#include <algorithm>
#include <array>
#include <variant>

#include "display_score.h"
#include "number_text.h"
#include "out_of_memory.h"
#include "text_case.h"

namespace quorvel::batch {

namespace {

// A row with nothing in it: an empty line, or only delimiters and blanks.
bool isBlank(const std::vector<std::string_view>& row) {
    return std::all_of(row.begin(), row.end(),
                       [](std::string_view field) { return batch::isBlank(field); });
}

}  // namespace

BlockScorer::BlockScorer(const BlockForm& form, const ColumnMap& columns,
                         const ResultLayout& layout, const std::optional<SheetColumns>& sheets)
    : delimiter_(form.delimiter),
      plainFieldEnds_(form.delimiter, true),
      rawMark_(form.rawMark),
      listRefusals_(form.listRefusals),
      columnRoles_(form.header.size(), otherColumn),
      columns_(columns),
      headerWidth_(form.header.size()),
      sheets_(sheets),
      figures_(form.figures),
      groupColumn_(form.groupColumn),
      slots_(layout.header.size(), noResult) {
    for (const ResultColumn& column : results_)
        checkQuotes_.push_back(mayNeedQuotes(column, rawMark_, delimiter_));
    // Whether every result goes after the table's own columns (layOut
    // adds them there in the order of their indexes), and which result
    // each column of the output holds.
    for (std::size_t i = 0; i < layout.places.size(); ++i) {
        for (const std::size_t place : layout.places[i]) {
            if (place < headerWidth_) appendOnly_ = false;
            appended_.push_back(i);
            slots_[place] = i;
        }
    }
    for (std::size_t box = 0; box < entryBoxCount; ++box)
        columnRoles_[columns.entries[box]] = static_cast<std::uint8_t>(box);
    columnRoles_[columns.sex] = sexColumn;
    plainResults_ = appended_.size() <= 16;
    for (const std::size_t i : appended_) {
        const ResultKind kind = results_[i].kind;
        const bool plain =
            kind == ResultKind::Error ||
            ((kind == ResultKind::Shown || kind == ResultKind::Verdict) && !checkQuotes_[i]);
        plainResults_ = plainResults_ && plain;
    }
    // Sheets need a row's texts; the shortcut keeps none.
    plainRows_ = form.plainRowShortcut && appendOnly_ && !sheets_;
}

ScoredBlock BlockScorer::score(const Block& block, std::string output) const {
    ScoredBlock scored;
    output.clear();
    scored.output = std::move(output);
    std::size_t written = 0, sheets = 0;
    scored.nextLine = block.firstLine;
    unlessOutOfMemory([&] { scoreRecords(block, scored, written, sheets); },
                      [&] {
                          scored.output.resize(written);
                          scored.sheets.erase(scored.sheets.begin() + std::ptrdiff_t(sheets),
                                              scored.sheets.end());
                          scored.problem.emplace(scored.nextLine, outOfMemory);
                      });
    return scored;
}

void BlockScorer::scoreRecords(const Block& block, ScoredBlock& scored, std::size_t& written,
                               std::size_t& sheets) const {
    scored.output.reserve(block.text.size() * 2);
    TableReader reader(block.text, block.firstLine);
    std::vector<std::string_view> row;
    RowResult result;
    ScoredEntries subject;
    if (figures_) scored.figures.emplace(groupColumn_.has_value());
    TableFigures* const figures = figures_ ? &*scored.figures : nullptr;
    while (true) {
        if (plainRows_) {
            if (const std::size_t end =
                    scorePlainRow(block.text, reader.position(), scored.output, result, figures)) {
                reader.skipRecord(end);
                ++scored.scoredRows;
                scored.unterminated = false;
                written = scored.output.size();
                scored.nextLine = reader.currentLine();
                continue;
            }
        }
        const TableReader::Status status = reader.next(delimiter_, row);
        if (status == TableReader::Status::End) break;
        // A read that failed may have cut the last record, quoted or not.
        if (block.cutOff && (reader.reachedEnd() || status == TableReader::Status::Malformed)) {
            scored.cut = reader.line();
            break;
        }
        if (status == TableReader::Status::Malformed) {
            scored.problem.emplace(reader.line(), reader.problem());
            break;
        }
        if (isBlank(row)) {
            // Copied as it is, so that the output lines up with the input.
            scored.output.append(reader.recordText());
        } else {
            const bool rowScored =
                scoreRow(row, headerWidth_, columns_, result, sheets_ ? &subject : nullptr);
            if (!rowScored) wordRefusal(result, row, headerWidth_, columns_);
            scored.allScored = rowScored && scored.allScored;
            scored.scoredRows += rowScored ? 1 : 0;
            if (!rowScored && listRefusals_)
                scored.refusals.emplace_back(reader.line(), result.error);
            if (rowScored && sheets_)
                scored.sheets.push_back({subject, sheets_->idOf(row), sheets_->dayOf(row)});
            if (rowScored && figures) {
                figures->add(rowFigures(*result.person, result.values,
                                        SheetColumns::valueOf(row, groupColumn_)));
            }
            writeRow(scored.output, reader, row.size(), result);
        }
        scored.output.append(reader.lineEnd());
        scored.unterminated = reader.lineEnd().empty();
        written = scored.output.size();
        sheets = scored.sheets.size();
        scored.nextLine = reader.currentLine() + (scored.unterminated ? 1 : 0);
    }
}

void BlockScorer::writeRow(std::string& out, const TableReader& reader, std::size_t width,
                           const RowResult& result) const {
    const auto writeResult = [&](std::size_t i) {
        appendResultField(out, result, results_[i], rawMark_, delimiter_, checkQuotes_[i]);
    };
    if (appendOnly_ && width == headerWidth_) {
        out.append(reader.recordText());
        writeAppendedResults(out, result);
        return;
    }
    // The results stay under their names: a short row is filled out to
    // the header's width, and what a long row holds beyond it follows
    // the result columns.
    const std::vector<std::string_view>& raw = reader.rawFields();
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (slot > 0) out += delimiter_;
        if (slots_[slot] != noResult)
            writeResult(slots_[slot]);
        else if (slot < width)
            out.append(raw[slot]);
    }
    for (std::size_t extra = headerWidth_; extra < width; ++extra) {
        out += delimiter_;
        out.append(raw[extra]);
    }
}

void BlockScorer::writeAppendedResults(std::string& out, const RowResult& result,
                                       std::array<int, 6>* shown) const {
    if (plainResults_ && result.person) {
        // A scored row's shown scores and verdict, none needing quotes here,
        // written in one go (its error field is empty); the buffer is left
        // uncleared, as only what is written is read.
        std::array<char, (1 + displayScoreRoom) * 16> text;
        char* at = text.data();
        for (const std::size_t i : appended_) {
            *at++ = delimiter_;
            const ResultColumn& column = results_[i];
            if (column.kind == ResultKind::Verdict) {
                const std::string_view verdict = result.person->psychological.verdict;
                at = std::copy(verdict.begin(), verdict.end(), at);
            } else if (column.kind == ResultKind::Shown) {
                if (const double* value = scaleValue(*result.person, column.scale)) {
                    char* const start = at;
                    at = writeDisplayScore(at, *value);
                    // The sex's own scales are its six, in either set's order.
                    if (shown) (*shown)[column.scale % 6] = shownNumber(start, at);
                }
            }
        }
        out.append(text.data(), at);
        return;
    }
    for (const std::size_t i : appended_) {
        out += delimiter_;
        appendResultField(out, result, results_[i], rawMark_, delimiter_, checkQuotes_[i]);
    }
}

std::size_t BlockScorer::scorePlainRow(std::string_view text, std::size_t at, std::string& out,
                                       RowResult& result, TableFigures* figures) const {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + at;
    FactorScores& values = result.values;
    std::optional<Sex> sex;
    // The column whose value names the row's group, or one past the last.
    const std::size_t groupAt = figures && groupColumn_ ? *groupColumn_ : headerWidth_;
    std::string_view group;
    for (std::size_t column = 0; column < headerWidth_; ++column) {
        const char* const start = p;
        p = begin + plainFieldEnds_.after(text, std::size_t(p - begin));
        if (p == end || *p == '"') return 0;
        const bool last = column + 1 == headerWidth_;
        if ((*p == delimiter_) == last) return 0;  // fewer or more fields than the header
        const std::string_view field(start, std::size_t(p - start));
        if (column == groupAt) group = trimBlanks(field);
        const std::uint8_t role = columnRoles_[column];
        if (role < entryBoxCount) {
            // As the entry checks read it, with the same mark.
            if (!readShortPlain(field, tableEntryMark, values.*entryFields[role])) return 0;
        } else if (role == sexColumn) {
            sex = sexAsListed(field);
            if (!sex) return 0;
        }
        if (!last) ++p;
    }
    const std::size_t lineEnd = *p == '\n' ? 1 : (p + 1 < end && p[1] == '\n') ? 2 : 0;
    if (lineEnd == 0) return 0;  // a lone CR
    if (!ageRange.holds(values.Age)) return 0;
    for (const EntryBox box : factorBoxes) {
        if (!factorRange.holds(values.*entryFields[std::size_t(box)])) return 0;
    }
    result.error.clear();
    result.person = personValues(*sex, values);
    out.append(begin + at, p);
    if (figures && plainResults_) {
        // The shown scores taken as they are written: on this path every
        // result column is appended, so all six of the sex's are.
        std::array<int, 6> shown;
        writeAppendedResults(out, result, &shown);
        figures->add(rowFigures(*result.person, values, group, &shown));
    } else {
        writeAppendedResults(out, result);
        if (figures) figures->add(rowFigures(*result.person, values, group));
    }
    out.append(p, lineEnd);
    return std::size_t(p - begin) + lineEnd;
}

std::unique_ptr<FormedScorer> FormedScorer::make(BlockForm form,
                                                 std::optional<SheetColumns> sheets) {
    std::variant<ColumnMap, std::string> columns = mapColumns(form.header);
    if (!std::holds_alternative<ColumnMap>(columns)) return nullptr;
    return std::unique_ptr<FormedScorer>(
        new FormedScorer(std::move(form), std::move(std::get<ColumnMap>(columns)), sheets));
}

FormedScorer::FormedScorer(BlockForm form, ColumnMap columns, std::optional<SheetColumns> sheets)
    : form_(std::move(form)),
      columns_(std::move(columns)),
      layout_(layOut(form_.header, form_.raw)),
      sheets_(sheets),
      scorer_(form_, columns_, layout_, sheets_) {}

}  // namespace quorvel::batch
