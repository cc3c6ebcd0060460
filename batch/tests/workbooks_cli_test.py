"""Workbooks through quorvel-score: books written by openpyxl,
libxlsxwriter, LibreOffice, Gnumeric, SheetJS, exceljs and pandas scored in
place, read back with openpyxl, LibreOffice and Gnumeric: every part but the
sheet's the same bytes, the result cells numbers (the verdict and the
message text) equal to what quorvel-score writes for the same rows as CSV,
after the last column the sheet uses, and every input cell as it was, with
its type, style and formula; then the books it refuses, each with one line.

    workbooks_cli_test.py QUORVEL-SCORE XLSXWRITER-BOOK NPM-WORK-DIR"""

import csv
import datetime
import io
import os
import pathlib
import random
import re
import resource
import subprocess
import sys
import tempfile
import unittest
import zipfile
from xml.etree import ElementTree

import openpyxl

import workbook_books as books

SCORER, XLSXWRITER, NPM_WORK = sys.argv[1], sys.argv[2], sys.argv[3]
RESULTS = ["FM1", "FM2", "FM3", "FM4", "FM5", "FM6", "FW1", "FW2", "FW3", "FW4", "FW5", "FW6",
           "Psex", "error"]
HEADER_ROW = 3


def run(*args, **kwargs):
    return subprocess.run([SCORER, *map(str, args)], capture_output=True, check=False, **kwargs)


def cell_as_made(cell):
    """All a user made of a cell, comparable from book to book: its value or
    formula, type, number format, font, fill, border, alignment and note."""
    styles = (cell.font, cell.fill, cell.border, cell.alignment)
    return (cell.value, cell.data_type, cell.number_format,
            *(ElementTree.tostring(style.to_tree()) for style in styles),
            cell.comment and cell.comment.text)


def without_cell_names(message):
    """A workbook's message as a table's: without the sheet and the cell."""
    return re.sub(r'лист "[^"]*", ячейка [A-Z]+\d+, ', "", message)


