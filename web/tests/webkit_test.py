"""The web page in WebKitGTK (standing for Safari), driven through Debian's
WebKitWebDriver in an Xvfb of its own: the keyboard order both ways, typed
entries and "Ввод", the panel that never scrolls, buttons that do not look
disabled, a table scored in the page as quorvel-score scores it, one too
large to hand over whole refused before it is read, and the panel's second
file, «Отмена» and partial save. Run by CTest with QUORVEL_PAGE,
QUORVEL_CASES and QUORVEL_SCORER."""

import base64
import datetime
import io
import json
import os
import pathlib
import subprocess
import tempfile
import time
import unittest
import zipfile

import openpyxl

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import browser

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()
CASES = json.loads(pathlib.Path(os.environ["QUORVEL_CASES"]).read_text(encoding="utf-8"))
RESULTS = ["FM1", "FM2", "FM3", "FM4", "FM5", "FM6", "FW1", "FW2", "FW3", "FW4", "FW5", "FW6", "Psex"]
SCORER = os.environ["QUORVEL_SCORER"]

xvfb = None
driver = None


def setUpModule():
    global xvfb, driver
    xvfb = browser.start_xvfb()
    driver = webdriver.WebKitGTK(options=webdriver.WebKitGTKOptions())


def tearDownModule():
    if driver:
        driver.quit()
    if xvfb:
        xvfb.terminate()
        xvfb.wait()


