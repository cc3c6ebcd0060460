"""quorvel-score --report through the real program: the group report's
figures against Python's statistics module over the rows quorvel-score
scored, its charts judged by their SVG (each histogram bar's height against
the counts, each mean mark at its value), its PDF read back with pdftotext,
the same bytes for every --jobs, and the report's bad input.
Run by CTest with the scorer's path as the argument."""

import math
import os
import pathlib
import random
import re
import statistics
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from fractions import Fraction

SCORER = sys.argv.pop(1)
FACTORS = "A B C E F G H I L M N O Q1 Q2 Q3 Q4".split()
HEADER = ";".join(["Пол", "Возраст", *FACTORS, "Отдел"])
SVG = "{http://www.w3.org/2000/svg}"


def generated_table(rows, groups, seed=7):
    """Both sexes, whole and half stens, a few refused rows of each kind."""
    chance = random.Random(seed)
    lines = [HEADER]
    for row in range(rows):
        # Drifting down the table, so that the sums of its blocks differ.
        low = 1 + 5 * row // rows
        factors = [str(chance.randint(low, low + 4)) if chance.random() < 0.7
                   else f"{chance.randint(low, low + 3)},5" for _ in FACTORS]
        # A quoted group takes the reader's general path, a plain row its shortcut.
        group = chance.choice(groups)
        lines.append(";".join([chance.choice(["м", "ж", "муж", "F"]), str(chance.randint(16, 50)),
                               *factors, f'"{group}"' if chance.random() < 0.2 else group]))
    refused = [["м", "70", *["5"] * 16], ["ж", "30", "11", *["5"] * 15], ["x", "30", *["5"] * 16],
               ["м", "30", "", *["5"] * 15], ["ж", "30", *["5"] * 16, "лишнее", "поле"]]
    for row in refused:
        lines.insert(chance.randint(1, len(lines)), ";".join(row + [groups[0]]))
    return "\n".join(lines) + "\n"


def run(*arguments):
    done = subprocess.run([SCORER, *arguments], capture_output=True)
    if os.environ.get("QUORVEL_SANITIZED"):
        done.stderr = b"".join(line for line in done.stderr.splitlines(keepends=True)
                               if line.startswith(b"quorvel-score:"))
    return done


def decimal(value, places=2):
    """As the report writes a figure: a half rounded away from zero (value
    exact, as a Fraction, where it can be)."""
    scaled = Fraction(value) * 10 ** places
    whole = math.floor(abs(scaled) + Fraction(1, 2))
    text = str(whole).rjust(places + 1, "0")
    return ("-" if scaled < 0 and whole else "") + (text[:-places] + "," + text[-places:] if places else text)


def given(value):
    return decimal(value, 0) if value == int(value) else decimal(value, 1)


def profile_x(value):
    return 80 + (min(max(value, 1), 10) - 1) * 56 / 9


class GroupReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-report-"))
        cls.groups = ["Бухгалтерия", "<b>&ИТ</b>", "Склад"]
        cls.table = cls.work / "group.csv"
        # Several blocks of rows: their sums are joined in table order.
        cls.table.write_text(generated_table(20000, cls.groups), encoding="utf-8")
        cls.svg = cls.work / "report.svg"
        done = run(str(cls.table), "--report", str(cls.svg), "--group-by", "Отдел", "--jobs", "1",
                   "-o", str(cls.work / "scored.csv"))
        assert done.returncode == 1, done.stderr  # the refused rows
        cls.document = ElementTree.parse(cls.svg).getroot()
        # The scored rows as quorvel-score wrote them: the figures' source.
        lines = (cls.work / "scored.csv").read_text(encoding="utf-8").splitlines()
        columns = lines[0].split(";")
        cls.rows = [dict(zip(columns, (field.strip('"') for field in line.split(";"))))
                    for line in lines[1:]]
        cls.scored = [row for row in cls.rows if not row["error"]]

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", str(cls.work)])

    def element(self, id):
        found = self.document.find(f".//*[@id='{id}']")
        self.assertIsNotNone(found, id)
        return found

    def text(self, id):
        return self.element(id).text

    def assert_section(self, key, rows, sex):
        """A sex's section of a group (key "all-M", "g2-F") against its rows."""
        number = lambda text: Fraction(text.replace(",", "."))
        people = [row for row in rows if (row["FM1"] != "") == (sex == "M")]
        self.assertIn(f"n = {len(people)}", self.text(f"{key}-heading"))
        ages = [number(row["Возраст"]) for row in people]
        self.assertEqual(self.text(f"{key}-age"),
                         f"Возраст: среднее {decimal(statistics.mean(ages))}, SD "
                         f"{decimal(statistics.stdev(map(float, ages)))}, от {given(min(ages))} до "
                         f"{given(max(ages))}")
        for factor in FACTORS:
            mean = statistics.mean(number(row[factor]) for row in people)
            self.assertAlmostEqual(float(self.element(f"{key}-mean-{factor}").get("cx")),
                                   float(profile_x(mean)), delta=0.006, msg=f"{key} {factor}")
        for scale in [f"F{'M' if sex == 'M' else 'W'}{i}" for i in range(1, 7)]:
            shown = [int(row[scale]) for row in people]
            self.assertEqual(self.text(f"{key}-{scale}-n"), str(len(shown)))
            self.assertEqual(self.text(f"{key}-{scale}-mean"), decimal(statistics.mean(shown)))
            self.assertEqual(self.text(f"{key}-{scale}-sd"), decimal(statistics.stdev(map(float, shown))))
            self.assertEqual(self.text(f"{key}-{scale}-median"), given(statistics.median(shown)))
            self.assertEqual(self.text(f"{key}-{scale}-range"), f"{min(shown)}-{max(shown)}")
            counts = [sum(1 for s in shown if min(max(s, 0), 10) == score) for score in range(11)]
            heights = [float(self.element(f"{key}-{scale}-bar-{score}").get("height"))
                       for score in range(11)]
            for score in range(11):
                self.assertAlmostEqual(heights[score], 6.5 * counts[score] / max(counts), delta=0.006,
                                       msg=f"{key} {scale} {score}")
        male = sum(1 for row in people if row["Psex"] == "Мужской профиль")
        verdicts = self.text(f"{key}-verdicts")
        self.assertIn(f"Мужской профиль {male} ({decimal(100 * male / len(people), 1)}%)", verdicts)
        self.assertIn(f"Женский профиль {len(people) - male} ", verdicts)

    def test_the_figures_are_those_of_the_rows(self):
        for sex in ("M", "F"):
            with self.subTest(sex=sex):
                self.assert_section(f"all-{sex}", self.scored, sex)
                # The groups in the order of their first scored rows.
                order = list(dict.fromkeys(row["Отдел"] for row in self.scored))
                self.assertEqual(sorted(order), sorted(self.groups))
                for g, name in enumerate(order, 1):
                    self.assert_section(f"g{g}-{sex}", [r for r in self.scored if r["Отдел"] == name], sex)
                    self.assertEqual(self.text(f"groups-{sex}-key-{g}").split(" (")[0], name)

    def test_the_heading_counts_the_rows_and_the_refusals_by_kind(self):
        self.assertEqual(self.text("rows"), f"Строк посчитано: {len(self.scored)}, отклонено: 5")
        kinds = sorted(self.text(f"refused-{i}") for i in range(1, 6))
        self.assertEqual(kinds, sorted([
            "Недопустимый возраст (16-50 лет): 1", "Ошибочное значение факторов (1-10): 1",
            "Неизвестное значение пола: 1", "Пустой ввод: 1",
            "Число полей в строке не совпадает с заголовком: 1"]))
        # Markup in a group's name is text, escaped in the file.
        order = list(dict.fromkeys(row["Отдел"] for row in self.scored))
        self.assertEqual(self.text(f"group-{order.index('<b>&ИТ</b>') + 1}"), "Группа «<b>&ИТ</b>»")
        self.assertIn("&lt;b&gt;&amp;ИТ", self.svg.read_text(encoding="utf-8"))

    def test_every_job_count_gives_the_same_report_and_the_pdf_reads_back(self):
        for jobs in ("3", "8"):
            other = self.work / f"report-{jobs}.svg"
            run(str(self.table), "--report", str(other), "--group-by", "Отдел", "--jobs", jobs,
                "-o", str(self.work / "again.csv"))
            self.assertEqual(other.read_bytes(), self.svg.read_bytes(), jobs)
        pdf = self.work / "report.pdf"
        done = run(str(self.table), "--report", str(pdf), "-o", str(self.work / "again.csv"))
        self.assertEqual(done.returncode, 1, done.stderr)
        text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True,
                              check=True).stdout
        # The face joins f and i (or l) into one glyph, which reads back as a
        # ligature: a temporary folder's name may hold them.
        text = text.replace("\ufb01", "fi").replace("\ufb02", "fl")
        for expected in ("Сводка по таблице", f"Таблица: {self.table}", "Мужчины, n =", "Женщины, n =",
                         self.text("all-M-FM1-mean"), "Все числа сводки вычислены программой"):
            self.assertIn(expected, text)
        self.assertNotIn("Группа", text)  # no groups without --group-by