class Workbooks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-books-"))
        made = cls.dir / "made"
        made.mkdir()
        books.openpyxl_book(made / "openpyxl.xlsx", formulas=False)
        books.openpyxl_book(cls.dir / "formulas.xlsx", formulas=True)
        books.xlsxwriter_book(XLSXWRITER, made / "xlsxwriter.xlsx")
        # LibreOffice computes the formulas as it reads them.
        lo = cls.dir / "lo"
        # A book whose first sheet, a list of codes, is hidden.
        hidden = openpyxl.load_workbook(made / "openpyxl.xlsx")
        codes = hidden.create_sheet("Коды", 0)
        codes.append(["sex", "age", *books.FACTORS])
        codes.sheet_state = "hidden"
        hidden.active = 1
        hidden.save(cls.dir / "hidden.xlsx")
        ods, hidden_ods = books.soffice_convert([cls.dir / "formulas.xlsx", cls.dir / "hidden.xlsx"],
                                                "ods", lo)
        cls.hidden = [cls.dir / "hidden.xlsx", hidden_ods]
        xlsx, = books.soffice_convert([ods], "xlsx", lo / "xlsx")
        cls.inputs = {"openpyxl.xlsx": made / "openpyxl.xlsx",
                      "xlsxwriter.xlsx": made / "xlsxwriter.xlsx",
                      "libreoffice.xlsx": xlsx, "libreoffice.ods": ods,
                      **books.other_writers_books(cls.dir / "others", NPM_WORK)}
        cls.outputs = {}
        for name, path in cls.inputs.items():
            out = cls.dir / ("scored-" + name)
            cls.outputs[name] = (out, run(path, "-o", out))
        # How LibreOffice reads every book: the inputs' .ods and all outputs as .xlsx.
        read = cls.dir / "read"
        ods_inputs = [name for name in cls.inputs if name.endswith(".ods")]
        cls.read_back = dict(zip(
            [*ods_inputs, *(f"scored-{n}" for n in cls.inputs)],
            books.soffice_convert([*(cls.inputs[n] for n in ods_inputs),
                                   *(o for o, _ in cls.outputs.values())], "xlsx", read)))

    def input_cells(self, name):
        path = self.read_back[name] if name.endswith(".ods") else self.inputs[name]
        return books.cells(path, books.SHEET)

    def expected_results(self, found):
        """What quorvel-score writes for the same rows as CSV: by row, the
        result columns' fields."""
        table = self.dir / "as.csv"
        table.write_text(books.as_csv(found), encoding="utf-8")
        scored = run(table)
        self.assertEqual(scored.returncode, 1, scored.stderr.decode())
        rows = list(csv.reader(io.StringIO(scored.stdout.decode()), delimiter=";"))
        header = rows[HEADER_ROW - 1]
        at = [header.index(name) for name in RESULTS]
        return {r: [row[i] if i < len(row) else "" for i in at]
                for r, row in enumerate(rows, 1) if r > HEADER_ROW and any(row)}

    def check_scored(self, found, output, lenient_booleans=False, meant=None):
        """output (cells of a scored book) against the input's cells found
        (and, where a reader misreads them, the cells as their writer meant them)."""
        width = max(c for _, c in found)
        for r, fields in self.expected_results(meant or found).items():
            for i, (name, field) in enumerate(zip(RESULTS, fields)):
                got = output.get((r, width + 1 + i))
                with self.subTest(row=r, column=name):
                    if name in ("Psex", "error"):
                        self.assertEqual(without_cell_names(got or ""), field)
                    elif field == "":
                        self.assertIsNone(got)
                    else:
                        self.assertIsInstance(got, (int, float))
                        self.assertNotIsInstance(got, bool)
                        self.assertEqual(got, float(field))
        for place, value in found.items():
            with self.subTest(cell=place):
                self.assertEqual(output.get(place), value)
                # LibreOffice holds a boolean as the number 1 or 0 shown as one.
                if not (lenient_booleans and isinstance(value, bool)):
                    self.assertIs(type(output.get(place)), type(value))
        for i, name in enumerate(RESULTS):
            self.assertEqual(output[(HEADER_ROW, width + 1 + i)], name)

    def test_books_come_back_scored_as_their_rows_would_be_as_csv(self):
        for name, (out, result) in self.outputs.items():
            with self.subTest(name):
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                self.assertEqual(books.changed_parts(self.inputs[name], out),
                                 ["content.xml" if name.endswith(".ods")
                                  else "xl/worksheets/sheet1.xml"])
                found = self.input_cells(name)
                if name.endswith(".xlsx"):
                    self.check_scored(found, books.cells(out))
                # And as LibreOffice reads the scored book. It reads pandas'
                # .ods dates (without a date style) as numbers and its
                # booleans (in office:value) as 0: the results follow the
                # cells as pandas wrote them, which its .xlsx holds too.
                meant = self.input_cells("pandas.xlsx") if name == "pandas.ods" else None
                self.check_scored(found, books.cells(self.read_back["scored-" + name]), True,
                                  meant)

    def test_every_cell_keeps_its_type_style_and_formula(self):
        for name, (out, _) in self.outputs.items():
            if not name.endswith(".xlsx"):
                continue
            with self.subTest(name):
                before = openpyxl.load_workbook(self.inputs[name])
                after = openpyxl.load_workbook(out)
                self.assertEqual(after.sheetnames, before.sheetnames)
                self.assertEqual(list(after.defined_names), list(before.defined_names))
                for old, new in zip(before.worksheets, after.worksheets):
                    self.assertEqual(new.merged_cells.ranges, old.merged_cells.ranges)
                    self.assertEqual(new.freeze_panes, old.freeze_panes)
                    self.assertEqual(new.auto_filter.ref, old.auto_filter.ref)
                    for row in old.iter_rows():
                        for cell in row:
                            self.assertEqual(cell_as_made(new[cell.coordinate]),
                                             cell_as_made(cell), cell.coordinate)

    def test_gnumeric_reads_each_scored_book_as_it_reads_the_book(self):
        def read(path):
            csv_path = self.dir / "gnumeric.csv"
            result = subprocess.run(["ssconvert", str(path), str(csv_path)], capture_output=True,
                                    text=True, check=False)
            return result.returncode, sorted(result.stderr.splitlines()), csv_path.read_text()
        for name, (out, _) in self.outputs.items():
            with self.subTest(name):
                status, warnings, _ = read(self.inputs[name])
                scored = read(out)
                # Nothing it would warn about beyond what it finds in the book itself.
                self.assertEqual(scored[:2], (status, warnings))
                self.assertIn("FM1", scored[2])

    def test_refusals_name_the_sheet_and_the_cell(self):
        output = books.cells(self.outputs["openpyxl.xlsx"][0])
        error = 20 + RESULTS.index("error") + 1
        self.assertEqual(output[(7, error)], "Неизвестное значение пола: лист \"Группа\", ячейка "
                         "C7, столбец «Пол», значение «X»; ожидается M, male, м, муж, муж., "
                         "мужской или мужчина или F, female, ж, жен, жен., женский или женщина")
        self.assertIn("ячейка E9, столбец «A», значение «TRUE»", output[(9, error)])
        self.assertIn("ячейка F10, столбец «B», значение «2024-01-05»", output[(10, error)])
        lo = books.cells(self.outputs["libreoffice.xlsx"][0])
        self.assertIn("ячейка G11, столбец «C», значение «#DIV/0!»", lo[(11, error)])

    def test_other_sheets_stay_and_a_sheet_without_the_columns_names_them(self):
        _, result = self.outputs["openpyxl.xlsx"]
        count, = result.stderr.decode().splitlines()
        self.assertRegex(count, r": посчитано строк: \d+, отклонено: \d+; первая отклонённая - строка \d+$")
        self.assertEqual(openpyxl.load_workbook(self.outputs["openpyxl.xlsx"][0]).sheetnames,
                         ["Группа", "Заметки"])
        chosen = run(self.inputs["openpyxl.xlsx"], "--sheet", "Заметки", "-o", self.dir / "n.xlsx")
        self.assertEqual(chosen.returncode, 2)
        self.assertIn('лист "Заметки", строка 1: нет столбцов: age (Возраст), A', chosen.stderr.decode())
        self.assertTrue(chosen.stderr.decode().endswith(
            '; другие листы книги: "Группа"; нужный лист выбирается параметром --sheet ЛИСТ\n'))
        missing = run(self.inputs["openpyxl.xlsx"], "--sheet", "Нет", "-o", self.dir / "n.xlsx")
        self.assertEqual(missing.returncode, 2)
        self.assertTrue(missing.stderr.decode().endswith(
            ': в книге нет листа "Нет"; листы книги: "Группа", "Заметки"\n'))

    def test_a_formula_without_a_value_is_refused_on_its_own_and_kept(self):
        out = self.dir / "scored-formulas.xlsx"
        result = run(self.dir / "formulas.xlsx", "-o", out)
        self.assertEqual(result.returncode, 1, result.stderr.decode())
        sheet = openpyxl.load_workbook(out).active
        rows = {row[0].value: row for row in sheet.iter_rows(min_row=4) if row[0].value}
        for number, column, formula in [(8, 6, "=1/0"), (9, 4, "=2+3")]:
            with self.subTest(row=number):
                self.assertEqual(rows[number][column].value, formula)
                self.assertTrue(rows[number][-1].value.startswith(
                    "В ячейке формула без сохранённого значения; откройте книгу в программе "
                    "электронных таблиц, сохраните её и посчитайте снова: лист \"Группа\", ячейка "))

    def test_dates_in_a_scored_ods_show_as_dates_not_as_a_midnight(self):
        sheet = openpyxl.load_workbook(self.read_back["scored-libreoffice.ods"]).active
        formats = {cell.number_format for row in sheet.iter_rows() for cell in row
                   if isinstance(cell.value, datetime.datetime)}
        self.assertTrue(formats)
        for shown in formats:
            self.assertIn("yy", shown.lower())
            self.assertNotIn("h", shown.lower())

    def test_a_hidden_first_sheet_is_not_taken_for_the_first(self):
        for path in self.hidden:
            with self.subTest(path.suffix):
                out = self.dir / ("scored-hidden" + path.suffix)
                result = run(path, "-o", out)
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                self.assertEqual(books.sheets_with(out, "FM1"), ["Группа"])

    def test_a_scored_book_scored_again_is_filled_in_place(self):
        for name, (out, _) in self.outputs.items():
            with self.subTest(name):
                again = self.dir / ("again-" + name)
                result = run(out, "-o", again)
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                if name.endswith(".xlsx"):
                    self.assertEqual(books.cells(again), books.cells(out))
                else:
                    with zipfile.ZipFile(again) as a, zipfile.ZipFile(out) as b:
                        self.assertEqual(a.read("content.xml"), b.read("content.xml"))

    def test_standard_input_and_output_take_a_book(self):
        path = self.inputs["libreoffice.ods"]
        with open(path, "rb") as book:
            piped = subprocess.run([SCORER, "-", "-o", "-"], stdin=book, capture_output=True,
                                   check=False)
        self.assertEqual(piped.returncode, 1, piped.stderr.decode())
        with zipfile.ZipFile(io.BytesIO(piped.stdout)) as scored, \
                zipfile.ZipFile(self.outputs["libreoffice.ods"][0]) as written:
            self.assertEqual(scored.read("content.xml"), written.read("content.xml"))

    def test_result_sheets_of_a_books_rows(self):
        pdf = self.dir / "sheets.pdf"
        result = run(self.inputs["openpyxl.xlsx"], "-o", self.dir / "s.xlsx", "--sheets", pdf,
                     "--sheet-id", "код")
        self.assertEqual(result.returncode, 1, result.stderr.decode())
        self.assertIn(f"{pdf}: листов результатов: 5", result.stderr.decode())
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                              check=True).stdout
        self.assertEqual(text.count("Пол: "), 5)  # on the first page of each sheet
        for code in ("007", "008", "009", "015", "017"):
            self.assertIn(code, text)

    def test_the_input_is_never_written(self):
        path = self.dir / "own.xlsx"
        path.write_bytes(self.inputs["openpyxl.xlsx"].read_bytes())
        before = path.read_bytes()
        for target in (path, self.dir / "." / "own.xlsx"):
            result = run(path, "-o", target)
            self.assertEqual(result.returncode, 2)
            self.assertIn("-o называет сам входной файл", result.stderr.decode())
        self.assertEqual(path.read_bytes(), before)


