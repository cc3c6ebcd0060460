"""Where quorvel-score's outputs go, through the real program: no output
replaces the input or another output; a device or a FIFO is written
directly and stays what it was; a file is replaced only by a whole result,
so a refused or killed run leaves the old bytes and nothing beside them.
Run by CTest with the scorer's path as the argument."""

import json
import os
import re
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile
from pathlib import Path

SCORER = sys.argv.pop(1)

HEADER = "id;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\n"


def rows(count, start=0):
    return "".join(f"{i};M;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n" for i in range(start, start + count))


def run(*args, **kwargs):
    return subprocess.run([SCORER, *map(str, args)], capture_output=True, **kwargs)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="outputs-"))
        self.table = self.dir / "clients.csv"
        self.table.write_text(HEADER + rows(3) + "3;M;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;11\n")
        self.original = self.table.read_bytes()

    def tearDown(self):
        subprocess.run(["rm", "-rf", str(self.dir)])

    def make_book(self):
        """The table as an .xlsx book, written by openpyxl."""
        book = self.dir / "clients.xlsx"
        made = subprocess.run(
            [sys.executable, "-c", "import openpyxl,sys; wb=openpyxl.Workbook(); ws=wb.active;"
             "[ws.append(r.split(';')) for r in sys.stdin.read().splitlines()]; wb.save(sys.argv[1])",
             str(book)], input=self.original, capture_output=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        return book

    def names(self):
        return sorted(p.name for p in self.dir.iterdir())

    def assertOneLine(self, result, status, text):
        err = result.stderr.decode()
        self.assertEqual(result.returncode, status, err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertIn(text, err)


class OutputsNeverReplaceTheInputOrEachOther(Scratch):
    def test_collisions_refused_before_anything_is_written(self):
        (self.dir / "link.csv").symlink_to(self.table)
        os.link(self.table, self.dir / "hard.csv")
        cases = [
            ("--sheets names the table", ["--sheets", self.table], "--sheets называет сам входной файл"),
            ("--sheets through a link", ["--sheets", self.dir / "link.csv"],
             "--sheets называет сам входной файл"),
            ("--sheets through a hard link", ["--sheets", self.dir / "hard.csv"],
             "--sheets называет сам входной файл"),
            ("-o through a link", ["-o", self.dir / "link.csv"], "-o называет сам входной файл"),
            ("--sheets and -o one new file", ["-o", self.dir / "new.pdf", "--sheets", self.dir / "new.pdf"],
             "--sheets и -o называют один файл"),
            ("--sheets and -o one existing file",
             ["-o", self.dir / "hard.csv", "--sheets", self.dir / "hard.csv"],
             "-o называет сам входной файл"),
        ]
        for name, options, message in cases:
            with self.subTest(name):
                before = self.names()
                result = run(self.table, *options)
                self.assertOneLine(result, 2, message)
                self.assertEqual(self.table.read_bytes(), self.original)
                self.assertEqual(self.names(), before)

    def test_an_output_named_for_another_kind_is_refused(self):
        book = self.make_book()
        cases = [
            (self.table, "scored.xlsx", "результат - текстовая таблица"),
            (book, "scored.ods", "результат - книга .xlsx"),
            (book, "scored.CSV", "результат - книга .xlsx"),
        ]
        for given, output, message in cases:
            with self.subTest(output):
                before = self.names()
                self.assertOneLine(run(given, "-o", self.dir / output), 2, message)
                self.assertEqual(self.names(), before)
        for given, output in [(self.table, "scored.tsv"), (book, "scored.XLSX"), (book, "scored")]:
            with self.subTest(output):
                self.assertEqual(run(given, "-o", self.dir / output).returncode, 1)

    def test_standard_output_into_the_input_refused(self):
        with open(self.table, "ab") as appended:
            result = subprocess.run([SCORER, str(self.table)], stdout=appended, stderr=subprocess.PIPE)
        self.assertOneLine(result, 2, "стандартный вывод направлен в сам входной файл")
        self.assertEqual(self.table.read_bytes(), self.original)

    def test_sheets_onto_the_standard_output_that_takes_the_table_refused(self):
        result = run(self.table, "--sheets", "/dev/stdout")
        self.assertOneLine(result, 2, "стандартный вывод, куда пишется таблица")
        self.assertEqual(result.stdout, b"")


class StreamsAreWrittenDirectly(Scratch):
    def read_fifo(self, fifo, got):
        with open(fifo, "rb") as reader:
            got.append(reader.read())

    def test_fifo_targets_are_read_by_their_reader(self):
        scored = run(self.table, "-o", self.dir / "plain.csv")
        self.assertEqual(scored.returncode, 1)
        table = (self.dir / "plain.csv").read_bytes()
        cases = [
            ("the table to a FIFO", ["-o"], table[:40], table[-40:]),
            ("the sheets to a FIFO", ["-o", os.devnull, "--sheets"], b"%PDF", b"%%EOF"),
        ]
        for name, options, start, end in cases:
            with self.subTest(name):
                fifo = self.dir / "fifo"
                os.mkfifo(fifo)
                got = []
                reader = threading.Thread(target=self.read_fifo, args=(fifo, got))
                reader.start()
                result = run(self.table, *options, fifo, timeout=60)
                reader.join(60)
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
                self.assertTrue(got[0].startswith(start), got[0][:40])
                self.assertTrue(got[0].rstrip().endswith(end.rstrip()), got[0][-40:])
                fifo.unlink()

    def test_a_book_to_a_fifo_is_a_whole_archive(self):
        book = self.make_book()
        fifo = self.dir / "fifo"
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=self.read_fifo, args=(fifo, got))
        reader.start()
        result = run(book, "-o", fifo, timeout=60)
        reader.join(60)
        self.assertIn(result.returncode, (0, 1), result.stderr.decode())
        (self.dir / "from-fifo.xlsx").write_bytes(got[0])
        with zipfile.ZipFile(self.dir / "from-fifo.xlsx") as archive:
            self.assertIsNone(archive.testzip())
            self.assertIn("xl/workbook.xml", archive.namelist())
        self.assertEqual(sorted(self.names()), ["clients.csv", "clients.xlsx", "fifo", "from-fifo.xlsx"])

    def test_device_nodes_stay_devices(self):
        targets = [Path(os.devnull)]
        if os.geteuid() == 0:
            # A null device of the test's own, never the system's.
            node = self.dir / "null"
            os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 3))
            targets.append(node)
        for target in targets:
            for option in ("-o", "--sheets"):
                with self.subTest(target=str(target), option=option):
                    result = run(self.table, option, target, *(["-o", os.devnull] if option == "--sheets" else []))
                    self.assertEqual(result.returncode, 1, result.stderr.decode())
                    self.assertTrue(stat.S_ISCHR(os.stat(target).st_mode))

    def test_a_write_error_names_the_output_and_the_first_line_not_written(self):
        result = run(self.table, "-o", "/dev/full")
        self.assertOneLine(result, 2, "/dev/full: ошибка записи")
        self.assertIn("не записаны строки таблицы с 1-й", result.stderr.decode())


