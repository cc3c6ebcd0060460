#pragma once

// What a workbook cell holds, and how the scorer reads it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::batch {

// What a workbook cell holds, as both kinds of workbook store it.
// Uncomputed: a formula the book holds without a value (openpyxl writes
// them so), its value the formula's text.
enum class CellKind : std::uint8_t { Empty, Number, Text, Boolean, Error, Date, Uncomputed };

// A cell's value as the file holds it: a number as its own decimal text
// ('.' for the mark), a text as it is, a boolean as "TRUE" or "FALSE", an
// error as its code ("#DIV/0!"), a date as the file writes it (an .xlsx
// serial day number, an .ods ISO date).
struct Cell {
    CellKind kind = CellKind::Empty;
    std::string value;
    // For a date of an .xlsx book: whether its days count from 1904.
    bool from1904 = false;
};

// How a date cell's value is written: an .xlsx serial day number, or as an
// .ods writes it, an ISO date (2020-03-01, 2020-03-01T10:30:00) or a time
// as a duration (PT10H30M00S).
enum class DateForm { Serial, IsoDate, Duration };
DateForm dateForm(const Cell& cell);

// What the scorer reads in a cell, as it reads a table's field: a number
// as its plain decimal with '.' (an exponent moved into the digits), a text as it is, and for a
// boolean, an error or a date a text that no entry check takes for a number (the date as
// yyyy-mm-dd), so that such a cell is refused as not a number.
std::string fieldText(const Cell& cell);

// An .xlsx number format that shows a date or a time: one of the built-in
// ones (14-22, 45-47) or, whatever its id, a format code with day, month,
// year or hour letters outside quotes and brackets.
bool isDateFormat(int id, std::string_view code);

// A column's letters as a spreadsheet names it: 0 is A, 26 is AA.
std::string columnLetters(std::size_t column);

// The column (from 0) and the row (from 1) of a reference like "Q7".
struct CellReference {
    std::size_t column = 0;
    std::size_t row = 0;
};
std::optional<CellReference> parseReference(std::string_view reference);

// Why a row whose entry is a formula without a value is refused.
inline constexpr std::string_view uncomputedFormula =
    "В ячейке формула без сохранённого значения; откройте книгу в программе электронных "
    "таблиц, сохраните её и посчитайте снова";

// How a message names a cell: «лист "Группа", ячейка Q7».
std::string cellName(std::string_view sheet, std::size_t column, std::size_t row);

// The most columns and rows a sheet may have (as in LibreOffice and Excel).
inline constexpr std::size_t sheetColumnLimit = 16384;
inline constexpr std::size_t sheetRowLimit = 1048576;

}  // namespace quorvel::batch
