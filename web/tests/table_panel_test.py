"""The page's table panel in Chromium: tables scored in the browser by the
module's own copy of quorvel-score's code, through quorvel.scoreTable and
through the file chooser and the save button as a person uses them, and
compared byte for byte with what quorvel-score writes. Run by CTest with
QUORVEL_PAGE (the page) and QUORVEL_SCORER (quorvel-score), and the folder
the npm writers of the test books go into as its argument."""

import base64
import io
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest
import warnings
import zipfile

import openpyxl

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

import browser

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "batch" / "tests"))
import workbook_books as books  # noqa: E402

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()
SCORER = os.environ["QUORVEL_SCORER"]
# Where the npm writers of the test books are installed: table_panel_test.py NPM-WORK-DIR.
NPM_WORK = sys.argv[1]

HEADER = ["id", "sex", "age", "A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O",
          "Q1", "Q2", "Q3", "Q4"]
ROW = ["5", "6", "4", "7", "5", "6", "5", "4", "6", "5", "6", "4", "5", "6", "5", "4"]


def table(delimiter, rows, header=HEADER, end="\n"):
    return end.join(delimiter.join(cells) for cells in [header, *rows]) + end


# The files of the table of cases: name and bytes.
CASES = {
    "plain.csv": table(";", [["1", "M", "30", *ROW], ["2", "ж", "41", *ROW]]).encode(),
    "marked.csv": b"\xef\xbb\xbf" + table(";", [["1", "F", "25", *ROW]]).encode(),
    "windows.csv": table(";", [["1", "м", "33", *ROW], ["2", "Ж", "50", *ROW]],
                         header=["№", "Пол", "Возраст", *HEADER[3:]], end="\r\n").encode("cp1251"),
    "unicode.txt": "\ufeff".encode("utf-16-le") + table(
        "\t", [["1", "M", "20", *ROW], ["2", "F", "22", *ROW]]).encode("utf-16-le"),
    "commas.csv": table(",", [["1", "M", "30", *(f'"{v},5"' if v != "10" else v for v in ROW)]]).encode(),
    "refused.csv": table(";", [["1", "M", "15", *ROW], ["2", "X", "30", *ROW], ["3", "F", "30", "11",
                                *ROW[1:]], ["4", "M", "30", *ROW]]).encode(),
    "unended.csv": table(";", [["1", "M", "30", *ROW]]).encode().rstrip(b"\n"),
}


def long_table(rows, broken_at=None):
    """A table of many rows, of every kind the program meets: quoted fields
    over two lines, each line end, refused rows, a group column; with
    broken_at, a record there that cannot be read."""
    lines = [";".join([*HEADER, "note", "отдел"])]
    ends = ["\n", "\r\n", "\n", "\r\n", "\r"]
    for i in range(rows):
        factors = [str(1 + (i + f) % 10) + (",5" if f % 3 == 0 and i % 2 else "") for f in range(16)]
        note = '"две\r\nстроки; ""в кавычках"""' if i % 7 == 0 else "x;лишнее" if i % 11 == 0 else ""
        age = "15" if i % 13 == 0 else str(16 + i % 40)
        record = ";".join([f'"{i}"x' if i == broken_at else str(i), "MFмж"[i % 4], age, *factors, note,
                           "отдел " + "абвг"[i % 4]])
        lines.append(record + ends[i % len(ends)])
    return "\n".join(lines[:1]) + "\n" + "".join(lines[1:])


def warnings_of(run):
    """The program's lines but the count that ends a run with refused rows
    (the panel shows its counts in its own words), without the program's
    name, which the page does not bear."""
    lines = run.stderr.decode().strip().splitlines()
    if run.returncode == 1:
        lines = lines[:-1]
    return "\n".join(line.removeprefix("quorvel-score: ") for line in lines)


def scored_by_the_program(directory, name, raw=False):
    """What quorvel-score writes for the file, its status and its warnings."""
    run = subprocess.run([SCORER, *(["--raw"] if raw else []), name], cwd=directory,
                         capture_output=True, check=False)
    return run.stdout, run.returncode, warnings_of(run)