def ods_parts(content):
    """An .ods book's parts around its content, as LibreOffice needs them."""
    return {"mimetype": "application/vnd.oasis.opendocument.spreadsheet",
            "META-INF/manifest.xml":
                '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:'
                'manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type='
                '"text/xml"/></manifest:manifest>',
            "content.xml": content}


def zip_of(path, parts, stored=False):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    return path


XLSX_PARTS = {
    "xl/workbook.xml": '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                       '<sheets><sheet name="Л" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels":
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}
ODS_HEAD = ('<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body>'
            '<office:spreadsheet><table:table table:name="Л">')
ODS_TAIL = '</table:table></office:spreadsheet></office:body></office:document-content>'


def ods_row(values):
    cells = "".join(f'<table:table-cell office:value-type="float" office:value="{v}"/>'
                    if isinstance(v, int) else
                    f'<table:table-cell office:value-type="string"><text:p>{v}</text:p></table:table-cell>'
                    for v in values)
    return f"<table:table-row>{cells}</table:table-row>"


class BadBooks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-bad-books-"))

    def refused(self, path, message):
        out = self.dir / ("out" + path.suffix)
        result = run(path, "-o", out)
        err = result.stderr.decode()
        self.assertEqual(result.returncode, 2, err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertTrue(err.startswith(f"quorvel-score: {path}: "), err)
        self.assertIn(message, err)
        self.assertFalse(out.exists())

    def test_each_bad_book_gets_one_line_and_status_2(self):
        openpyxl_path = self.dir / "good.xlsx"
        books.openpyxl_book(openpyxl_path, formulas=False)
        good = openpyxl_path.read_bytes()
        (self.dir / "half.xlsx").write_bytes(good[: len(good) // 2])
        corrupt = bytearray(good)
        corrupt[len(good) // 3: len(good) // 3 + 64] = bytes(64)
        (self.dir / "corrupt.xlsx").write_bytes(bytes(corrupt))
        compound = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(600)
        (self.dir / "locked.xlsx").write_bytes(compound + "EncryptedPackage".encode("utf-16-le"))
        (self.dir / "old.xls").write_bytes(compound)
        rels = XLSX_PARTS["xl/_rels/workbook.xml.rels"].replace(
            "</Relationships>", '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
            "</Relationships>")
        (self.dir / "empty.xlsx").write_bytes(b"PK\x05\x06" + bytes(18))
        cases = {
            zip_of(self.dir / "notes.zip", {"notes.txt": "не книга"}): "это ZIP-архив, но не книга",
            self.dir / "half.xlsx": "архив книги повреждён или обрезан",
            self.dir / "corrupt.xlsx": "повреждён",
            self.dir / "locked.xlsx": "файл защищён паролем",
            self.dir / "old.xls": "это книга старого формата .xls",
            zip_of(self.dir / "locked.ods", {
                "mimetype": "application/vnd.oasis.opendocument.spreadsheet",
                "META-INF/manifest.xml":
                    '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:'
                    'manifest:1.0"><manifest:file-entry manifest:full-path="content.xml">'
                    '<manifest:encryption-data/></manifest:file-entry></manifest:manifest>',
                "content.xml": os.urandom(200)}): "файл защищён паролем",
            zip_of(self.dir / "broken.xlsx", {**XLSX_PARTS, "xl/worksheets/sheet1.xml":
                                              "<worksheet><sheetData><row></sheetData>"}):
                "книга повреждена: в части xl/worksheets/sheet1.xml ошибка XML",
            zip_of(self.dir / "doctype.xlsx", {**XLSX_PARTS, "xl/worksheets/sheet1.xml":
                                               '<!DOCTYPE w [<!ENTITY a "aaaa">]><worksheet/>'}):
                "ошибка XML (объявление DOCTYPE)",
            zip_of(self.dir / "nosheet.xlsx", XLSX_PARTS):
                "книга повреждена: в ней нет части xl/worksheets/sheet1.xml",
            zip_of(self.dir / "bomb.xlsx", {**XLSX_PARTS, "xl/worksheets/sheet1.xml":
                                            "<worksheet>" + " " * (300 << 20) + "</worksheet>"}):
                "распаковывается во много раз больше своего размера",
            zip_of(self.dir / "strings.xlsx", {**XLSX_PARTS, "xl/_rels/workbook.xml.rels": rels,
                                               "xl/worksheets/sheet1.xml": "<worksheet/>",
                                               "xl/sharedStrings.xml": huge_strings()}):
                "общие строки книги занимают больше 64 МиБ",
            zip_of(self.dir / "emptystrings.xlsx", {**XLSX_PARTS, "xl/_rels/workbook.xml.rels": rels,
                                                    "xl/worksheets/sheet1.xml": "<worksheet/>",
                                                    "xl/sharedStrings.xml": short_strings()}):
                "общие строки книги занимают больше 64 МиБ",
            self.dir / "empty.xlsx": "это ZIP-архив, но не книга",
            zip_of(self.dir / "deep.xlsx", {**XLSX_PARTS, "xl/worksheets/sheet1.xml":
                                            "<worksheet>" + "<a>" * 5000 + "</a>" * 5000 +
                                            "</worksheet>"}):
                "книга повреждена: элементы XML вложены глубже 256 уровней",
            zip_of(self.dir / "index.xlsx", {**XLSX_PARTS, "xl/_rels/workbook.xml.rels": rels,
                                             "xl/sharedStrings.xml": "<sst><si><t>sex</t></si></sst>",
                                             "xl/worksheets/sheet1.xml":
                                                 '<worksheet><sheetData><row r="1"><c r="A1" t="s">'
                                                 "<v>\n1</v></c></row></sheetData></worksheet>"}):
                "ячейка A1 ссылается на общую строку « 1», а их в книге 1",
            zip_of(self.dir / "rows.xlsx", {**XLSX_PARTS, "xl/worksheets/sheet1.xml":
                                            "<worksheet><sheetData>" + "<row/>" * 1048576 +
                                            '<row><c t="inlineStr"><is><t>x</t></is></c></row>'
                                            "</sheetData></worksheet>"}):
                "больше 1048576 строк",
            zip_of(self.dir / "repeats.ods", {
                "mimetype": "application/vnd.oasis.opendocument.spreadsheet",
                "content.xml": ODS_HEAD + ods_row(["sex", "age", *books.FACTORS]) +
                ods_row(["M", 30, *books.FIVES]).replace(
                    "<table:table-row>", '<table:table-row table:number-rows-repeated="2000000">', 1) +
                ODS_TAIL}):
                "больше 1048576 строк",
        }
        for path, message in cases.items():
            with self.subTest(path.name):
                self.refused(path, message)

    def test_a_scored_sheet_past_the_file_size_limit_is_one_line_at_any_jobs(self):
        # The sheet as written, deflated into a temporary file, passes the
        # limit part way: the book is refused with the same line whether it
        # is edited and deflated beside the reading or not.
        rows = [ods_row(["M" if n % 2 else "F", 20 + n % 30, *books.FIVES, f"запись {n}"])
                for n in range(20_000)]
        path = zip_of(self.dir / "limited.ods", ods_parts(
            ODS_HEAD + ods_row(["sex", "age", *books.FACTORS, "note"]) + "".join(rows) + ODS_TAIL))
        limit = 128 << 10

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        said = set()
        for jobs in ("1", "3", "15"):
            with self.subTest(jobs=jobs):
                out = self.dir / f"limited-{jobs}.ods"
                result = run("--jobs", jobs, path, "-o", out, preexec_fn=limited)
                err = result.stderr.decode()
                self.assertEqual(result.returncode, 2, err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn("временный файл не записан", err)
                self.assertFalse(out.exists())
                said.add(err)
        self.assertEqual(len(said), 1, said)

    def test_a_book_that_shrinks_far_but_inflates_little_is_read(self):
        # Long notes of one letter shrink a thousandfold; 9 MB is no bomb.
        notes = [ods_row(["M", 30, *books.FIVES, "а" * (450 << 10)]) for _ in range(10)]
        path = zip_of(self.dir / "notes.ods", {
            "mimetype": "application/vnd.oasis.opendocument.spreadsheet",
            "content.xml": ODS_HEAD + ods_row(["sex", "age", *books.FACTORS, "note"]) +
            "".join(notes) + ODS_TAIL})
        result = run(path, "-o", self.dir / "notes-scored.ods")
        self.assertEqual(result.returncode, 0, result.stderr.decode())

    def test_a_million_repeated_empty_rows_are_not_expanded(self):
        header = ["sex", "age", *books.FACTORS]
        content = (ODS_HEAD + ods_row(header) +
                   '<table:table-row table:number-rows-repeated="1000000">'
                   '<table:table-cell table:number-columns-repeated="16384"/></table:table-row>' +
                   ods_row(["M", 30, *books.FIVES]) + ods_row(["F", 99, *books.FIVES]) +
                   '<table:table-row table:number-rows-repeated="47000">'
                   '<table:table-cell table:number-columns-repeated="16384"/></table:table-row>' +
                   ODS_TAIL)
        path = zip_of(self.dir / "sparse.ods", ods_parts(content))
        # Run from a process of its own, whose children are this run alone.
        measured = subprocess.run(
            [sys.executable, "-c", "import resource, subprocess, sys; "
             "status = subprocess.run(sys.argv[1:]).returncode; "
             "print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
             SCORER, path, "-o", self.dir / "sparse-scored.ods"], capture_output=True, text=True)
        status, peak = map(int, measured.stdout.split())
        self.assertEqual(status, 1, measured.stderr)
        if not os.environ.get("QUORVEL_SANITIZED"):
            self.assertLess(peak, 100 << 10)  # kilobytes
        found = books.cells(books.soffice_convert([self.dir / "sparse-scored.ods"], "xlsx",
                                                  self.dir / "sparse")[0],
                            rows=(1000002, 1000003))
        self.assertEqual(found[(1000002, 19)], 5)  # FM1 of the row after the empty ones
        self.assertIn('лист "Л", ячейка B1000003, столбец «age», значение «99»',
                      found[(1000003, 32)])


def short_strings():
    """Over two million shared strings of a few digits each: little text, and
    too many to hold."""
    digits = random.Random(7)
    return "<sst>" + "".join(f"<si><t>{digits.randrange(1000)}</t></si>"
                             for _ in range(2_200_000)) + "</sst>"


def huge_strings():
    """A shared-string table of 65 MiB of text that does not compress."""
    text = os.urandom(49 << 20).hex()[: 65 << 20]
    return ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>' +
            text + "</t></si></sst>")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
