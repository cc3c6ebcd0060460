// The workbook tests' table of cases as SheetJS and exceljs write it, each
// with what it can carry of a user's work: merged cells, widths, frozen
// panes, fonts, fills, number formats, formulas with their values, a note,
// validation, a filter, a defined name and a second sheet.
//   node write_books.mjs ROWS.json OUT_DIR
// ROWS.json: the sheet's rows; a cell is null, a number, a text, a boolean,
// {"date": "yyyy-mm-dd"} or {"formula": "=...", "value": number or "#ERR!"}.

import fs from "node:fs";
import path from "node:path";
import ExcelJS from "exceljs";
import XLSX from "xlsx";

const [rowsFile, out] = process.argv.slice(2);
const rows = JSON.parse(fs.readFileSync(rowsFile, "utf8"));
const sheetName = "Группа";
const errorCodes = { "#NULL!": 0x00, "#DIV/0!": 0x07, "#VALUE!": 0x0f, "#REF!": 0x17, "#NAME?": 0x1d, "#NUM!": 0x24, "#N/A": 0x2a };
const asDate = (text) => new Date(`${text}T00:00:00Z`);

function sheetjs() {
    const sheet = {};
    let width = 0;
    rows.forEach((row, r) => {
        row.forEach((value, c) => {
            if (value === null) return;
            width = Math.max(width, c + 1);
            const address = XLSX.utils.encode_cell({ r, c });
            if (typeof value === "number") sheet[address] = { t: "n", v: value };
            else if (typeof value === "string") sheet[address] = { t: "s", v: value };
            else if (typeof value === "boolean") sheet[address] = { t: "b", v: value };
            else if (value.date) sheet[address] = { t: "d", v: asDate(value.date), z: "dd.mm.yyyy" };
            else if (typeof value.value === "number") sheet[address] = { t: "n", v: value.value, f: value.formula.slice(1) };
            else sheet[address] = { t: "e", v: errorCodes[value.value], w: value.value, f: value.formula.slice(1) };
        });
    });
    sheet["!ref"] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: rows.length - 1, c: width - 1 } });
    sheet["!merges"] = [{ s: { r: 0, c: 0 }, e: { r: 0, c: 2 } }];
    sheet["!cols"] = [{ wch: 6 }, { wch: 12 }];
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, sheet, sheetName);
    XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet([["не для подсчёта"]]), "Заметки");
    XLSX.writeFile(book, path.join(out, "sheetjs.xlsx"), { bookType: "xlsx", cellDates: true });
    XLSX.writeFile(book, path.join(out, "sheetjs.ods"), { bookType: "ods", cellDates: true });
}

async function exceljs() {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet(sheetName, { views: [{ state: "frozen", ySplit: 3 }] });
    rows.forEach((row, r) => {
        row.forEach((value, c) => {
            if (value === null) return;
            const cell = sheet.getCell(r + 1, c + 1);
            if (typeof value !== "object") {
                cell.value = value;
            } else if (value.date) {
                cell.value = asDate(value.date);
                cell.numFmt = "dd.mm.yyyy";
            } else {
                cell.value = { formula: value.formula.slice(1), result: typeof value.value === "number" ? value.value : { error: value.value } };
            }
        });
    });
    sheet.mergeCells("A1:C1");
    sheet.getCell("A1").font = { bold: true, size: 14 };
    sheet.getCell("A1").fill = { type: "pattern", pattern: "solid", fgColor: { argb: "FFDDEEFF" } };
    sheet.getRow(3).font = { bold: true };
    sheet.getColumn(2).width = 12;
    sheet.getCell("B4").note = "примечание психолога";
    sheet.getCell("C4").dataValidation = { type: "list", allowBlank: true, formulae: ['"M,F,м,ж"'] };
    sheet.autoFilter = "A3:T3";
    book.definedNames.add(`'${sheetName}'!$A$4:$A$16`, "Номера");
    book.addWorksheet("Заметки").getCell("A1").value = "не для подсчёта";
    await book.xlsx.writeFile(path.join(out, "exceljs.xlsx"));
}

sheetjs();
await exceljs();
