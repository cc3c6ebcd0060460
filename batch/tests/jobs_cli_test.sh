#!/usr/bin/env bash
# The real quorvel-score on a large generated table, with quoted fields,
# refused rows and both sexes: the output is byte for byte the same for any
# number of jobs. Under ThreadSanitizer (make test-thread) this is the run
# that has many blocks in flight at once.
set -euo pipefail
scorer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
    srand(7)
    print "id;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4"
    for (row = 1; row <= 200000; ++row) {
        line = (row % 97 == 0 ? "\"код;" row "\"" : row) ";" (rand() < 0.5 ? "M" : "ж") ";" int(16 + rand() * 35)
        for (f = 0; f < 16; ++f) line = line ";" (rand() < 0.25 ? int(1 + rand() * 9) ",5" : int(1 + rand() * 10))
        if (row % 1013 == 0) line = line ";extra"
        print line
    }
}' >"$work/table.csv"

status=0
"$scorer" --jobs 1 "$work/table.csv" >"$work/one.csv" || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: --jobs 1 exited $status, not 1 (rows refused)"; exit 1; }
for jobs in 2 8 15; do
    status=0
    "$scorer" --jobs "$jobs" "$work/table.csv" >"$work/many.csv" || status=$?
    [ "$status" -eq 1 ] || { echo "FAIL: --jobs $jobs exited $status"; exit 1; }
    cmp "$work/one.csv" "$work/many.csv" || { echo "FAIL: --jobs $jobs differs"; exit 1; }
    echo "ok: --jobs $jobs, $(wc -l <"$work/many.csv") lines as with --jobs 1"
done

# The same rows as a book: its sheet part, inflated on a thread of its own
# and deflated a piece at a time on the jobs, is the same deflated stream
# (and so the same bytes) for any number of jobs.
python3 - "$work/table.csv" "$work/book.xlsx" <<'PYTHON'
import sys, zipfile
rows = [line.rstrip("\n").replace('"', "").split(";") for line in open(sys.argv[1], encoding="utf-8")][:30001]
def column(n):
    return chr(ord("A") + n) if n < 26 else "A" + chr(ord("A") + n - 26)
def cell(value, n, r):
    if value.replace(",", "").isdigit():
        return f'<c r="{column(n)}{r}"><v>{value.replace(",", ".")}</v></c>'
    return f'<c r="{column(n)}{r}" t="inlineStr"><is><t>{value}</t></is></c>'
sheet = "".join(f'<row r="{r}">' + "".join(cell(v, n, r) for n, v in enumerate(row)) + "</row>"
                for r, row in enumerate(rows, 1))
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as book:
    book.writestr("xl/workbook.xml", '<workbook><sheets><sheet name="Л" r:id="r1" xmlns:r="urn:r"/></sheets></workbook>')
    book.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="r1" Type="t/worksheet" '
                  'Target="worksheets/sheet1.xml"/></Relationships>')
    book.writestr("xl/worksheets/sheet1.xml", f"<worksheet><sheetData>{sheet}</sheetData></worksheet>")
PYTHON
# The sheet part as the archive stores it, and its CRC and size.
stored() {
    python3 - "$1" <<'PYTHON'
import sys, zipfile, hashlib
book = zipfile.ZipFile(sys.argv[1])
entry = book.getinfo("xl/worksheets/sheet1.xml")
with open(sys.argv[1], "rb") as f:
    f.seek(entry.header_offset)
    header = f.read(30)
    f.seek(entry.header_offset + 30 + int.from_bytes(header[26:28], "little") + int.from_bytes(header[28:30], "little"))
    data = f.read(entry.compress_size)
assert book.testzip() is None
print(hashlib.sha256(data).hexdigest(), entry.CRC, entry.file_size, entry.compress_type)
PYTHON
}
status=0
"$scorer" --jobs 1 "$work/book.xlsx" -o "$work/one.xlsx" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: the book at --jobs 1 exited $status, not 1 (rows refused)"; exit 1; }
one=$(stored "$work/one.xlsx")
for jobs in 2 4 8 15; do
    status=0
    "$scorer" --jobs "$jobs" "$work/book.xlsx" -o "$work/many.xlsx" 2>/dev/null || status=$?
    [ "$status" -eq 1 ] || { echo "FAIL: the book at --jobs $jobs exited $status"; exit 1; }
    [ "$(stored "$work/many.xlsx")" = "$one" ] || { echo "FAIL: the book at --jobs $jobs differs"; exit 1; }
    echo "ok: the book at --jobs $jobs, its sheet stored as with --jobs 1 ($one)"
done

# The same rows as an .ods, whose content holds a second table before the
# one scored: its sheet parsed in pieces on the jobs is the same content.
python3 - "$work/table.csv" "$work/book.ods" <<'PYTHON'
import sys, zipfile
rows = [line.rstrip("\n").replace('"', "").split(";") for line in open(sys.argv[1], encoding="utf-8")][:30001]
def cell(value):
    if value.replace(",", "").isdigit():
        v = value.replace(",", ".")
        return f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p></table:table-cell>'
    return f'<table:table-cell office:value-type="string"><text:p>{value}</text:p></table:table-cell>'
def table(name, rows):
    return (f'<table:table table:name="{name}">' + "".join(
        "<table:table-row>" + "".join(cell(v) for v in row) + "</table:table-row>\n" for row in rows)
        + "</table:table>")
office = "urn:oasis:names:tc:opendocument:xmlns:"
content = (f'<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="{office}office:1.0" '
           f'xmlns:table="{office}table:1.0" xmlns:text="{office}text:1.0"><office:body><office:spreadsheet>'
           + table("Скрытый", [["note"]] * 3000) + table("Л", rows)
           + "</office:spreadsheet></office:body></office:document-content>")
manifest = ('<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
            '<manifest:file-entry manifest:full-path="content.xml"/></manifest:manifest>')
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as book:
    book.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
    book.writestr("META-INF/manifest.xml", manifest)
    book.writestr("content.xml", content)
PYTHON
status=0
"$scorer" --jobs 1 --sheet Л "$work/book.ods" -o "$work/one.ods" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: the .ods at --jobs 1 exited $status, not 1 (rows refused)"; exit 1; }
one=$(unzip -p "$work/one.ods" content.xml | sha256sum)
for jobs in 8 15; do
    status=0
    "$scorer" --jobs "$jobs" --sheet Л "$work/book.ods" -o "$work/many.ods" 2>/dev/null || status=$?
    [ "$status" -eq 1 ] || { echo "FAIL: the .ods at --jobs $jobs exited $status"; exit 1; }
    [ "$(unzip -p "$work/many.ods" content.xml | sha256sum)" = "$one" ] ||
        { echo "FAIL: the .ods at --jobs $jobs differs"; exit 1; }
    echo "ok: the .ods at --jobs $jobs, its content as with --jobs 1"
done