class BadInput(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-report-bad-"))
        self.report = self.work / "report.svg"
        self.report.write_text("the old report")

    def tearDown(self):
        subprocess.run(["rm", "-rf", str(self.work)])

    def test_refusals_leave_the_old_report_and_say_one_line(self):
        many = [f"группа-{i}" for i in range(15)]
        cases = [
            ("more groups than a report shows", generated_table(200, many), ["--group-by", "Отдел"],
             True, "в столбце «Отдел» групп 15 («"),
            ("a group column the table lacks", generated_table(10, ["a"]), ["--group-by", "Цех"],
             False, "нет столбца \"Цех\" для --group-by; столбцы таблицы: Пол, Возраст"),
        ]
        for name, table, options, scored, message in cases:
            with self.subTest(name):
                (self.work / "out.csv").unlink(missing_ok=True)
                path = self.work / "t.csv"
                path.write_text(table, encoding="utf-8")
                done = run(str(path), "--report", str(self.report), *options,
                           "-o", str(self.work / "out.csv"))
                self.assertEqual(done.returncode, 2, done.stderr)
                lines = done.stderr.decode().splitlines()
                self.assertTrue(any(message in line for line in lines), lines)
                self.assertEqual(self.report.read_text(), "the old report")
                # The table is scored all the same, unless refused before any row.
                self.assertEqual((self.work / "out.csv").exists(), scored)

    def test_a_table_without_a_scored_row_says_so_on_its_page(self):
        path = self.work / "t.csv"
        path.write_text(HEADER + "\nм;70;" + ";".join(["5"] * 16) + ";x\n", encoding="utf-8")
        done = run(str(path), "--report", str(self.report), "-o", str(self.work / "out.csv"))
        self.assertEqual(done.returncode, 1, done.stderr)
        svg = self.report.read_text(encoding="utf-8")
        self.assertIn("В таблице нет ни одной посчитанной строки", svg)
        self.assertNotIn("polyline", svg)
        self.assertNotIn("-bar-", svg)

    def test_the_report_file_is_checked_before_the_run(self):
        path = self.work / "t.svg"  # a table, whatever its name
        path.write_text(generated_table(5, ["a"]), encoding="utf-8")
        for options, message in [
            (["--report", str(self.work / "r.png")], "сводка пишется в файл .pdf или .svg"),
            (["--group-by", "Отдел"], "--group-by действует только вместе с --report"),
            (["--report", str(path)], "--report называет сам входной файл"),
            (["--report", str(self.report), "--sheets", str(self.report)],
             "--sheets и --report называют один файл"),
        ]:
            with self.subTest(options=options):
                done = run(str(path), *options, "-o", str(self.work / "out.csv"))
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr.decode())
        self.assertEqual(self.report.read_text(), "the old report")


if __name__ == "__main__":
    unittest.main(verbosity=2)
