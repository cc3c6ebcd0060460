"""Workbooks for the tests, as people's programs write them: openpyxl,
libxlsxwriter and LibreOffice (headless soffice), all carrying the same
table of cases; and their cells read back as values, with openpyxl (an .ods
through LibreOffice's own .xlsx of it)."""

import csv
import datetime
import decimal
import io
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import zipfile

import openpyxl

FACTORS = ["A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"]
HEADER = ["№", "код", "Пол", "Возраст", *FACTORS]
FIVES = [5] * 16


class Formula:
    """A formula and the value it gives."""

    def __init__(self, text, value):
        self.text, self.value = text, value


# The table of cases, a sheet's rows: a title (merged over three cells), an
# empty row, the header, then rows of numbers, of texts as a CSV field has
# them, and of values that are no numbers.
ROWS = [
    ["Группа 1: обследование"],
    [],
    HEADER,
    [1, "007", "M", 30, *FIVES],
    [2, "008", "ж", "41", "5,5", " 6 ", 7, 4, 6, 5, 6, 4, 5, 6, 5, 4, 3, 8, 2, 9],
    [3, "009", "F", 25, 5.5, 6.5, 1, 10, 2.5, 9.5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5],
    [4, "010", "X", 30, *FIVES],
    [5, "011", "мужчина", 15, *FIVES],
    [6, "012", "M", 30, True, *FIVES[1:]],
    [7, "013", "F", 30, 5, datetime.date(2024, 1, 5), *FIVES[2:]],
    [8, "014", "M", 30, 5, 5, Formula("=1/0", "#DIV/0!"), *FIVES[3:]],
    [9, "015", "Жен", 30.0, Formula("=2+3", 5), *FIVES[1:]],
    [10, "016", "M", 30, 11, *FIVES[1:]],
    [],
    [11, "017", "женщина", 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6],
]
SHEET = "Группа"
WRITERS = pathlib.Path(__file__).parent / "book_writers"


