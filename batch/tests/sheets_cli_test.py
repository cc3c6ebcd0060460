"""quorvel-score --sheets through the real program: one result sheet a scored
row in one PDF, read back with poppler's tools; the table on standard output
as it is without sheets; the faults of the PDF's path and of --sheet-id;
memory that stays flat however many sheets, and limits that never crash it.
Run by CTest with the scorer's path and the regular and bold faces of the
sheet's type as the arguments."""

import io
import os
import pathlib
import re
import resource
import subprocess
import sys
import tempfile
import unittest
import zlib

from fontTools.ttLib import TTFont

SCORER = sys.argv.pop(1)
# The sheet's faces as the system has them, by the bold bit of their style.
FACES = {0: sys.argv.pop(1), 1: sys.argv.pop(1)}

HEADER = "code;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4"
ROWS = [
    ("A-001", "M", "30", "5"),
    ("<b>&", "Ж", "41", "6"),
    ("A-003", "M", "70", "5"),     # refused: the age
    ("A-004", "F", "20", "5,5"),
    ("A-005", "жен", "33", "11"),  # refused: a factor
    ("A-006", "M", "50", "1"),     # shows 0 on FM4
]


def table():
    lines = [HEADER]
    for code, sex, age, factor in ROWS:
        lines.append(";".join([code, sex, age] + [factor] * 16))
    return "\n".join(lines) + "\n"


def run(*arguments, stdin=None):
    done = subprocess.run([SCORER, *arguments], capture_output=True, input=stdin)
    if os.environ.get("QUORVEL_SANITIZED"):
        # What a sanitizer says of the libraries Qt loads is not the program's.
        done.stderr = b"".join(line for line in done.stderr.splitlines(keepends=True)
                               if line.startswith(b"quorvel-score:"))
    return done


def pdf_text(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-layout", str(path), "-"],
                          capture_output=True, text=True, check=True).stdout


def read_pgm(path):
    """A binary PGM's width, height and grey levels."""
    data = path.read_bytes()
    magic, size, depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, pixels


def word_boxes(path):
    """The first page's words with their boxes, in points: (text, x0, y0, x1, y1)."""
    html = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", str(path), "-"],
                          capture_output=True, text=True, check=True).stdout
    return [(text, float(x0), float(y0), float(x1), float(y1)) for x0, y0, x1, y1, text in
            re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                       html)]


def words_y(words, text, bottom=False):
    """Where the first word of that text stands, its top (or bottom)."""
    return next((y1 if bottom else y0) for word, x0, y0, x1, y1 in words if word == text)


def pages(path):
    info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True, check=True).stdout
    return {key.strip(): value.strip() for key, value in
            (line.split(":", 1) for line in info.splitlines() if ":" in line)}