class TablePanel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-tables-"))
        cls.downloads = cls.directory / "downloads"
        cls.downloads.mkdir()
        cls.driver = browser.start("ru", downloads=cls.downloads)

    @classmethod
    def tearDownClass(cls):
        browser.stop(cls.driver)

    def setUp(self):
        self.driver.get(PAGE.as_uri())
        self.driver.execute_async_script("quorvel.ready.then(arguments[0])")

    def score_in_page(self, name, data, raw=False, sheet=""):
        """quorvel.scoreTable on a File of those bytes: the outcome, or the error."""
        return self.driver.execute_async_script("""
            const [name, data, raw, sheet, done] = arguments;
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            const text = async (blob) => {
                let s = "";
                for (const b of new Uint8Array(await blob.arrayBuffer())) s += String.fromCharCode(b);
                return btoa(s);
            };
            quorvel.scoreTable(new File([bytes], name), { raw, sheet }).then(
                async (r) => done({ table: await text(r.table), scored: r.scored, refused: r.refused,
                                    messages: r.messages, warning: r.warning }),
                async (e) => done({ error: e.message, table: e.table ? await text(e.table) : null }));
        """, name, base64.b64encode(data).decode(), raw, sheet)

    def saved(self, name):
        """«Сохранить» pressed: the downloaded file of that name, once it is there."""
        self.driver.find_element(By.ID, "tableSave").click()
        saved = self.downloads / name
        for _ in range(100):
            if saved.exists():
                break
            time.sleep(0.1)
        return saved

    def test_a_file_with_a_long_name_is_scored(self):
        # The name alone grows the module's memory: no view of it is kept across.
        outcome = self.score_in_page("т" * (5 << 20) + ".csv", CASES["plain.csv"])
        self.assertNotIn("error", outcome)
        self.assertGreater(outcome["scored"], 0)

    def test_memory_running_out_in_the_module_is_told_with_the_first_line_not_written(self):
        # The module's memory grown to its most from outside just as a long
        # record comes: the module cannot make room for it and stops there.
        outcome = self.driver.execute_async_script("""
            const [rows, header, row, done] = arguments;
            const encoder = new TextEncoder();
            const start = encoder.encode(header + row.repeat(rows));
            const long = encoder.encode(`1;M;"${"x".repeat(12 << 20)}";5\\n`);
            let exports, offset = 0, written = "";
            const read_input = (at, size) => {
                if (offset === start.length) {
                    const memory = exports.memory;
                    memory.grow(65536 - memory.buffer.byteLength / 65536);
                }
                const from = offset < start.length ? start : long;
                const base = offset < start.length ? 0 : start.length;
                const given = Math.min(size, from.length - (offset - base));
                new Uint8Array(exports.memory.buffer).set(from.subarray(offset - base, offset - base + given), at);
                offset += given;
                return given;
            };
            const host = { read_input, write_output: (at, size) => {
                written += new TextDecoder().decode(new Uint8Array(exports.memory.buffer, at, size));
            }, rows_scored: () => {}, row_refused: () => {}, ...quorvelCore.noBooks() };
            quorvelCore.compiled.then(async (module) => {
                const instance = await WebAssembly.instantiate(module, {
                    quorvel: host, wasi_snapshot_preview1: quorvelCore.systemCalls(() => exports.memory) });
                exports = instance.exports;
                exports._initialize();
                const length = quorvelCore.writeFields(exports, ["t.csv", "", "25.12.2026"]);
                try {
                    exports.quorvel_score_table(length, 0, 0);
                    done({ finished: true });
                } catch (error) {
                    done({ runtime: error instanceof WebAssembly.RuntimeError,
                           fault: quorvelCore.faultOf(error, exports),
                           unsent: exports.quorvel_first_line_unsent(),
                           lines: written.split("\\n").length - 1, whole: written.endsWith("\\n") });
                }
            });
        """, 60000, ";".join(HEADER) + "\n", ";".join(["1", "M", "30", *ROW]) + "\n")
        self.assertEqual(outcome.get("fault"), "недостаточно памяти", outcome)
        self.assertTrue(outcome["runtime"])
        self.assertGreater(outcome["lines"], 1, outcome)
        self.assertTrue(outcome["whole"])
        self.assertEqual(outcome["unsent"], outcome["lines"] + 1)

    def test_a_block_its_worker_could_not_score_ends_the_table_after_the_rows_before(self):
        # The module's steps driven as the reading worker drives them, with
        # a second instance as the worker scoring blocks: the first block
        # taken, the second lost (its worker ran out of memory) or come
        # back damaged.
        outcome = self.driver.execute_async_script("""
            const [text, done] = arguments;
            const input = new TextEncoder().encode(text);
            const decoder = new TextDecoder();
            quorvelCore.compiled.then(async (module) => {
                const instance = async (host) => {
                    let exports;
                    exports = (await WebAssembly.instantiate(module, { quorvel: { ...host, ...quorvelCore.noBooks() },
                        wasi_snapshot_preview1: quorvelCore.systemCalls(() => exports.memory) })).exports;
                    exports._initialize();
                    return exports;
                };
                const put = (exports, bytes) => {
                    const at = exports.quorvel_buffer(bytes.length);
                    new Uint8Array(exports.memory.buffer).set(bytes, at);
                    return bytes.length;
                };
                const answer = (exports) => new Uint8Array(exports.memory.buffer).slice(
                    exports.quorvel_answer(), exports.quorvel_answer() + exports.quorvel_answer_length());
                const outcomes = {};
                for (const ending of ["fault", "damaged"]) {
                    let table, offset = 0, written = "";
                    table = await instance({
                        read_input(at, size) {
                            const given = Math.min(size, input.length - offset);
                            new Uint8Array(table.memory.buffer).set(input.subarray(offset, offset + given), at);
                            offset += given;
                            return given;
                        },
                        write_output(at, size) { written += decoder.decode(new Uint8Array(table.memory.buffer, at, size)); },
                        rows_scored() {}, row_refused() {},
                    });
                    const scorer = await instance({ read_input: () => -1, write_output() {}, rows_scored() {}, row_refused() {} });
                    const length = quorvelCore.writeFields(table, ["t.csv", "", "25.12.2026"]);
                    const started = table.quorvel_table_start(length, 0, 0);
                    const formed = scorer.quorvel_block_form(put(scorer, answer(table)));
                    const blocks = [1, 2].map(() => table.quorvel_table_next_block() === 1 && answer(table));
                    scorer.quorvel_score_block(put(scorer, blocks[0]));
                    const first = table.quorvel_table_take(put(table, answer(scorer)));
                    const status = ending === "fault"
                        ? table.quorvel_table_fault(put(table, new TextEncoder().encode("недостаточно памяти")))
                        : table.quorvel_table_take(put(table, new Uint8Array([1, 2, 3])));
                    outcomes[ending] = { started, formed, blocks: blocks.every(Boolean), first, status,
                        message: decoder.decode(answer(table)), lines: written.split("\\n").length - 1 };
                }
                done(outcomes);
            }).catch((error) => done({ error: String(error) }));
        """, ";".join(HEADER) + "\n" + "".join(f"{i};M;30;{';'.join(ROW)}\n" for i in range(60000)))
        self.assertNotIn("error", outcome)
        for ending, why in (("fault", "недостаточно памяти"), ("damaged", "блок таблицы пришёл повреждённым")):
            with self.subTest(ending):
                got = outcome[ending]
                self.assertEqual((got["started"], got["formed"], got["blocks"], got["first"], got["status"]),
                                 (-1, 1, True, -1, 2), got)
                self.assertGreater(got["lines"], 1)
                self.assertEqual(got["message"], f"t.csv:{got['lines'] + 1}: {why}; строки до этой записаны\n")

    def test_tables_come_back_as_the_program_writes_them(self):
        for name, data in CASES.items():
            for raw in (False, True):
                with self.subTest(name, raw=raw):
                    (self.directory / name).write_bytes(data)
                    expected, status, err = scored_by_the_program(self.directory, name, raw)
                    self.assertIn(status, (0, 1))
                    outcome = self.score_in_page(name, data, raw)
                    self.assertEqual(base64.b64decode(outcome["table"]), expected)
                    self.assertEqual(outcome["warning"], err)
                    self.assertEqual(outcome["refused"] > 0, status == 1)

    def workers_made(self):
        """From now on the page's workers are counted: how many, once asked."""
        self.driver.execute_script("""
            const Made = window.Worker;
            window.workersMade = 0;
            window.Worker = function (...given) { ++window.workersMade; return new Made(...given); };
        """)
        return lambda: self.driver.execute_script("return window.workersMade")

    def scored_on_workers(self, name, data, raw=False):
        """The file scored by the program (its output, status and warnings)
        and in the page, which must take more than two workers to it."""
        (self.directory / name).write_bytes(data)
        program = scored_by_the_program(self.directory, name, raw)
        made = self.workers_made()
        outcome = self.score_in_page(name, data, raw)
        self.assertGreater(made(), 2)
        return (*program, outcome)

    def test_a_long_table_is_scored_on_several_workers_as_the_program_scores_it(self):
        text = long_table(60000)
        variants = {"long.csv": (text.rstrip("\r"), "utf-8"), "long-1251.csv": (text, "cp1251")}
        for name, (content, encoding) in variants.items():
            for raw in (False, True):
                with self.subTest(name, raw=raw):
                    expected, status, err, outcome = self.scored_on_workers(name, content.encode(encoding), raw)
                    self.assertEqual(status, 1)
                    self.assertEqual(base64.b64decode(outcome["table"]), expected)
                    self.assertEqual(outcome["warning"], err)
                    self.assertGreater(outcome["refused"], 0)
                    if name == "long.csv":
                        self.assertIn("не заканчивается переводом строки", outcome["warning"])
        # Its group report, summed block by block on the workers and joined in order.
        expected = self.reported_by_the_program("long.csv", "--group-by", "отдел")
        self.assertIn("Группа «отдел а»", expected)
        made = self.workers_made()
        self.assertEqual(self.report_in_page("long.csv", (self.directory / "long.csv").read_bytes(), "отдел"),
                         expected)
        self.assertGreater(made(), 2)

    def test_a_record_longer_than_the_pieces_the_scored_table_is_gathered_in_comes_back_whole(self):
        rows = [[str(i), "M", "30", *ROW] for i in range(20000)]
        rows[10000][0] = '"' + "№" * (3 << 20) + '"'
        expected, status, _, outcome = self.scored_on_workers("long-record.csv", table(";", rows).encode())
        self.assertEqual(status, 0)
        self.assertEqual(base64.b64decode(outcome["table"]), expected)

    def test_a_long_table_stopped_deep_inside_keeps_the_rows_before_as_the_program_does(self):
        data = long_table(60000, broken_at=45000).encode()
        expected, status, err, outcome = self.scored_on_workers("broken.csv", data)
        self.assertEqual(status, 2)
        self.assertEqual(outcome["error"], err)
        self.assertEqual(base64.b64decode(outcome["table"]), expected)
        self.assertGreater(len(expected), len(data) // 2)

    def test_a_scored_table_scored_again_comes_back_as_the_program_writes_it(self):
        (self.directory / "plain.csv").write_bytes(CASES["plain.csv"])
        once, _, _ = scored_by_the_program(self.directory, "plain.csv")
        (self.directory / "again.csv").write_bytes(once)
        twice, status, _ = scored_by_the_program(self.directory, "again.csv")
        self.assertEqual(status, 0)
        outcome = self.score_in_page("again.csv", once)
        self.assertEqual(base64.b64decode(outcome["table"]), twice)

    def test_refused_rows_are_counted_and_named_with_their_lines(self):
        outcome = self.score_in_page("refused.csv", CASES["refused.csv"])
        self.assertEqual((outcome["scored"], outcome["refused"]), (1, 3))
        self.assertEqual([m["line"] for m in outcome["messages"]], [2, 3, 4])
        self.assertIn("Недопустимый возраст", outcome["messages"][0]["message"])
        self.assertIn("«sex», значение «X»", outcome["messages"][1]["message"])

    def test_files_the_program_refuses_are_refused_with_its_message(self):
        for name, data in {"empty.csv": b"",
                           "columns.csv": b"id;age\n1;30\n", "picture.png": bytes(range(256)) * 64,
                           "quote.csv": table(";", [["1", "M", '"30', *ROW]]).encode()}.items():
            with self.subTest(name):
                (self.directory / name).write_bytes(data)
                _, status, err = scored_by_the_program(self.directory, name)
                self.assertEqual(status, 2)
                outcome = self.score_in_page(name, data)
                self.assertEqual(outcome["error"], err)

    def wait_for(self, condition, timeout=60):
        WebDriverWait(self.driver, timeout).until(lambda d: d.execute_script(condition))

    def test_chosen_file_is_scored_and_saved_under_its_new_name(self):
        path = self.directory / "группа.csv"
        path.write_bytes(CASES["refused.csv"])
        self.driver.find_element(By.ID, "tableRaw").click()
        self.driver.find_element(By.ID, "tableFile").send_keys(str(path))
        self.wait_for("return !document.getElementById('tableSave').hidden")
        status = self.driver.find_element(By.ID, "tableStatus").text
        self.assertIn("строк обработано: 1, отклонено: 3", status)
        messages = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#tableMessages li")]
        self.assertTrue(messages[0].startswith("строка 2: Недопустимый возраст"), messages)
        saved = self.saved("группа-результаты.csv")
        expected, _, _ = scored_by_the_program(self.directory, path.name, raw=True)
        self.assertEqual(saved.read_bytes(), expected)

    def report_in_page(self, name, data, group_by=""):
        """quorvel.report on a File of those bytes: its SVG, or {error}."""
        return self.driver.execute_async_script("""
            const [name, data, groupBy, done] = arguments;
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            quorvel.report(new File([bytes], name), { groupBy }).then(done, (e) => done({ error: e.message }));
        """, name, base64.b64encode(data).decode(), group_by)

    def reported_by_the_program(self, name, *options):
        report = self.directory / "report.svg"
        report.unlink(missing_ok=True)
        scored = self.directory / ("scored-" + name)
        run = subprocess.run([SCORER, name, "--report", str(report), *options, "-o", str(scored)],
                             cwd=self.directory, capture_output=True, check=False)
        return report.read_text(encoding="utf-8") if report.exists() else run.stderr.decode()

    def test_the_group_report_is_the_programs_for_tables_and_books(self):
        rows = [[str(i), "MF"[i % 2], str(20 + i), *ROW[:-1], str(1 + i % 10), "abc"[i % 3]]
                for i in range(30)]
        header = [*HEADER, "отдел"]
        book = openpyxl.Workbook()
        for row in [header, *rows]:
            book.active.append([int(v) if v.isdigit() else v for v in row])
        book.save(self.directory / "group.xlsx")
        files = {"group.csv": table(";", rows, header=header).encode(),
                 "group.xlsx": (self.directory / "group.xlsx").read_bytes(),
                 "many.csv": table(";", [[*r[:-1], f"g{i}"] for i, r in enumerate(rows)],
                                   header=header).encode()}
        for name, data in files.items():
            (self.directory / name).write_bytes(data)
            for group_by in ("", "отдел"):
                with self.subTest(name, group_by=group_by):
                    options = ["--group-by", group_by] if group_by else []
                    expected = self.reported_by_the_program(name, *options)
                    outcome = self.report_in_page(name, data, group_by)
                    if name == "many.csv" and group_by:
                        self.assertIn("в столбце «отдел» групп 30 («g0», «g1»", outcome["error"])
                        self.assertIn(outcome["error"], expected)
                    else:
                        self.assertEqual(outcome, expected)
        # A group column the table lacks, named in the page's own words.
        self.assertIn('нет столбца "цех" для сводки по группам; столбцы таблицы: id, sex',
                      self.report_in_page("group.csv", files["group.csv"], "цех")["error"])

    def test_the_summary_is_shown_in_the_panel_and_printed(self):
        path = self.directory / "отделы.csv"
        path.write_bytes(table(";", [["1", "M", "30", *ROW, "a"], ["2", "F", "31", *ROW, "b"]],
                               header=[*HEADER, "отдел"]).encode())
        self.driver.find_element(By.ID, "tableGroupBy").send_keys("отдел")
        self.driver.find_element(By.ID, "tableFile").send_keys(str(path))
        self.wait_for("return !document.getElementById('tableReport').hidden")
        self.assertTrue(self.driver.execute_script("return document.getElementById('tableSummary').hidden"))
        self.driver.find_element(By.ID, "tableReport").click()
        pages = self.driver.execute_script("return document.querySelectorAll('#tableReportPages > svg').length")
        self.assertGreater(pages, 1)
        self.assertEqual(self.driver.execute_script("return document.activeElement.id"), "tableReportPrint")
        printed = self.driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
        pdf = self.directory / "summary.pdf"
        pdf.write_bytes(base64.b64decode(printed["data"]))
        info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True).stdout
        self.assertIn(f"Pages:           {pages}\n", info)
        text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True,
                              check=True).stdout
        for expected in ("Сводка по таблице", "Таблица: отделы.csv", "Мужчины, n = 1", "Женщины, n = 1",
                         "Группы по столбцу «отдел»", "Группа «b»"):
            self.assertIn(expected, text)
        self.assertNotIn("Обработка таблицы", text)  # the report alone, not the page

    def test_a_file_dropped_on_the_panel_is_scored(self):
        self.driver.execute_script("""
            const [name, data] = arguments;
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            const files = new DataTransfer();
            files.items.add(new File([bytes], name));
            const panel = document.getElementById("tablePanel");
            panel.dispatchEvent(new DragEvent("dragover", { dataTransfer: files, bubbles: true, cancelable: true }));
            panel.dispatchEvent(new DragEvent("drop", { dataTransfer: files, bubbles: true, cancelable: true }));
        """, "dropped.csv", base64.b64encode(CASES["plain.csv"]).decode())
        self.wait_for("return !document.getElementById('tableSave').hidden")
        self.assertIn("«dropped.csv»: строк обработано: 2, отклонено: 0",
                      self.driver.find_element(By.ID, "tableStatus").text)

    def test_progress_moves_the_window_answers_and_cancel_leaves_nothing(self):
        # About 300 MB, scored for some seconds.
        path = self.directory / "large.csv"
        with path.open("w", encoding="utf-8") as large:
            large.write(";".join(HEADER) + "\n")
            line = ";".join(["M", "30", *ROW]) + "\n"
            large.writelines(f"{i}; {line}" for i in range(6_600_000))
        self.driver.find_element(By.ID, "tableFile").send_keys(str(path))
        self.wait_for("return document.getElementById('tableProgress').value > 0")
        # The window scores a person while the table is scored.
        shown = self.driver.execute_script(
            "return quorvel.score({sex: 'male', age: 30, A: 5, B: 6, C: 4, E: 7, F: 5, G: 6, H: 5,"
            " I: 4, L: 6, M: 5, N: 6, O: 4, Q1: 5, Q2: 6, Q3: 5, Q4: 4}).results.FM1")
        self.assertTrue(shown.isdigit())
        first = self.driver.execute_script("return document.getElementById('tableProgress').value")
        self.wait_for(f"return document.getElementById('tableProgress').value > {first}")
        self.assertLess(self.driver.execute_script(
            "return document.getElementById('tableProgress').value"), 1)
        self.driver.find_element(By.ID, "tableCancel").click()
        self.wait_for("return document.getElementById('tableWork').hidden")
        self.assertIn("отменена", self.driver.find_element(By.ID, "tableStatus").text)
        self.assertFalse(self.driver.find_element(By.ID, "tableSave").is_displayed())
        # «Отмена» hidden, the focus goes back to the file chooser.
        self.wait_for("return document.activeElement.id === 'tableFile'", timeout=5)
        # A second file chosen while the first is scored takes its place, and the panel says so;
        # it has its own bar and «Отмена» from its first moment.
        self.driver.find_element(By.ID, "tableFile").send_keys(str(path))
        self.wait_for("return document.getElementById('tableProgress').value > 0")
        self.driver.find_element(By.ID, "tableFile").send_keys(str(path))
        self.wait_for("return !document.getElementById('tableWork').hidden && "
                      "document.getElementById('tableStatus').textContent.includes('прочитано')")
        self.assertTrue(self.driver.find_element(By.ID, "tableCancel").is_displayed())
        small = self.directory / "small.csv"
        small.write_bytes(CASES["plain.csv"])
        self.driver.find_element(By.ID, "tableFile").send_keys(str(small))
        self.wait_for("return !document.getElementById('tableSave').hidden")
        self.assertIn("«small.csv»: строк обработано: 2", self.driver.find_element(By.ID, "tableStatus").text)
        messages = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#tableMessages li")]
        self.assertEqual(messages, ["Обработка «large.csv» отменена: выбран другой файл."])
        path.unlink()

    def test_a_table_stopped_part_way_is_saved_only_as_partial(self):
        broken = self.directory / "broken.csv"
        row = ";".join(["M", "30", *ROW])
        broken.write_text(";".join(HEADER) + f"\n1;{row}\n\"2\"x;{row}\n3;{row}\n")
        self.driver.find_element(By.ID, "tableFile").send_keys(str(broken))
        self.wait_for("return !document.getElementById('tableSave').hidden")
        status = self.driver.find_element(By.ID, "tableStatus").text
        self.assertIn("не обработана", status)
        self.assertIn("файл будет неполным", status)
        saved = self.saved("broken-результаты-неполные.csv")
        self.assertEqual(saved.read_text().count("\n"), 2)  # the header and the first row



