"""«Лист результатов» on the page in Chromium, driven as a person would: the
dialog from Ctrl+P and the menu item, the fields on the printed sheet, the
journal written back into the chosen file (the File System Access API,
whose pickers a test cannot answer, stood in for by a file handle of the
test's own) and read back by quorvel-score and LibreOffice, a retest's
earlier examination from it, an examination loaded back into the window.
Run by CTest with QUORVEL_PAGE and QUORVEL_SCORER."""

import base64
import datetime
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import browser

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "batch" / "tests"))
import workbook_books  # noqa: E402  (LibreOffice's conversion and openpyxl's cells)

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()
SCORER = os.environ["QUORVEL_SCORER"]
ENTRIES = ["Age", "A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"]

# A file handle of the test's own where the page asks the browser for one:
# what the page writes stays in window.journalBytes.
FAKE_PICKERS = """
window.journalBytes = arguments[0] ? Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0)) : null;
const name = arguments[1] ?? "журнал.csv";
const handle = {
    name,
    getFile: async () => new File([window.journalBytes ?? new Uint8Array()], name),
    createWritable: async () => {
        const parts = [];
        return { write: async (bytes) => { parts.push(bytes); },
                 close: async () => { window.journalBytes = new Uint8Array(await new Blob(parts).arrayBuffer()); } };
    },
};
window.showSaveFilePicker = async () => handle;
window.showOpenFilePicker = async () => [handle];
"""

driver = None


def setUpModule():
    global driver
    driver = browser.start("ru")


def tearDownModule():
    browser.stop(driver)