class FilesAreReplacedOnlyWhenWhole(Scratch):
    def setUp(self):
        super().setUp()
        self.output = self.dir / "results.csv"
        self.output.write_bytes(b"the old results\n")
        self.output.chmod(0o640)

    def assertOldKept(self):
        self.assertEqual(self.output.read_bytes(), b"the old results\n")

    def test_a_refused_table_leaves_the_old_file_and_nothing_beside_it(self):
        for name, table in [("no header", b"x;y\n1;2\n"), ("empty", b"")]:
            with self.subTest(name):
                result = run("-o", self.output, input=table)
                self.assertEqual(result.returncode, 2)
                self.assertOldKept()
                self.assertEqual(self.names(), ["clients.csv", "results.csv"])

    def test_a_table_stopped_part_way_keeps_its_rows_beside_the_old_file(self):
        broken = HEADER + rows(5) + '"5"x;M;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n' + rows(5, 6)
        result = run("-o", self.output, input=broken.encode())
        self.assertOneLine(result, 2, "после закрывающей кавычки стоит не разделитель")
        partial = self.dir / "results.partial.csv"
        self.assertIn("results.csv не изменён", result.stderr.decode())
        self.assertIn(str(partial), result.stderr.decode())
        self.assertOldKept()
        lines = partial.read_text().splitlines()
        self.assertEqual(len(lines), 6)
        self.assertTrue(lines[-1].startswith("4;M;30;"))

    def test_a_whole_result_replaces_the_file_and_keeps_its_permissions(self):
        result = run(self.table, "-o", self.output)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(self.output.read_text().startswith(HEADER.strip() + ";FM1"))
        self.assertEqual(stat.S_IMODE(self.output.stat().st_mode), 0o640)
        self.assertEqual(self.names(), ["clients.csv", "results.csv"])

    def test_a_whole_result_that_cannot_be_put_in_place_is_one_line(self):
        gone = self.dir / "gone"
        gone.mkdir()
        scorer = subprocess.Popen([SCORER, "-o", str(gone / "out.csv")], stdin=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        scorer.stdin.write((HEADER + rows(10)).encode())
        scorer.stdin.flush()
        time.sleep(0.3)
        gone.rmdir()  # the directory goes while the result is written
        _, err = scorer.communicate(timeout=30)
        self.assertEqual(scorer.returncode, 2)
        lines = err.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith(f"quorvel-score: {gone / 'out.csv'}: не удаётся записать "
                                            "файл на место"), lines)

    def test_a_killed_run_leaves_the_old_file_and_nothing_beside_it(self):
        for kill in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=kill.name):
                scorer = subprocess.Popen([SCORER, "-o", str(self.output), "--jobs", "1"],
                                          stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
                scorer.stdin.write((HEADER + rows(20000)).encode())
                scorer.stdin.flush()
                time.sleep(0.3)
                scorer.send_signal(kill)
                scorer.stdin.close()
                self.assertEqual(scorer.wait(30), -kill)
                self.assertOldKept()
                self.assertEqual(self.names(), ["clients.csv", "results.csv"])


FULL_DISK = r"""
import json, os, subprocess, sys
scorer, table, disk = sys.argv[1:]
subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", disk], check=True)
output = os.path.join(disk, "results.csv")
with open(output, "w") as old:
    old.write("the old results\n")
run = subprocess.run([scorer, table, "-o", output], capture_output=True)
partial = os.path.join(disk, "results.partial.csv")
print(json.dumps({"status": run.returncode, "err": run.stderr.decode(),
                  "old": open(output).read(), "names": sorted(os.listdir(disk)),
                  "partial": open(partial).read() if os.path.exists(partial) else None}))
"""


class AFullDisk(Scratch):
    def test_the_old_file_stays_and_the_rows_kept_end_whole(self):
        if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
            self.skipTest("no mount namespace to be had for a small file system")
        self.table.write_text(HEADER + rows(200000))  # 17 MB of results
        disk = self.dir / "disk"
        disk.mkdir()
        done = subprocess.run(["unshare", "-rm", sys.executable, "-c", FULL_DISK, SCORER,
                               str(self.table), str(disk)], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        found = json.loads(done.stdout)
        self.assertEqual(found["status"], 2)
        self.assertEqual(found["old"], "the old results\n")
        self.assertEqual(found["names"], ["results.csv", "results.partial.csv"])
        self.assertEqual(found["err"].count("\n"), 1, found["err"])
        first_missing = int(re.search(r"не записаны строки таблицы с (\d+)-й", found["err"]).group(1))
        self.assertIn("results.csv не изменён", found["err"])
        kept = found["partial"]
        self.assertTrue(kept.endswith("\n"))
        self.assertEqual(kept.count("\n"), first_missing - 1)
        self.assertTrue(kept.splitlines()[-1].endswith(";Мужской профиль;"), kept[-200:])


class ExitOneEndsWithTheCount(Scratch):
    def test_the_last_line_counts_the_rows_and_names_the_first_refused(self):
        table = HEADER + rows(2) + "x;M;15;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n" + rows(1, 3) + \
            "y;M;30;;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n"
        result = run("-", input=table.encode())
        self.assertEqual(result.returncode, 1)
        last = result.stderr.decode().splitlines()[-1]
        self.assertEqual(last, "quorvel-score: -: посчитано строк: 3, отклонено: 2; "
                               "первая отклонённая - строка 4")


if __name__ == "__main__":
    unittest.main(verbosity=2)