class Sheets(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-sheets-"))
        self.table = self.work / "people.csv"
        self.table.write_text(table(), encoding="utf-8")
        self.plain = run(str(self.table))

    def test_one_sheet_a_scored_row_in_table_order(self):
        pdf = self.work / "sheets.pdf"
        done = run("--sheets", str(pdf), "--sheet-id", "code", str(self.table))
        self.assertEqual(done.returncode, 1)  # two rows refused
        self.assertEqual(done.stdout, self.plain.stdout, "the table is as without --sheets")
        sheets, count = done.stderr.decode().splitlines()
        self.assertEqual(sheets, f"quorvel-score: {pdf}: листов результатов: 4")
        self.assertTrue(count.startswith(f"quorvel-score: {self.table}: посчитано строк: 4, "
                                         "отклонено: 2;"), count)
        info = pages(pdf)
        self.assertIn("595 x 842", info["Page size"])  # A4
        scored = [row for row in ROWS if row[0] not in ("A-003", "A-005")]
        verdicts = [line.split(";")[-2] for line in self.plain.stdout.decode().splitlines()[1:]]
        verdicts = [v for v, row in zip(verdicts, ROWS) if row in scored]
        # A sheet begins on the page that names the sex, two pages a sheet.
        first_pages = [page for page in range(1, int(info["Pages"]) + 1)
                       if "Пол: " in pdf_text(pdf, page)]
        self.assertEqual(len(first_pages), 4)
        self.assertEqual(info["Pages"], "8")
        self.assertEqual(first_pages, [1, 3, 5, 7])
        for page, (code, sex, age, factor), verdict in zip(first_pages, scored, verdicts):
            text = pdf_text(pdf, page)
            self.assertIn(code, text, page)
            self.assertIn(verdict, text, page)
            self.assertIn(f"Возраст: {age}", text, page)
            self.assertIn("мужской" if sex == "M" else "женский", text, page)
            self.assertIn(factor, text, page)
        self.assertIn("Мужчины", pdf_text(pdf, first_pages[0]))
        self.assertIn("Женщины", pdf_text(pdf, first_pages[1]))
        self.assertIn("ниже 1", pdf_text(pdf, first_pages[3]))

    def test_the_file_is_the_same_at_every_jobs_its_sheets_in_table_order(self):
        rows = [HEADER] + [";".join([f"П-{i:03}" + " длинный шифр" * (i % 7), "MF"[i % 3 % 2], str(20 + i % 30),
                                     *[str(1 + (i + k) % 10) for k in range(16)]]) for i in range(120)]
        table = self.work / "many.csv"
        table.write_text("\n".join(rows) + "\n", encoding="utf-8")
        files = {}
        for jobs in ("1", "4", "15"):
            pdf = self.work / f"jobs{jobs}.pdf"
            done = run("--jobs", jobs, "--sheets", str(pdf), "--sheet-id", "code", "-o", os.devnull,
                       str(table))
            self.assertEqual(done.returncode, 0, done.stderr)
            files[jobs] = pdf.read_bytes()
        self.assertEqual(files["4"], files["1"])
        self.assertEqual(files["15"], files["1"])
        # Every object where the cross-reference table says it is.
        data = files["15"]
        table = int(data[data.rindex(b"startxref") + 9:].split()[0])
        lines = data[table:].split(b"\n")
        self.assertEqual(lines[0], b"xref")
        count = int(lines[1].split()[1])
        for number in range(1, count):
            offset = int(lines[2 + number][:10])
            self.assertTrue(data[offset:].startswith(b"%d 0 obj" % number), number)
        # A file poppler reads without a complaint, each sheet's code on its own first page.
        pdf = self.work / "jobs15.pdf"
        read = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True)
        self.assertEqual(read.stderr, "")
        first_pages = [page for page in read.stdout.split("\f") if "Пол: " in page]
        self.assertEqual(len(first_pages), 120)
        for i, page in enumerate(first_pages):
            self.assertIn(f"П-{i:03}", page, i)

    def test_every_font_is_embedded(self):
        pdf = self.work / "sheets.pdf"
        run("--sheets", str(pdf), str(self.table))
        fonts = subprocess.run(["pdffonts", str(pdf)], capture_output=True, text=True,
                               check=True).stdout.splitlines()[2:]
        self.assertTrue(fonts)
        for font in fonts:
            self.assertIn("PTSans", font)
            self.assertEqual(font.split()[-5], "yes", font)  # emb

    def test_each_face_is_embedded_once_cut_down_to_the_glyphs_shown(self):
        pdf = self.work / "sheets.pdf"
        run("--sheets", str(pdf), "--sheet-id", "code", str(self.table))
        data = pdf.read_bytes()
        # The embedded faces: the streams that give their length unpacked.
        faces = [TTFont(io.BytesIO(zlib.decompress(data[m.end():m.end() + int(m["length"])])))
                 for m in re.finditer(rb"<<[^>]*/Length (?P<length>\d+)[^>]*/Length1 \d+[^>]*>>\s*stream\r?\n",
                                      data)]
        self.assertEqual(len(faces), 2)  # the regular and the bold, once for four sheets
        shown = "Пол: мужской женский Возраст"
        for face in faces:
            whole = TTFont(FACES[face["head"].macStyle & 1])
            cmap = whole.getBestCmap()
            glyf, order = face["glyf"], face.getGlyphOrder()
            self.assertEqual(len(order), len(whole.getGlyphOrder()))  # every glyph keeps its number

            def outline(c):
                return glyf[order[whole.getGlyphID(cmap[ord(c)])]]

            for c in set(shown) - {" "}:
                self.assertNotEqual(outline(c).numberOfContours, 0, c)  # -1: made of others
            for c in "ЩЪZ":  # never on a sheet: left out
                self.assertEqual(outline(c).numberOfContours, 0, c)
            kept = [name for name in order if glyf[name].numberOfContours != 0]
            self.assertLess(len(kept), len(order) / 3)
            # A glyph made of others keeps them.
            for name in kept:
                if glyf[name].isComposite():
                    for part in glyf[name].components:
                        self.assertNotEqual(glyf[part.glyphName].numberOfContours, 0, name)

    def test_a_code_in_letters_the_sheets_face_lacks_is_shown_in_a_face_that_has_them(self):
        armenian = subprocess.run(["fc-list", ":charset=531", "file"], capture_output=True,
                                  text=True).stdout.split()
        if not [face for face in armenian if face.endswith((".ttf:", ".ttf"))]:
            self.skipTest("no TrueType face with Armenian letters")
        table = self.work / "armenian.csv"
        table.write_text(HEADER + "\nԱրամ-7;M;30;" + ";".join(["5"] * 16) + "\n", encoding="utf-8")
        pdf = self.work / "armenian.pdf"
        self.assertEqual(run("--sheets", str(pdf), "--sheet-id", "code", str(table)).returncode, 0)
        self.assertIn("Արամ-7", pdf_text(pdf, 1))
        fonts = subprocess.run(["pdffonts", str(pdf)], capture_output=True, text=True,
                               check=True).stdout.splitlines()[2:]
        others = [font for font in fonts if "PTSans" not in font]
        self.assertTrue(others, fonts)
        for font in others:
            self.assertEqual(font.split()[-5], "yes", font)  # embedded

    def test_every_sheet_says_how_its_axes_read(self):
        # Both sexes, codes of one to several lines.
        rows = [HEADER] + [";".join([f"{'Код-' * (i % 40)}{i}", "MF"[i % 2], "30", *["5"] * 16])
                           for i in range(1000)]
        table = self.work / "many.csv"
        table.write_text("\n".join(rows) + "\n", encoding="utf-8")
        pdf = self.work / "many.pdf"
        self.assertEqual(run("--sheets", str(pdf), "--sheet-id", "code", str(table)).returncode, 0)
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True,
                              check=True).stdout
        self.assertEqual(text.count("Как читать шкалы"), 1000)
        self.assertEqual(text.count("высокий полюс - справа"), 1000)

    def test_the_pole_ranges_and_the_grid_survive_a_black_and_white_copy(self):
        # A copier's view: 300 dpi, every pixel black or white at 50%.
        pdf = self.work / "sheets.pdf"
        run("--sheets", str(pdf), str(self.table))
        subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", "300", "-gray", str(pdf),
                        str(self.work / "page")], check=True)
        width, height, pixels = read_pgm(next(self.work.glob("page*.pgm")))
        black = [[pixels[y * width + x] < 128 for x in range(width)] for y in range(height)]
        # Where the profile stands, from its sten labels and its rows' letters.
        words = word_boxes(pdf)
        stens = {text: (x0 + x1) / 2 for text, x0, y0, x1, y1 in words if y0 < words_y(words, "A")
                 and text in ("1", "3", "4", "7", "8", "10")}
        top = words_y(words, "A") - 1
        bottom = words_y(words, "Q4", bottom=True) + 1
        dots = 300 / 72

        def share(left, right):
            cells = [black[y][x] for y in range(int(top * dots), int(bottom * dots))
                     for x in range(int(left * dots) + 3, int(right * dots) - 3)]
            return sum(cells) / len(cells)

        # The ranges hold no mark here (every factor is 5): what is black in
        # them is their hatching and the grid.
        self.assertGreater(share(stens["1"], stens["3"]), 0.1)
        self.assertGreater(share(stens["8"], stens["10"]), 0.1)
        # Every sten's line runs the whole height of the profile.
        for sten in ("4", "7"):
            column = [any(black[y][x] for x in range(int(stens[sten] * dots) - 2, int(stens[sten] * dots) + 3))
                      for y in range(int(top * dots), int(bottom * dots))]
            self.assertGreater(sum(column) / len(column), 0.95, sten)

    def test_an_unwritable_path_is_one_line_and_the_table_still_complete(self):
        for path in (self.work / "missing" / "sheets.pdf", self.work):
            with self.subTest(path=path):
                done = run("--sheets", str(path), str(self.table))
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, self.plain.stdout)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(f"quorvel-score: {path}: "), lines)

    def test_a_missing_id_column_is_refused_before_any_row(self):
        pdf = self.work / "sheets.pdf"
        done = run("--sheets", str(pdf), "--sheet-id", "шифр", str(self.table))
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        lines = done.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn('"шифр"', lines[0])
        self.assertIn(HEADER.replace(";", ", "), lines[0])
        self.assertFalse(pdf.exists())

    def test_with_no_sheet_to_write_a_file_of_that_name_stays_as_it_was(self):
        pdf = self.work / "old.pdf"
        pdf.write_bytes(b"an earlier file")
        refused = HEADER + "\n" + ";".join(["x", "M", "70"] + ["5"] * 16) + "\n"
        done = run("--sheets", str(pdf), stdin=refused.encode())
        self.assertEqual(done.returncode, 1)
        self.assertIn("листов результатов: 0, файл не записан", done.stderr.decode())
        self.assertEqual(pdf.read_bytes(), b"an earlier file")

    def test_sheet_id_alone_is_a_usage_error(self):
        done = run("--sheet-id", "code", str(self.table))
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        self.assertIn("--sheets", done.stderr.decode())