class PageInWebKit(unittest.TestCase):
    def setUp(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")

    def press(self, *keys):
        browser.press(driver, *keys)

    def shift_tab(self):
        browser.shift_tab(driver)

    def focused(self):
        return browser.focused(driver)

    def test_tab_and_shift_tab_walk_the_keyboard_order(self):
        order = [n for n in driver.execute_script("return quorvelDesign.keyboardOrder")
                 if n != "Women"]
        # The table panel follows the window's own controls.
        expected = order[1:] + ["tableFile", "tableRaw", "tableGroupBy", "Man"]
        forward = []
        for _ in expected:
            self.press(Keys.TAB)
            forward.append(self.focused())
        self.assertEqual(forward, expected)
        backward = []
        for _ in range(4):
            self.shift_tab()
            backward.append(self.focused())
        self.assertEqual(backward, ["tableGroupBy", "tableRaw", "tableFile", "Command17"])

    def test_typed_entries_give_the_windows_results(self):
        for case in CASES["scored"]:
            with self.subTest(case["name"]):
                driver.get(PAGE.as_uri())
                driver.execute_async_script("quorvel.ready.then(arguments[0])")
                if case["sex"] != "Man":
                    driver.find_element("id", "Women").click()
                driver.find_element("id", "Age").click()
                keys = [case["age"]]
                for factor in case["factors"]:
                    keys += [Keys.TAB, factor]
                self.press(*keys)
                driver.find_element("id", "Command1").click()
                shown = [driver.find_element("id", n).get_attribute("value") for n in RESULTS]
                self.assertEqual(shown, case["results"])

    def test_the_panel_never_scrolls_to_its_hidden_button(self):
        driver.find_element("id", "Psex").click()
        self.press(Keys.TAB)
        self.assertEqual(self.focused(), "Command15")
        self.assertEqual(driver.execute_script(
            "return document.getElementById('Frame4').scrollLeft"), 0)

    def test_standard_buttons_are_drawn_as_buttons_not_as_the_window(self):
        for name in ("Command16", "Command17"):
            style = driver.execute_script(
                "const s = getComputedStyle(document.getElementById(arguments[0]));"
                "return [s.backgroundColor, s.color]", name)
            self.assertEqual(style, ["rgb(239, 239, 239)", "rgb(0, 0, 0)"], name)



class TablesInWebKit(unittest.TestCase):
    def test_a_table_comes_back_as_quorvel_score_writes_it(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        row = ";".join(["5", "6", "4", "7", "5", "6", "5", "4", "6", "5", "6", "4", "5", "6", "5", "4"])
        header = "Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4"
        table = f"{header}\r\nж;41;{row}\r\nм;15;{row}\r\n".encode("cp1251")
        with tempfile.TemporaryDirectory() as directory:
            (pathlib.Path(directory) / "group.csv").write_bytes(table)
            expected = subprocess.run([SCORER, "group.csv"], cwd=directory, capture_output=True,
                                      check=False).stdout
        self.assertEqual(scored_in_page("group.csv", table), expected)

    def test_a_long_table_is_scored_on_several_workers_as_quorvel_score_scores_it(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        driver.execute_script("""
            const Made = window.Worker;
            window.workersMade = 0;
            window.Worker = function (...given) { ++window.workersMade; return new Made(...given); };
        """)
        row = ";".join(["5", "6", "4", "7", "5", "6", "5", "4", "6", "5", "6", "4", "5", "6", "5", "4"])
        lines = ["id;Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4;note"]
        lines += [f"{i};{'мжMF'[i % 4]};{16 + i % 40};{row};{'' if i % 7 else chr(34) + 'две' + chr(10) + 'строки' + chr(34)}"
                  for i in range(60000)]
        table = ("\r\n".join(lines) + "\r\n").encode("cp1251")
        with tempfile.TemporaryDirectory() as directory:
            (pathlib.Path(directory) / "long.csv").write_bytes(table)
            expected = subprocess.run([SCORER, "long.csv"], cwd=directory, capture_output=True,
                                      check=False).stdout
        self.assertEqual(scored_in_page("long.csv", table), expected)
        self.assertGreater(driver.execute_script("return window.workersMade"), 2)

    def test_a_table_too_large_to_hold_is_refused_before_it_is_read(self):
        # WebKit hands a page opened from a file its tables only whole.
        with tempfile.TemporaryDirectory() as directory:
            large = pathlib.Path(directory) / "large.csv"
            with large.open("wb") as sparse:
                sparse.truncate(600 << 20)  # no disk is spent on it
            driver.find_element("id", "tableFile").send_keys(str(large))
            status = ""
            for _ in range(100):
                status = driver.find_element("id", "tableStatus").text
                if "512 МБ" in status:
                    break
                time.sleep(0.1)
        self.assertIn("«large.csv»: файл больше 512 МБ", status)
        self.assertFalse(driver.find_element("id", "tableSave").is_displayed())

    def test_a_workbook_comes_back_as_quorvel_score_writes_it(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        with tempfile.TemporaryDirectory() as directory:
            path = pathlib.Path(directory) / "group.ods"
            content = ("<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:"
                       "xmlns:office:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:"
                       "table:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                       "<office:body><office:spreadsheet><table:table table:name=\"Группа\">" +
                       "".join("<table:table-row>" + "".join(
                           f"<table:table-cell office:value-type=\"string\"><text:p>{v}</text:p>"
                           "</table:table-cell>" for v in row.split(";")) + "</table:table-row>"
                           for row in ["Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4",
                                       "ж;41;" + ";".join(["5,5"] * 16), "м;15;" + ";".join(["6"] * 16)]) +
                       "</table:table></office:spreadsheet></office:body></office:document-content>")
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
                book.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
                book.writestr("content.xml", content)
            subprocess.run([SCORER, "group.ods", "-o", "scored.ods"], cwd=directory, check=False)
            expected = parts((pathlib.Path(directory) / "scored.ods").read_bytes())
            data = path.read_bytes()
        self.assertEqual(parts(scored_in_page("group.ods", data)), expected)


HEADER = "Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4"
ENTRIES = "5;6;4;7;5;6;5;4;6;5;6;4;5;6;5;4"
CATCH_SAVED = (pathlib.Path(__file__).parent / "catch_saved.js").read_text(encoding="utf-8")


def wait_for(condition, timeout=60):
    """Until the script condition holds in the page."""
    for _ in range(timeout * 10):
        if driver.execute_script(condition):
            return
        time.sleep(0.1)
    raise AssertionError(f"never: {condition}")


class PanelInWebKit(unittest.TestCase):
    def test_a_second_file_cancel_and_a_partial_save(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        driver.execute_script(CATCH_SAVED)
        status = 'document.getElementById("tableStatus").textContent'
        with tempfile.TemporaryDirectory() as directory:
            folder = pathlib.Path(directory)
            large, small, broken = folder / "large.csv", folder / "small.csv", folder / "broken.csv"
            with large.open("w", encoding="utf-8") as table:
                table.write(HEADER + "\n")
                table.writelines(f"м;30;{ENTRIES}\n" for _ in range(2_500_000))
            small.write_text(f"{HEADER}\nж;41;{ENTRIES}\n", encoding="utf-8")
            broken.write_text(f"{HEADER}\nм;30;{ENTRIES}\n\"м\"x;30;{ENTRIES}\nм;30;{ENTRIES}\n",
                              encoding="utf-8")
            chooser = driver.find_element("id", "tableFile")

            # A second file takes the place of the first, with its own outcome.
            chooser.send_keys(str(large))
            wait_for(f"return {status}.includes('прочитано')")
            chooser.send_keys(str(small))
            wait_for('return !document.getElementById("tableSave").hidden')
            self.assertIn("«small.csv»: строк обработано: 1, отклонено: 0",
                          driver.execute_script(f"return {status}"))
            self.assertEqual(driver.execute_script(
                'return [...document.querySelectorAll("#tableMessages li")].map((li) => li.textContent)'),
                ["Обработка «large.csv» отменена: выбран другой файл."])

            # «Отмена»: nothing to save, the focus back on the chooser.
            chooser.send_keys(str(large))
            wait_for(f"return {status}.includes('прочитано')")
            driver.find_element("id", "tableCancel").click()
            wait_for('return document.getElementById("tableWork").hidden')
            self.assertIn("отменена", driver.execute_script(f"return {status}"))
            self.assertFalse(driver.find_element("id", "tableSave").is_displayed())
            wait_for('return document.activeElement.id === "tableFile"', timeout=5)

            # A table that stops part way is saved only as partial.
            chooser.send_keys(str(broken))
            wait_for('return !document.getElementById("tableSave").hidden')
            self.assertIn("файл будет неполным", driver.execute_script(f"return {status}"))
            driver.find_element("id", "tableSave").click()
            wait_for("return window.savedFile !== null", timeout=10)
            saved = driver.execute_script("return window.savedFile")
        self.assertEqual(saved["name"], "broken-результаты-неполные.csv")
        self.assertEqual(saved["text"].count("\n"), 2)  # the header and the first row


class SheetDialogInWebKit(unittest.TestCase):
    STATUS = 'return document.getElementById("sheetStatus").textContent'

    def setUp(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        driver.execute_script(CATCH_SAVED)

    @staticmethod
    def fill(fields):
        driver.execute_script("""
            for (const [id, value] of Object.entries(arguments[0])) {
                const e = document.getElementById(id);
                e.value = value;
                e.dispatchEvent(new Event("input"));
                e.dispatchEvent(new Event("change"));
            }""", fields)

    def sheet_of_a_retest(self, woman):
        """Age 31 and sixes entered, «Ввод», then Ctrl+P."""
        driver.execute_script(
            "document.getElementById('Age').value = '31';"
            "for (const name of quorvelDesign.entryBoxes.slice(1)) document.getElementById(name).value = '6';"
            f"document.querySelector('#{'Women' if woman else 'Man'} input').click();"
            "document.getElementById('Command1').click();")
        driver.find_element("id", "Age").click()
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("p").key_up(Keys.CONTROL).perform()
        wait_for('return document.getElementById("sheetDialog").open', timeout=5)

    def journal_chosen(self, journal):
        driver.find_element("id", "journalFile").send_keys(str(journal))
        wait_for(self.STATUS + ".includes('обследований: 1')", timeout=10)
        self.fill({"sheetCode": "K-7"})
        self.assertEqual(driver.execute_script(self.STATUS),
                         f"Из журнала «{journal.name}» на листе прежних обследований: 1.")
        self.assertIn('id="earlier-profile-1"', driver.execute_script("return quorvel.sheet()"))

    def saved_with_the_row(self):
        driver.find_element("id", "sheetToJournal").click()
        wait_for("return window.savedFile !== null", timeout=10)
        return driver.execute_script("return window.savedFile")

    def test_ctrl_p_the_fields_a_retest_from_the_journal_and_the_journal_saved(self):
        earlier = ("Шифр;Дата обследования;Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\r\n"
                   "K-7;01.12.2025;женский;30;" + ";".join(["4"] * 16) + "\r\n")
        with tempfile.TemporaryDirectory() as directory:
            journal = pathlib.Path(directory) / "journal.csv"
            journal.write_text(earlier, encoding="utf-8")
            self.sheet_of_a_retest(woman=True)
            self.fill({"sheetCode": "K-7", "sheetDate": "2026-12-01"})
            self.assertIn(">K-7</text>", driver.execute_script("return quorvel.sheet()"))
            self.journal_chosen(journal)
            saved = self.saved_with_the_row()
        self.assertEqual(saved["name"], "journal.csv")
        self.assertTrue(saved["text"].startswith(earlier))
        self.assertTrue(saved["text"][len(earlier):].startswith("K-7;01.12.2026;женский;31;6;6;"))
        self.assertIn("сохранён как загрузка «journal.csv»", driver.execute_script(self.STATUS))

    def test_a_book_journal_read_and_saved_with_the_row_added(self):
        book = openpyxl.Workbook()
        book.active.append(["Шифр", "Дата обследования", "Пол", "Возраст",
                            *"A B C E F G H I L M N O Q1 Q2 Q3 Q4".split()])
        book.active.append(["K-7", "01.12.2025", "мужской", 30, *[4] * 16])
        with tempfile.TemporaryDirectory() as directory:
            journal = pathlib.Path(directory) / "journal.xlsx"
            book.save(journal)
            self.sheet_of_a_retest(woman=False)
            self.journal_chosen(journal)
            saved = self.saved_with_the_row()
        self.assertEqual(saved["name"], "journal.xlsx")
        rows = list(openpyxl.load_workbook(io.BytesIO(base64.b64decode(saved["base64"]))).active.values)
        self.assertEqual(rows[1][:4], ("K-7", "01.12.2025", "мужской", 30))
        self.assertEqual(rows[2][:5], ("K-7", datetime.date.today().strftime("%d.%m.%Y"), "мужской", 31, 6))


def scored_in_page(name, data):
    """quorvel.scoreTable on a File of those bytes: the scored file's bytes."""
    got = driver.execute_async_script("""
        const [name, data, done] = arguments;
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        quorvel.scoreTable(new File([bytes], name)).then(async ({ table }) => {
            const scored = new Uint8Array(await table.arrayBuffer());
            let text = "";
            for (let i = 0; i < scored.length; i += 8192) text += String.fromCharCode(...scored.subarray(i, i + 8192));
            done(btoa(text));
        }, (e) => done(String(e)));
    """, name, base64.b64encode(data).decode())
    if "Error" in got:
        raise AssertionError(got)
    return base64.b64decode(got)


def parts(book):
    """A book's archive as its parts' names, in order, and bytes."""
    with zipfile.ZipFile(io.BytesIO(book)) as archive:
        return [(name, archive.read(name)) for name in archive.namelist()]


if __name__ == "__main__":
    unittest.main()
