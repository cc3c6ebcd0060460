#include "block_scorer.h"

#include <algorithm>

#include "out_of_memory.h"
#include "text_case.h"

namespace quorvel::batch {

ResultLayout layOut(const std::vector<std::string>& header, bool raw) {
    const std::vector<std::string> names = resultHeader(true);
    const std::size_t requested = resultHeader(raw).size();
    // Columns of an earlier run, raw ones too, are filled anew.
    ResultLayout layout{.places = std::vector<std::vector<std::size_t>>(names.size()),
                        .header = header};
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = foldForMatching(header[column]);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (name == foldForMatching(names[i])) layout.places[i].push_back(column);
        }
    }
    for (std::size_t i = 0; i < requested; ++i) {
        if (!layout.places[i].empty()) continue;
        layout.places[i].push_back(layout.header.size());
        layout.header.push_back(names[i]);
        ++layout.added;
    }
    return layout;
}

namespace {

// A row with nothing in it: an empty line, or only delimiters and blanks.
bool isBlank(const std::vector<std::string_view>& row) {
    return std::all_of(row.begin(), row.end(),
                       [](std::string_view field) { return trimBlanks(field).empty(); });
}

}  // namespace

BlockScorer::BlockScorer(char delimiter, char rawMark, const ColumnMap& columns,
                         std::size_t headerWidth, const ResultLayout& layout,
                         const std::optional<SheetRequest>& sheets, bool listRefusals)
    : delimiter_(delimiter),
      rawMark_(rawMark),
      listRefusals_(listRefusals),
      columns_(columns),
      headerWidth_(headerWidth),
      sheets_(sheets),
      slots_(layout.header.size(), noResult) {
    for (const ResultColumn& column : results_)
        checkQuotes_.push_back(mayNeedQuotes(column, rawMark, delimiter));
    // Whether every result goes after the table's own columns (layOut
    // adds them there in the order of their indexes), and which result
    // each column of the output holds.
    for (std::size_t i = 0; i < layout.places.size(); ++i) {
        for (const std::size_t place : layout.places[i]) {
            if (place < headerWidth) appendOnly_ = false;
            appended_.push_back(i);
            slots_[place] = i;
        }
    }
}

ScoredBlock BlockScorer::score(const Block& block) const {
    ScoredBlock scored;
    std::size_t written = 0, sheets = 0;
    scored.nextLine = block.firstLine;
    unlessOutOfMemory([&] { scoreRecords(block, scored, written, sheets); },
                      [&] {
                          scored.output.resize(written);
                          scored.sheets.resize(sheets);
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
    form::SheetSubject subject;
    while (true) {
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
            scored.allScored = rowScored && scored.allScored;
            scored.scoredRows += rowScored ? 1 : 0;
            if (!rowScored && listRefusals_)
                scored.refusals.emplace_back(reader.line(), result.error);
            if (rowScored && sheets_) {
                const std::string id =
                    sheets_->idColumn ? std::string(trimBlanks(row[*sheets_->idColumn])) : "";
                scored.sheets.push_back(form::resultSheet(subject, {sheets_->date, id}));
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
        for (const std::size_t i : appended_) {
            out += delimiter_;
            writeResult(i);
        }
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

}  // namespace quorvel::batch