class Retests(unittest.TestCase):
    """--sheet-date: a code's earlier rows on its later sheets, by their days."""

    ROWS = [  # code, sex, date, age, factor
        ("K-1", "F", "2026-03-01", "33", "7"),
        ("K-2", "M", "10.10.2026", "40", "5"),
        ("K-1", "F", "15.01.2024", "31", "4"),
        ("MIX", "M", "01.01.2025", "30", "5"),
        ("K-1", "F", "01.06.2025", "32", "6"),
        ("MIX", "F", "01.01.2026", "31", "5"),
        ("BAD", "M", "вчера", "30", "5"),
        ("BAD", "M", "02.02.2026", "30", "6"),
    ]

    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-retests-"))
        self.table = self.work / "journal.csv"
        self.table.write_text("code;date;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\n" + "".join(
            ";".join([code, date, sex, age, str(i % 10 + 1)] + [factor] * 15) + "\n"
            for i, (code, sex, date, age, factor) in enumerate(self.ROWS)), encoding="utf-8")
        lines = run(str(self.table)).stdout.decode().splitlines()
        header = lines[0].split(";")
        self.shown = [dict(zip(header, line.split(";"))) for line in lines[1:]]

    def sheet_pages(self, pdf):
        """Each sheet's text, its pages joined, in table order."""
        count = int(pages(pdf)["Pages"])
        texts = [pdf_text(pdf, page) for page in range(1, count + 1)]
        sheets = []
        for text in texts:
            if "Пол: " in text:
                sheets.append(text)
            else:
                sheets[-1] += text
        return sheets

    def test_a_codes_earlier_days_stand_on_its_later_sheets(self):
        pdf = self.work / "retests.pdf"
        done = run("--sheets", str(pdf), "--sheet-id", "code", "--sheet-date", "date",
                   str(self.table))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, run(str(self.table)).stdout)
        warnings = done.stderr.decode().splitlines()[:-1]
        self.assertEqual(warnings, [
            f'quorvel-score: {self.table}: шифр "BAD": дата обследования "вчера" не читается '
            "(нужна дд.мм.гггг или гггг-мм-дд); прежние обследования на его листах не показаны",
            f'quorvel-score: {self.table}: шифр "MIX": строки обоих полов; прежние обследования '
            "на его листах не показаны"])
        sheets = self.sheet_pages(pdf)
        self.assertEqual(len(sheets), len(self.ROWS))
        history = "Обследования этого человека"
        # K-1 by its days: 2024 (row 2) alone, 2025 (row 4) after it, 2026 (row 0) after both.
        for row, earlier in ((2, []), (4, [2]), (0, [2, 4])):
            text = sheets[row]
            self.assertIn(f"Дата обследования: {self.day(row)}", " ".join(text.split()))
            if not earlier:
                self.assertNotIn(history, text)
                continue
            self.assertIn(history, text)
            examinations = earlier + [row]
            dates = [self.day(i) for i in examinations]
            self.assertRegex(" ".join(text.split()), r" (изм\. )?".join(map(re.escape, dates)))
            for scale in ("FW1", "FW2", "FW3", "FW4", "FW5", "FW6"):
                scores = [int(self.shown[i][scale]) for i in examinations]
                cells = [str(scores[0])]
                for before, now in zip(scores, scores[1:]):
                    cells += [str(now), f"{now - before:+d}" if now != before else "0"]
                self.assertRegex(text, r"\s" + r"\s+".join(map(re.escape, cells)) + r"\s*\n",
                                 scale)
        for row in (1, 3, 5, 6, 7):  # alone, mixed sexes, an unreadable day
            self.assertNotIn(history, sheets[row], row)

    def day(self, row):
        date = self.ROWS[row][2]
        return date if "." in date else ".".join(reversed(date.split("-")))

    def test_the_date_column_wants_a_code_and_must_be_there(self):
        done = run("--sheets", str(self.work / "s.pdf"), "--sheet-date", "date", str(self.table))
        self.assertEqual(done.returncode, 2)
        self.assertIn("--sheet-id", done.stderr.decode())
        done = run("--sheets", str(self.work / "s.pdf"), "--sheet-id", "code", "--sheet-date",
                   "когда", str(self.table))
        self.assertEqual(done.returncode, 2)
        self.assertIn('нет столбца "когда" для --sheet-date', done.stderr.decode())
        self.assertFalse((self.work / "s.pdf").exists())