def openpyxl_book(path, formulas):
    """The table by openpyxl; its formulas, which it cannot compute, only
    with formulas set (for LibreOffice to compute), else their values."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = SHEET
    for row in ROWS:
        sheet.append([(cell.text if formulas else cell.value) if isinstance(cell, Formula)
                      else cell for cell in row])
    for row in sheet.iter_rows():
        for cell in row:
            if isinstance(cell.value, datetime.date):
                cell.number_format = "DD.MM.YYYY"
    sheet.merge_cells("A1:C1")
    book.create_sheet("Заметки").append(["не для подсчёта"])
    book.save(path)


def xlsxwriter_book(tool, path):
    lines = []
    for row in ROWS:
        cells = []
        for cell in row:
            if isinstance(cell, Formula):
                cells.append(f"f:{cell.text}|{cell.value}" if isinstance(cell.value, int) else
                             f"s:{cell.value}")
            elif isinstance(cell, bool):
                cells.append(f"b:{int(cell)}")
            elif isinstance(cell, (int, float)):
                cells.append(f"n:{cell}")
            elif isinstance(cell, datetime.date):
                cells.append(f"d:{(cell - datetime.date(1899, 12, 30)).days}")
            else:
                cells.append(f"s:{cell}")
        lines.append("\t".join(cells))
    subprocess.run([tool, str(path), SHEET], input="\n".join(lines) + "\n", text=True,
                   check=True)


def rows_json():
    """The table of cases for the writers of other languages."""
    def cell(value):
        if isinstance(value, Formula):
            return {"formula": value.text, "value": value.value}
        if isinstance(value, datetime.date):
            return {"date": value.isoformat()}
        return value
    return json.dumps([[cell(value) for value in row] for row in ROWS], ensure_ascii=False)


def other_writers_books(directory, work):
    """The table of cases as Gnumeric, SheetJS, exceljs and pandas write it,
    by name ("gnumeric.ods"): Gnumeric's own books of openpyxl's, the npm
    writers installed from their lockfile into work."""
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    work = pathlib.Path(work)
    work.mkdir(parents=True, exist_ok=True)
    for name in ("package.json", "package-lock.json", "write_books.mjs"):
        shutil.copy(WRITERS / name, work / name)
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--silent"], cwd=work, check=True,
                   capture_output=True, timeout=300)
    (work / "rows.json").write_text(rows_json(), encoding="utf-8")
    subprocess.run(["node", "write_books.mjs", "rows.json", str(directory)], cwd=work, check=True,
                   capture_output=True, timeout=120)
    made = {name: directory / name for name in ("sheetjs.xlsx", "sheetjs.ods", "exceljs.xlsx")}

    source = directory / "for-gnumeric.xlsx"
    openpyxl_book(source, formulas=False)
    for kind, exporter in (("xlsx", "Gnumeric_Excel:xlsx2"), ("ods", "Gnumeric_OpenCalc:odf")):
        made["gnumeric." + kind] = directory / ("gnumeric." + kind)
        subprocess.run(["ssconvert", "--export-type", exporter, str(source),
                        str(made["gnumeric." + kind])], check=True, capture_output=True,
                       timeout=120)

    import pandas  # only these books need it
    frame = pandas.DataFrame([[cell.value if isinstance(cell, Formula) else cell for cell in row]
                              for row in ROWS])
    for kind, engine in (("xlsx", "openpyxl"), ("ods", "odf")):
        made["pandas." + kind] = directory / ("pandas." + kind)
        with pandas.ExcelWriter(made["pandas." + kind], engine=engine) as writer:
            frame.to_excel(writer, sheet_name=SHEET, header=False, index=False)
    return made


def soffice_convert(files, kind, directory):
    """LibreOffice's own copies of the files, of that kind ("xlsx", "ods"),
    into directory; one run for all of them. Files of one stem but not one
    kind ("a.ods", "a.xlsx") are each given a copy of their own."""
    profile = tempfile.mkdtemp(prefix="quorvel-soffice-")
    named = []
    try:
        for f in map(pathlib.Path, files):
            unique = pathlib.Path(profile) / "in" / f"{f.stem}-{f.suffix[1:]}{f.suffix}"
            unique.parent.mkdir(exist_ok=True)
            unique.symlink_to(f.resolve())
            named.append(unique)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                        "--convert-to", kind, "--outdir", str(directory), *map(str, named)],
                       check=True, capture_output=True, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return [pathlib.Path(directory) / (f.stem + "." + kind) for f in named]


def cells(path, sheet=None, rows=None):
    """A book's cells as values, by (row, column) from 1, with openpyxl:
    numbers as int or float, texts as str, booleans, dates, error codes.
    Only rows (first, last), when given, read as a stream."""
    book = openpyxl.load_workbook(path, data_only=True, read_only=rows is not None)
    worksheet = book[sheet] if sheet else book.worksheets[0]
    first, last = rows or (None, None)
    found = {}
    for row in worksheet.iter_rows(min_row=first, max_row=last):
        for cell in row:
            if cell.value is not None:
                found[(cell.row, cell.column)] = cell.value
    return found


def changed_parts(book, scored):
    """The entries of a scored book whose bytes differ from the book's; the
    two must hold the same entries in the same order."""
    with zipfile.ZipFile(book) as a, zipfile.ZipFile(scored) as b:
        assert a.namelist() == b.namelist(), (a.namelist(), b.namelist())
        return [name for name in a.namelist() if a.read(name) != b.read(name)]


def sheets_with(path, text):
    """The names of a book's sheets in which some cell holds text."""
    if str(path).endswith(".ods"):
        with zipfile.ZipFile(path) as book:
            content = book.read("content.xml").decode()
        tables = re.findall(r'<table:table table:name="([^"]*)".*?</table:table>', content, re.S)
        bodies = re.split(r'<table:table table:name="[^"]*"', content)[1:]
        return [name for name, body in zip(tables, bodies) if f">{text}<" in body]
    book = openpyxl.load_workbook(path)
    return [sheet.title for sheet in book.worksheets
            if any(cell.value == text for row in sheet.iter_rows() for cell in row)]


def field_text(value):
    """What a cell holds as a CSV field would hold it for the scorer."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, (int, float)):
        return format(decimal.Decimal(repr(value)), "f")
    if isinstance(value, datetime.datetime):
        return value.date().isoformat()
    if isinstance(value, datetime.date):
        return value.isoformat()
    return str(value)


def as_csv(found):
    """The sheet as a ';' table of the same rows, each as wide as the widest."""
    rows = max(r for r, _ in found)
    columns = max(c for _, c in found)
    out = io.StringIO()
    writer = csv.writer(out, delimiter=";", lineterminator="\n")
    for r in range(1, rows + 1):
        writer.writerow([field_text(found.get((r, c))) for c in range(1, columns + 1)])
    return out.getvalue()