def parts(book):
    """A book's archive as its parts' names, in order, and bytes."""
    with zipfile.ZipFile(io.BytesIO(book)) as archive:
        return [(name, archive.read(name)) for name in archive.namelist()]


class BooksInThePanel(unittest.TestCase):
    """Workbooks scored in the page: the same parts, byte for byte, as
    quorvel-score writes into its book."""

    @classmethod
    def setUpClass(cls):
        cls.directory = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-page-books-"))
        cls.downloads = cls.directory / "downloads"
        cls.downloads.mkdir()
        books.openpyxl_book(cls.directory / "openpyxl.xlsx", formulas=False)
        books.openpyxl_book(cls.directory / "formulas.xlsx", formulas=True)
        ods, = books.soffice_convert([cls.directory / "formulas.xlsx"], "ods", cls.directory / "lo")
        xlsx, = books.soffice_convert([ods], "xlsx", cls.directory / "lo" / "x")
        others = books.other_writers_books(cls.directory / "others", NPM_WORK)
        cls.books = [cls.directory / "openpyxl.xlsx", ods, xlsx, *others.values()]
        cls.driver = browser.start("ru", downloads=cls.downloads)

    @classmethod
    def tearDownClass(cls):
        browser.stop(cls.driver)

    setUp = TablePanel.setUp
    score_in_page = TablePanel.score_in_page
    wait_for = TablePanel.wait_for
    saved = TablePanel.saved

    def scored_by_the_program(self, path, *options):
        out = self.directory / ("scored-" + path.name)
        run = subprocess.run([SCORER, *options, path.name, "-o", str(out)], cwd=path.parent,
                             capture_output=True, check=False)
        return (out.read_bytes() if out.exists() else None), run.returncode, warnings_of(run)

    def test_books_come_back_as_the_program_writes_them(self):
        for path in self.books:
            for options in ([], ["--raw"], ["--sheet", "Заметки"]):
                with self.subTest(path.name, options=options):
                    expected, status, err = self.scored_by_the_program(path, *options)
                    outcome = self.score_in_page(path.name, path.read_bytes(), "--raw" in options,
                                                 options[1] if "--sheet" in options else "")
                    if status == 2:
                        # How to choose a sheet is the command line's own advice.
                        self.assertEqual(outcome["error"],
                                         err.replace("; нужный лист выбирается параметром --sheet ЛИСТ", ""))
                        continue
                    self.assertEqual(parts(base64.b64decode(outcome["table"])), parts(expected))
                    self.assertEqual(outcome["warning"], err)
                    self.assertEqual((outcome["scored"], outcome["refused"]), (5, 6))
                    self.assertIn("ячейка", outcome["messages"][0]["message"])

    def test_a_book_of_many_rows_comes_back_as_the_program_writes_it(self):
        # Its sheet part is inflated, scored and deflated a piece at a time,
        # tens of pieces each way, the deflating worker now and then behind.
        header = ["sex", "age", "A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2",
                  "Q3", "Q4"]
        letters = [chr(ord("A") + n) for n in range(len(header))]
        rows = ['<row r="1">' + "".join(f'<c r="{letter}1" t="inlineStr"><is><t>{name}</t></is></c>'
                                        for letter, name in zip(letters, header)) + "</row>"]
        for number in range(2, 20_002):
            cells = [f'<c r="A{number}" t="inlineStr"><is><t>{"MF"[number % 2]}</t></is></c>',
                     f'<c r="B{number}"><v>{18 + number % 33}</v></c>']
            cells += [f'<c r="{letter}{number}"><v>{(number * 7 + column) % 10 + 1}</v></c>'
                      for column, letter in enumerate(letters[2:])]
            rows.append(f'<row r="{number}">' + "".join(cells) + "</row>")
        path = self.directory / "many.xlsx"
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("xl/workbook.xml", '<workbook><sheets><sheet name="Л" r:id="r1" '
                             'xmlns:r="urn:r"/></sheets></workbook>')
            archive.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="r1" '
                             'Type="t/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
            archive.writestr("xl/worksheets/sheet1.xml",
                             "<worksheet><sheetData>" + "".join(rows) + "</sheetData></worksheet>")
        expected, status, _ = self.scored_by_the_program(path)
        self.assertEqual(status, 0)
        self.assertGreater(len(dict(parts(expected))["xl/worksheets/sheet1.xml"]), 8 << 20)
        outcome = self.score_in_page(path.name, path.read_bytes())
        self.assertEqual(parts(base64.b64decode(outcome["table"])), parts(expected))
        self.assertEqual((outcome["scored"], outcome["refused"]), (20_000, 0))

    def test_bad_books_are_refused_with_the_programs_message(self):
        good = self.books[0].read_bytes()
        sheet_book = {"xl/workbook.xml": '<workbook><sheets><sheet name="Л" r:id="r1" '
                      'xmlns:r="urn:r"/></sheets></workbook>',
                      "xl/_rels/workbook.xml.rels": '<Relationships><Relationship Id="r1" '
                      'Type="t/worksheet" Target="worksheets/sheet1.xml"/></Relationships>'}
        strings_rels = sheet_book["xl/_rels/workbook.xml.rels"].replace(
            "</Relationships>", '<Relationship Id="r2" Type="t/sharedStrings" '
            'Target="sharedStrings.xml"/></Relationships>')
        cases = {"half.xlsx": good[: len(good) // 2], "old.xls": b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(600)}
        for name, entries in {
                "notes.zip": {"notes.txt": "не книга"},
                "nosheet.xlsx": {"xl/workbook.xml": '<workbook><sheets><sheet name="Л" r:id="r1" '
                                 'xmlns:r="urn:r"/></sheets></workbook>',
                                 "xl/_rels/workbook.xml.rels": "<Relationships/>"},
                "broken.xlsx": {"xl/workbook.xml": "<workbook><sheets>"},
                "locked.ods": {"mimetype": "application/vnd.oasis.opendocument.spreadsheet",
                               "META-INF/manifest.xml": "<manifest><encryption-data/></manifest>",
                               "content.xml": "?"},
                "bomb.xlsx": {"xl/workbook.xml": "<workbook>" + " " * (30 << 20) + "</workbook>"},
                "deep.xlsx": {"xl/workbook.xml": "<workbook>" + "<a>" * 5000 + "</a>" * 5000 +
                              "</workbook>"},
                # Small books that would swamp a tab holding their parts as trees.
                "empty-cells.xlsx": {**sheet_book, "xl/worksheets/sheet1.xml":
                                     "<worksheet><sheetData><row>" + "<c/>" * 10_000_000 +
                                     "</row></sheetData></worksheet>"},
                "empty-strings.xlsx": {**sheet_book, "xl/_rels/workbook.xml.rels": strings_rels,
                                       "xl/sharedStrings.xml": "<sst>" + "<si/>" * 3_000_000 +
                                       "</sst>",
                                       "xl/worksheets/sheet1.xml": "<worksheet/>"}}.items():
            book = io.BytesIO()
            with zipfile.ZipFile(book, "w", zipfile.ZIP_DEFLATED) as archive:
                for entry, data in entries.items():
                    archive.writestr(entry, data)
            cases[name] = book.getvalue()
        cases["empty.zip"] = b"PK\x05\x06" + bytes(18)
        twice = io.BytesIO()
        with warnings.catch_warnings(), zipfile.ZipFile(twice, "w") as archive:
            warnings.simplefilter("ignore")  # zipfile warns of the name it writes twice
            with zipfile.ZipFile(self.books[0]) as original:
                for entry in original.namelist():
                    archive.writestr(entry, original.read(entry))
                archive.writestr(entry, original.read(entry))
        cases["twice.xlsx"] = twice.getvalue()
        for name, data in cases.items():
            with self.subTest(name):
                (self.directory / name).write_bytes(data)
                _, status, err = self.scored_by_the_program(self.directory / name)
                self.assertEqual(status, 2)
                outcome = self.score_in_page(name, data)
                # Why an archive is damaged, each reader says in its own words.
                self.assertEqual(outcome["error"].split(" (")[0], err.split(" (")[0])
                if name in ("empty.zip", "twice.xlsx", "deep.xlsx"):
                    self.assertEqual(outcome["error"], err)

    def test_a_chosen_book_is_saved_as_the_program_writes_it(self):
        path = self.books[1]
        self.driver.find_element(By.ID, "tableFile").send_keys(str(path))
        self.wait_for("return !document.getElementById('tableSave').hidden")
        status = self.driver.find_element(By.ID, "tableStatus").text
        self.assertIn("строк обработано: 5, отклонено: 6", status)
        saved = self.saved((path.stem + "-результаты.ods"))
        expected, _, _ = self.scored_by_the_program(path)
        self.assertEqual(parts(saved.read_bytes()), parts(expected))

    def test_a_books_sheets_are_offered_and_the_one_chosen_is_scored(self):
        # A cover first, a hidden list of codes, then the group.
        book = openpyxl.load_workbook(self.books[0])
        book.create_sheet("Обложка", 0).append(["Обследование группы 1"])
        codes = book.create_sheet("Коды", 1)
        codes.append(["sex", "age", *books.FACTORS])
        codes.sheet_state = "hidden"
        book.active = 0
        path = self.directory / "обложка.xlsx"
        book.save(path)
        self.driver.find_element(By.ID, "tableFile").send_keys(str(path))
        self.wait_for("return !document.getElementById('tableSheetChoice').hidden")
        self.assertIn('лист "Обложка", строка 1: нет столбцов',
                      self.driver.find_element(By.ID, "tableStatus").text)
        choice = Select(self.driver.find_element(By.ID, "tableSheet"))
        self.assertEqual([o.text for o in choice.options], ["Обложка", "Группа", "Заметки"])
        self.assertEqual(choice.first_selected_option.text, "Обложка")
        self.assertTrue(self.driver.find_element(By.ID, "tableSave").get_attribute("hidden"))

        choice.select_by_visible_text("Группа")
        self.wait_for("return !document.getElementById('tableSave').hidden")
        self.assertIn("строк обработано: 5, отклонено: 6",
                      self.driver.find_element(By.ID, "tableStatus").text)
        self.assertEqual(Select(self.driver.find_element(By.ID, "tableSheet"))
                         .first_selected_option.text, "Группа")
        saved = self.saved("обложка-результаты.xlsx")
        expected, _, _ = self.scored_by_the_program(path, "--sheet", "Группа")
        self.assertEqual(parts(saved.read_bytes()), parts(expected))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