def many_rows(count):
    return HEADER + "\n" + "".join(f"{i};{'MF'[i % 2]};{20 + i % 30};" + ";".join(
        [str(1 + i % 10)] + ["5"] * 15) + "\n" for i in range(count))


def in_child(command, address_space=None):
    """A run in a process of its own: its status, its output, its standard
    error and the peak memory of the runs it made, in kilobytes."""
    limit = f"lambda: resource.setrlimit(resource.RLIMIT_AS, ({address_space}, {address_space}))" \
        if address_space else "None"
    done = subprocess.run(
        [sys.executable, "-c", "import resource, subprocess, sys; "
         f"done = subprocess.run(sys.argv[1:], preexec_fn={limit}, capture_output=True); "
         "sys.stdout.buffer.write(done.stdout); sys.stderr.buffer.write(done.stderr); "
         "sys.exit(f'{done.returncode} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}')",
         *map(str, command)], capture_output=True)
    status, peak = done.stderr.decode().splitlines()[-1].split()
    return int(status), done.stdout, done.stderr.decode().splitlines()[:-1], int(peak)


@unittest.skipIf(os.environ.get("QUORVEL_SANITIZED"),
                 "a sanitizer's own memory and address space are not the program's")
class SheetsUnderLimits(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-sheets-"))
        self.table = self.work / "people.csv"

    def test_memory_stays_flat_however_many_sheets(self):
        # A block of rows holds what its sheets show, not the sheets: 47 KB
        # of SVG a sheet would be 70 MB here. Each job painting sheets holds
        # its own faces and texts, whatever the number of sheets.
        peaks = {}
        for jobs in ("1", "15"):
            for rows in (300, 1500):
                self.table.write_text(many_rows(rows))
                status, _, err, peaks[jobs, rows] = in_child(
                    [SCORER, "--jobs", jobs, self.table, "--sheets", self.work / "s.pdf", "-o",
                     os.devnull])
                self.assertEqual(status, 0, err)
        self.assertLess(peaks["1", 1500], 50_000)
        for jobs in ("1", "15"):
            self.assertLess(peaks[jobs, 1500] - peaks[jobs, 300], 5_000, (jobs, peaks))

    def test_a_file_past_the_size_limit_is_one_line_and_the_table_whole_at_any_jobs(self):
        self.table.write_text(many_rows(200))
        plain = run(str(self.table)).stdout
        pdf = self.work / "s.pdf"
        for jobs in ("1", "15"):
            with self.subTest(jobs=jobs):
                done = subprocess.run(
                    [SCORER, "--jobs", jobs, str(self.table), "--sheets", str(pdf)],
                    capture_output=True,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000)))
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, plain)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(f"quorvel-score: {pdf}: ошибка записи ("), lines)
                self.assertFalse(pdf.exists())

    def test_an_address_space_limit_never_crashes_and_jobs_do_not_matter(self):
        self.table.write_text(many_rows(300))
        for megabytes in (60, 100, 200, 300, 400):
            outcomes = {}
            for jobs in ("1", "15"):
                with self.subTest(megabytes=megabytes, jobs=jobs):
                    status, out, err, _ = in_child(
                        [SCORER, "--jobs", jobs, self.table, "--sheets", self.work / f"s{jobs}.pdf"],
                        megabytes << 20)
                    self.assertIn(status, (0, 2), err)  # never a signal
                    self.assertTrue(all(line.startswith("quorvel-score: ") for line in err), err)
                    outcomes[jobs] = (status, out)
            self.assertEqual(outcomes["1"], outcomes["15"], megabytes)
            if megabytes >= 300:
                self.assertEqual(outcomes["1"][0], 0, megabytes)


if __name__ == "__main__":
    unittest.main()
