/*
 * Adds one examination to a journal's bytes, or starts a new journal when there are none.
 * journalWithRow has the scorer read an existing journal to learn its form; journalRecord then
 * joins the fields that journalFields lays out by header, and encoded puts the new text in the
 * journal's encoding. journalFields writes the sex and the entries first and scores the row from
 * that written text, so the results come from what the row itself shows.
 */
#include "journal_rows.h"

#include <optional>

#include "column_map.h"
#include "journal_reading.h"
#include "journal_scoring.h"
#include "result_columns.h"
#include "row_scoring.h"
#include "table_reader.h"
#include "text_case.h"
#include "text_encoding.h"

namespace quorvel::batch {
namespace {

// A new journal's header: its own columns, the entries, the results.
TextTableForm newJournalForm() {
    return {.encoding = Encoding::Utf8WithBom,
            .delimiter = ';',
            .decimalMark = ',',
            .lineEnd = "\r\n",
            .header = newJournalHeader()};
}

// An entry as the journal writes numbers: the typed text, trimmed, with
// the journal's decimal mark.
std::string withMark(std::string_view typed, char mark) {
    std::string text(trimBlanks(typed));
    for (char& c : text) {
        // Either mark may have been typed: with a comma as the journal's mark, "7.5" becomes
        // "7,5".
        if (c == ',' || c == '.') c = mark;
    }
    return text;
}

// The row as a record of the journal (in UTF-8, without its line end).
std::string journalRecord(const TextTableForm& form, const JournalRow& row) {
    std::string record;
    const std::vector<JournalField> fields =
        journalFields(form.header, form.decimalMark, row, true);
    for (std::size_t column = 0; column < fields.size(); ++column) {
        if (column > 0) record += form.delimiter;
        writeField(record, fields[column].text, form.delimiter);
    }
    return record;
}

std::string encoded(const std::string& text, Encoding encoding) {
    std::string out;
    Transcoder::fromUtf8(encoding).convert(text, out, true);
    return out;
}

}  // namespace

std::vector<std::string> newJournalHeader() {
    std::vector<std::string> header;
    for (const std::string_view name :
         {journalCodeColumn, journalDateColumn, journalFormColumn, journalExaminerColumn})
        header.emplace_back(name);
    header.emplace_back("Пол");
    header.emplace_back("Возраст");
    // Box 0 is the age, whose column is already named above, so the loop starts at 1.
    for (std::size_t box = 1; box < entryBoxCount; ++box) header.emplace_back(entryBoxNames[box]);
    for (const ResultColumn& column : resultColumns()) {
        if (column.kind == ResultKind::Shown || column.kind == ResultKind::Verdict)
            header.push_back(column.name);
    }
    return header;
}

std::vector<JournalField> journalFields(const std::vector<std::string>& header, char decimalMark,
                                        const JournalRow& row, bool csv) {
    const auto mapped = mapColumns(header);
    // std::get throws if the header did not map, so callers must pass a header that maps.
    const ColumnMap& columns = std::get<ColumnMap>(mapped);  // the scorer mapped it
    // One field for each column; a column that nothing below recognises stays empty and is not
    // marked as a number.
    std::vector<JournalField> fields(header.size());
    const bool male = row.entries.scores.sex == Sex::Male;
    fields[columns.sex].text = male ? "мужской" : "женский";
    for (std::size_t box = 0; box < entryBoxCount; ++box)
        fields[columns.entries[box]] = {withMark(row.entries.typed[box], decimalMark), true};
    // Only the code and the examiner go through this; the day and the form are written as given.
    const auto text = [csv](const std::string& value) {
        return csv && readsAsFormula(value) ? "'" + value : value;
    };
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = foldForMatching(header[column]);
        for (const auto& [own, value] :
             {std::pair{journalCodeColumn, text(row.code)},
              std::pair{journalDateColumn, row.examinedOn}, std::pair{journalFormColumn, row.form},
              std::pair{journalExaminerColumn, text(row.examiner)}}) {
            if (name == foldForMatching(own)) fields[column].text = value;
        }
    }
    // The results as the scorer writes them, in the result columns there are.
    std::vector<std::string_view> views;
    // The views point into the fields' own strings, so scoring has to finish before the loop below
    // replaces any field.
    views.reserve(fields.size());
    for (const JournalField& field : fields) views.push_back(field.text);
    RowResult result;
    scoreRow(views, views.size(), columns, result);
    const ResultLayout layout = layOut(header, false);
    for (std::size_t r = 0; r < layout.places.size(); ++r) {
        const ResultColumn& column = resultColumns()[r];
        for (const std::size_t place : layout.places[r]) {
            // A place past the end of the header would need a new column, and the row keeps to the
            // columns there are.
            if (place >= fields.size()) continue;
            // The verdict and the error are words, so they must not become number cells in a book.
            JournalField field{
                {}, column.kind != ResultKind::Verdict && column.kind != ResultKind::Error};
            appendResultField(field.text, result, column, decimalMark, ';', false);
            fields[place] = std::move(field);
        }
    }
    return fields;
}

std::optional<std::string> journalWithRow(std::string_view bytes, const std::string& name,
                                          const JournalRow& row, std::string& problem) {
    if (bytes.empty()) {
        const TextTableForm form = newJournalForm();
        std::string text;
        for (std::size_t i = 0; i < form.header.size(); ++i) {
            if (i > 0) text += form.delimiter;
            writeField(text, form.header[i], form.delimiter);
        }
        text += form.lineEnd + journalRecord(form, row) + form.lineEnd;
        return std::string(byteOrderMark(form.encoding)) + encoded(text, form.encoding);
    }
    FormCaught caught;
    ScoreOptions options = journalOptions();
    options.report = &caught;
    CaughtLines err;
    // scoreJournal has to run first, since it fills caught. A table that reports no text form,
    // such as a book, is turned away here even when its scoring succeeded.
    if (scoreJournal(bytes, name, options, err) == exitFormatError || !caught.text()) {
        problem = err.first();
        return std::nullopt;
    }
    const TextTableForm& form = *caught.text();
    const std::string lineEnd = form.lineEnd.empty() ? "\r\n" : form.lineEnd;
    // A last row without its line end gets one first (its bytes as they were).
    std::string text;
    // Without this the record would run on from the last field: "a;b" must be followed by a line
    // end before the new row starts.
    if (!bytes.ends_with('\n') && !bytes.ends_with('\r')) text += lineEnd;
    text += journalRecord(form, row) + lineEnd;
    // Only the new text is encoded; the old bytes are copied as they are and never converted.
    return std::string(bytes) + encoded(text, form.encoding);
}

}  // namespace quorvel::batch
