"""The page on a computer without PT Sans (nor the page's next choice,
Liberation Sans): headless Chromium with the faces hidden from fontconfig
shows the window's captions whole and prints the sheet in the PT Sans the page carries,
embedded in the PDF, every word inside the margins, with the lines the sheet
drew, every word where quorvel-score's PDF of the same person puts it. Run
by CTest with QUORVEL_PAGE and QUORVEL_SCORER."""

import base64
import datetime
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

CONFIG = pathlib.Path(__file__).resolve().parent / "without_pt_sans.conf"
WORK = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-fonts-"))
# Before the browser starts, which reads it once.
os.environ["FONTCONFIG_FILE"] = str(CONFIG)

import browser  # noqa: E402

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()
SCORER = os.environ["QUORVEL_SCORER"]
# The sheet's right margin, in points: 192 mm.
MARGIN = 192 / 25.4 * 72

driver = None


def setUpModule():
    global driver
    driver = browser.start("ru")


def tearDownModule():
    browser.stop(driver)


class WithoutTheSystemsFont(unittest.TestCase):
    def test_the_system_has_no_pt_sans(self):
        listed = subprocess.run(["fc-list", ":family=PT Sans"], capture_output=True, text=True,
                                check=True).stdout
        self.assertEqual(listed.strip(), "")

    def test_the_windows_captions_are_whole_in_the_pages_own_face(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        driver.execute_async_script("document.fonts.ready.then(arguments[0])")
        clipped = driver.execute_script("""
            return [...document.querySelectorAll(".control")]
                .filter((control) => control.id !== "Command15")  // all but hidden, as designed
                .filter((control) => {
                    const caption = control.querySelector(":scope > .caption") || control;
                    return caption.scrollWidth > caption.clientWidth;
                })
                .map((control) => control.id);""")
        self.assertEqual(clipped, [])
        # The captions are set in the page's own PT Sans.
        faces = driver.execute_script(
            "return [...document.fonts].filter((face) => face.status === 'loaded')"
            ".map((face) => face.family + ' ' + face.weight)")
        self.assertIn("PT Sans bold", faces)

    def test_the_sheet_prints_in_the_pages_own_pt_sans_inside_its_margins(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")
        driver.execute_script("""
            document.getElementById("Age").value = "34";
            for (const name of quorvelDesign.entryBoxes.slice(1)) document.getElementById(name).value = "5,5";
            document.querySelector("#Women input").click();
            document.getElementById("Command1").click();""")
        svg = driver.execute_script("return quorvel.sheet()")
        printed = driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
        pdf = WORK / "sheet.pdf"
        pdf.write_bytes(base64.b64decode(printed["data"]))

        fonts = subprocess.run(["pdffonts", str(pdf)], capture_output=True, text=True,
                               check=True).stdout.splitlines()[2:]
        self.assertTrue(fonts)
        for font in fonts:
            # Chromium names a web font it embeds after its sanitizer.
            self.assertRegex(font, r"OTS-derived-font|PTSans")
            self.assertEqual(font.split()[-5], "yes", font)  # embedded

        for word, _, _, right in words(pdf):
            self.assertLessEqual(right, MARGIN + 0.5, word)
        # Each of the sheet's paragraph lines is a line of the print.
        printed_text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True,
                                      text=True, check=True).stdout
        printed_lines = {" ".join(line.split()) for line in printed_text.splitlines()}
        for line in re.findall(r'<text id="line-[^"]*"[^>]*>([^<]*)</text>', svg):
            text = line.replace("&quot;", '"').replace("&amp;", "&")
            self.assertIn(" ".join(text.split()), printed_lines)

        # The same person's sheet from quorvel-score (examined today, as the
        # page's sheet says by default): every word in the same place, within
        # 0.4 mm (Qt's kerning moved words by up to 3 mm).
        table = WORK / "one.csv"
        today = datetime.date.today().strftime("%d.%m.%Y")
        table.write_text("Шифр;Дата;Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\n;" + today +
                         ";ж;34;" + ";".join(["5,5"] * 16) + "\n", encoding="utf-8")
        program = WORK / "program.pdf"
        subprocess.run([SCORER, str(table), "-o", "/dev/null", "--sheets", str(program),
                        "--sheet-id", "Шифр", "--sheet-date", "Дата"], capture_output=True, check=True)
        placed = {}
        for word, x, y, _ in words(program):
            placed.setdefault(word, []).append((x, y))
        printed_words = words(pdf)
        self.assertEqual(len(printed_words), sum(map(len, placed.values())))
        for word, x, y, _ in printed_words:
            on_the_line = [abs(x - at) for at, line in placed.get(word, []) if abs(y - line) < 2]
            self.assertTrue(on_the_line, (word, x, y))
            self.assertLess(min(on_the_line), 0.4 / 25.4 * 72, (word, x, y))


def words(pdf):
    """The PDF's words, each with its left edge, top and right edge, in points."""
    boxes = subprocess.run(["pdftotext", "-bbox", str(pdf), "-"], capture_output=True, text=True,
                           check=True).stdout
    return [(word, float(x), float(y), float(right)) for x, y, right, word in re.findall(
        r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<', boxes)]


if __name__ == "__main__":
    unittest.main(verbosity=2)
