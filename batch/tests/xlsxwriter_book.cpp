// Writes a workbook with libxlsxwriter, for the workbook tests: one sheet
// of the rows on standard input, a line a row, cells separated by tabs,
// each as a type letter, ':' and its value: n a number, s a text, b a
// boolean (0 or 1), d a date's day number (shown as a date), f a formula
// and its cached number ("=2+3|5"); an empty cell is left blank.
//
//     xlsxwriter_book BOOK.xlsx SHEET < rows

#include <xlsxwriter.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xlsxwriter_book BOOK.xlsx SHEET < rows\n";
        return 2;
    }
    lxw_workbook* book = workbook_new(argv[1]);
    lxw_worksheet* sheet = workbook_add_worksheet(book, argv[2]);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    std::string line;
    for (lxw_row_t row = 0; std::getline(std::cin, line); ++row) {
        std::istringstream cells(line);
        std::string cell;
        for (lxw_col_t column = 0; std::getline(cells, cell, '\t'); ++column) {
            if (cell.size() < 2) continue;
            const std::string value = cell.substr(2);
            switch (cell[0]) {
                case 'n':
                    worksheet_write_number(sheet, row, column, std::strtod(value.c_str(), nullptr),
                                           nullptr);
                    break;
                case 's': worksheet_write_string(sheet, row, column, value.c_str(), nullptr); break;
                case 'b': worksheet_write_boolean(sheet, row, column, value == "1", nullptr); break;
                case 'd':
                    worksheet_write_number(sheet, row, column, std::strtod(value.c_str(), nullptr),
                                           date);
                    break;
                case 'f': {
                    const auto bar = value.find('|');
                    worksheet_write_formula_num(
                        sheet, row, column, value.substr(0, bar).c_str(), nullptr,
                        std::strtod(value.substr(bar + 1).c_str(), nullptr));
                    break;
                }
                default: break;
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