class SheetDialog(unittest.TestCase):
    def setUp(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-sheet-dialog-"))

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def element(self, name):
        return driver.find_element(By.ID, name)

    def score(self, age, factor, woman=False):
        driver.execute_script(
            "const [age, factor, woman] = arguments;"
            "document.getElementById('Age').value = age;"
            "for (const name of quorvelDesign.entryBoxes.slice(1)) document.getElementById(name).value = factor;"
            "document.querySelector(woman ? '#Women input' : '#Man input').click();"
            "document.getElementById('Command1').click();", age, factor, woman)
        WebDriverWait(driver, 5).until(lambda _: self.element("FM1").get_attribute("value") or
                                       self.element("FW1").get_attribute("value"))

    def ctrl_p(self):
        self.element("Age").click()
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("p").key_up(Keys.CONTROL).perform()

    def dialog_open(self, name="sheetDialog"):
        return driver.execute_script(f"return document.getElementById('{name}').open")

    def fill(self, code, day, form="", examiner="", texts=True):
        driver.execute_script(
            "const [code, day, form, examiner, texts] = arguments;"
            "const set = (id, value) => { const e = document.getElementById(id);"
            "  if (e.type === 'checkbox') e.checked = value; else e.value = value;"
            "  e.dispatchEvent(new Event('input')); e.dispatchEvent(new Event('change')); };"
            "set('sheetCode', code); set('sheetDate', day); set('sheetForm', form);"
            "set('sheetExaminer', examiner); set('sheetTexts', texts);",
            code, day, form, examiner, texts)

    def status(self):
        return self.element("sheetStatus").text

    def print_pdf(self):
        printed = driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
        path = self.work / "printed.pdf"
        path.write_bytes(base64.b64decode(printed["data"]))
        info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True, check=True).stdout
        text = subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, text=True,
                              check=True).stdout
        return info, text

    def test_without_a_result_one_line_says_the_sheet_needs_enter(self):
        for open_it in (self.ctrl_p, lambda: self.element("ResultSheet").click()):
            open_it()
            WebDriverWait(driver, 5).until(lambda _: driver.execute_script(
                "return document.getElementById('message').open"))
            self.assertEqual(self.element("messageText").text,
                             "Лист результатов составляется по результатам: сначала нажмите «Ввод».")
            self.assertFalse(self.dialog_open())
            self.element("messageOk").click()

    def test_the_fields_stand_on_the_printed_sheet(self):
        self.score("30", "5", woman=True)
        self.ctrl_p()
        WebDriverWait(driver, 5).until(lambda _: self.dialog_open())
        self.assertEqual(self.element("sheetDate").get_attribute("value"),
                         datetime.date.today().isoformat())  # today by default
        self.fill("2026-017 <b>", "2026-12-20", "A", "Петрова Е. В.")
        # The preview shows the sheet's pages.
        self.assertEqual(driver.execute_script(
            "return document.querySelectorAll('#sheetPreview > svg').length"), 2)
        info, text = self.print_pdf()
        self.assertRegex(info, r"Pages:\s+2\n")
        for expected in ("2026-017 <b>", "20.12.2026", "Форма: A", "Психолог: Петрова Е. В.",
                         "Пояснения к шкалам"):
            self.assertIn(expected, text)
        self.assertNotIn("Сброс", text)
        # Without the interpretation texts, one page.
        self.fill("2026-017", "2026-12-20", texts=False)
        info, text = self.print_pdf()
        self.assertRegex(info, r"Pages:\s+1\n")
        self.assertNotIn("Пояснения к шкалам", text)
        self.element("sheetClose").click()
        self.assertFalse(self.dialog_open())
        # The menu item opens the same dialog, the fields as they were.
        self.element("ResultSheet").click()
        self.assertTrue(self.dialog_open())
        self.assertEqual(self.element("sheetCode").get_attribute("value"), "2026-017")

    def journal(self):
        return base64.b64decode(driver.execute_async_script(
            "const done = arguments[0]; const reader = new FileReader();"
            "reader.onload = () => done(reader.result.split(',')[1]);"
            "reader.readAsDataURL(new Blob([window.journalBytes]));"))

    def add_to_journal(self):
        said = self.status()
        self.element("sheetToJournal").click()
        WebDriverWait(driver, 10).until(lambda _: self.status() != said)
        return self.status()

    def test_a_journal_kept_as_a_book_is_made_added_to_and_read_back(self):
        for kind in ("xlsx", "ods"):
            with self.subTest(kind=kind):
                name = f"журнал.{kind}"
                # A new journal named as a book is that book.
                driver.get(PAGE.as_uri())
                driver.execute_async_script("quorvel.ready.then(arguments[0])")
                driver.execute_script(FAKE_PICKERS, "", name)
                self.score("30", "4", woman=True)
                self.ctrl_p()
                self.fill("K-7", "2025-12-01", "B", "Петрова")
                self.assertEqual(self.add_to_journal(), f"Обследование добавлено в журнал «{name}».")
                made = self.work / f"made.{kind}"
                made.write_bytes(self.journal())

                # The same journal as LibreOffice writes it, opened in the page:
                # a retest shows the earlier examination and is added after it.
                [own] = workbook_books.soffice_convert([made], kind, self.work / kind)
                driver.execute_script(FAKE_PICKERS, base64.b64encode(own.read_bytes()).decode(), name)
                self.element("sheetJournal").click()
                WebDriverWait(driver, 10).until(lambda _: "обследований: 1" in self.status())
                self.element("sheetClose").click()
                self.element("Command16").click()
                self.score("31", "6", woman=True)
                self.ctrl_p()
                self.fill("K-7", "2026-12-01")
                self.assertEqual(self.status(),
                                 f"Из журнала «{name}» на листе прежних обследований: 1.")
                self.assertEqual(self.add_to_journal(), f"Обследование добавлено в журнал «{name}».")
                added = self.work / f"added.{kind}"
                added.write_bytes(self.journal())
                sheet_part = "content.xml" if kind == "ods" else "xl/worksheets/sheet1.xml"
                self.assertEqual(workbook_books.changed_parts(own, added), [sheet_part])

                # LibreOffice reads both examinations, the results as numbers.
                [read] = (workbook_books.soffice_convert([added], "xlsx", self.work / "read")
                          if kind == "ods" else [added])
                cells = workbook_books.cells(read)
                header = [cells.get((1, column)) for column in range(1, 60)]
                self.assertEqual(header[:4], ["Шифр", "Дата обследования", "Форма", "Психолог"])
                self.assertEqual([cells.get((row, 1)) for row in (2, 3, 4)], ["K-7", "K-7", None])
                self.assertEqual(cells[(3, header.index("Возраст") + 1)], 31)
                for scale in ("FW1", "FW6"):
                    self.assertIsInstance(cells[(3, header.index(scale) + 1)], int)

    def test_the_journal_in_place_a_retest_from_it_and_an_examination_loaded_back(self):
        driver.execute_script(FAKE_PICKERS, "")
        self.score("30", "4", woman=True)
        self.ctrl_p()
        self.fill("K-7", "2025-12-01", "B", "Петрова")
        self.element("sheetToJournal").click()
        WebDriverWait(driver, 5).until(lambda _: "добавлено" in self.status())
        self.assertEqual(self.status(), "Обследование добавлено в журнал «журнал.csv».")
        journal = self.journal()
        self.assertTrue(journal.startswith("\ufeffШифр;Дата обследования;Форма;Психолог;Пол;Возраст;"
                                           .encode()))
        self.assertIn("\r\nK-7;01.12.2025;B;Петрова;женский;30;4;4;".encode(), journal)

        # Read back: quorvel-score scores the journal's row to the results it holds,
        # and LibreOffice opens it with the results as numbers.
        path = self.work / "журнал.csv"
        path.write_bytes(journal)
        scored = subprocess.run([SCORER, str(path)], capture_output=True, check=True).stdout
        header, row = scored.decode("utf-8-sig").splitlines()[:2]
        columns = header.split(";")
        held = journal.decode("utf-8-sig").splitlines()[1].split(";")
        self.assertEqual(row.split(";")[:len(held)], held)
        # As a Russian user opens it: ';' between fields, UTF-8, Russian numbers.
        profile = self.work / "soffice"
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                        "--infilter=CSV:59,34,76,1,,1049", "--convert-to", "xlsx", "--outdir",
                        str(self.work), str(path)], check=True, capture_output=True, timeout=300)
        cells = workbook_books.cells(self.work / "журнал.xlsx")
        for scale in ("FW1", "FW2", "FW3", "FW4", "FW5", "FW6"):
            value = cells[(2, columns.index(scale) + 1)]
            self.assertIsInstance(value, int, scale)
            self.assertEqual(str(value), held[columns.index(scale)])
        self.assertEqual(cells[(2, 1)], "K-7")

        # A year later: the same code, the earlier examination on the sheet.
        self.element("sheetClose").click()
        self.element("Command16").click()
        self.score("31", "6", woman=True)
        self.ctrl_p()
        self.fill("K-7", "2026-12-01")
        self.assertEqual(self.status(), "Из журнала «журнал.csv» на листе прежних обследований: 1.")
        sheet = driver.execute_script("return quorvel.sheet()")
        self.assertIn('id="earlier-profile-1"', sheet)
        self.assertIn(">01.12.2025</text>", sheet)
        # Another code: no history, and the dialog no longer says there is.
        self.fill("Z-0", "2026-12-01")
        self.assertEqual(self.status(), "Журнал «журнал.csv»: обследований: 1.")
        self.assertNotIn("earlier-profile", driver.execute_script("return quorvel.sheet()"))

        # «Журнал…»: the code typed, its examination loaded into the window.
        self.element("sheetJournal").click()
        WebDriverWait(driver, 5).until(lambda _: "обследований" in self.status())
        self.fill("K-7", "2026-12-01")
        options = driver.execute_script(
            "return [...document.getElementById('journalExaminations').options].map((o) => o.text)")
        self.assertEqual(options, ["01.12.2025: женский, возраст 30"])
        self.element("journalLoad").click()
        self.assertFalse(self.dialog_open())
        self.assertEqual([self.element(name).get_attribute("value") for name in ENTRIES],
                         ["30"] + ["4"] * 16)
        self.assertTrue(self.element("Women").find_element(By.TAG_NAME, "input").is_selected())

    def test_a_journal_that_cannot_take_the_row_is_left_as_it_was(self):
        driver.execute_script(FAKE_PICKERS, base64.b64encode(b"name;age\nx;30\n").decode())
        self.score("30", "5")
        self.ctrl_p()
        self.element("sheetJournal").click()
        WebDriverWait(driver, 5).until(lambda _: "нет столбцов" in self.status())
        self.element("sheetToJournal").click()
        WebDriverWait(driver, 5).until(lambda _: "нет столбцов" in self.status())
        self.assertEqual(self.journal(), b"name;age\nx;30\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
