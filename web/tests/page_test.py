"""The web page in a real browser, driven as a person would: click, type,
Tab, Enter, Esc. Run by CTest with QUORVEL_PAGE (the page), QUORVEL_TABLE
(the control table as JSON), QUORVEL_CASES (the command cases that the
desktop window runs too) and QUORVEL_LANGUAGE (ru or en)."""

import base64
import json
import os
import pathlib
import subprocess
import tempfile
import unittest

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import browser

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()
TABLE = json.loads(pathlib.Path(os.environ["QUORVEL_TABLE"]).read_text(encoding="utf-8"))
CASES = json.loads(pathlib.Path(os.environ["QUORVEL_CASES"]).read_text(encoding="utf-8"))
LANGUAGE = os.environ.get("QUORVEL_LANGUAGE", "ru")

ENTRIES = ["Age", "A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"]
RESULTS = ["FM1", "FM2", "FM3", "FM4", "FM5", "FM6", "FW1", "FW2", "FW3", "FW4", "FW5", "FW6", "Psex"]
CONTROLS = {control["name"]: control for control in TABLE["controls"]}
# The table panel's controls that take the focus before a table is chosen.
PANEL_ORDER = ["tableFile", "tableRaw", "tableGroupBy"]
KEYBOARD_ORDER = [c["name"] for c in sorted(TABLE["controls"], key=lambda c: c["tabStop"]) if c["tabStop"]]

driver = None


def depends_on_language(test):
    """Marks a test whose outcome depends on the browser's language: it runs
    in every language tested; the others run in Russian alone."""
    test.depends_on_language = True
    return test


def load_tests(loader, tests, pattern):
    if LANGUAGE == "ru":
        return tests
    chosen = unittest.TestSuite()
    for case in (t for suite in tests for t in suite):
        if getattr(getattr(case, case._testMethodName), "depends_on_language", False):
            chosen.addTest(case)
    return chosen


def setUpModule():
    global driver
    driver = browser.start(LANGUAGE)


def tearDownModule():
    browser.stop(driver)


class PageCase(unittest.TestCase):
    def setUp(self):
        driver.get(PAGE.as_uri())
        driver.execute_async_script("quorvel.ready.then(arguments[0])")

    def element(self, name):
        return driver.find_element(By.ID, name)

    def type_into(self, name, text):
        box = self.element(name)
        box.clear()
        if text:
            box.send_keys(text)

    def type_entries(self, age, factors):
        """Types the seventeen entries as a person would: into the age box,
        then Tab to each factor's box in turn."""
        keys = [age]
        for factor in factors:
            keys += [Keys.TAB, factor]
        self.click("Age")
        self.press(*[k for k in keys if k])

    def click(self, name):
        self.element(name).click()

    def press(self, *keys):
        browser.press(driver, *keys)

    def shift_tab(self):
        browser.shift_tab(driver)

    def focused(self):
        return browser.focused(driver)

    def assertFocused(self, name):
        """The focus on the control named, waited for: a dialog's closing
        hands the focus back after its own events, later on a loaded machine."""
        try:
            WebDriverWait(driver, 5).until(lambda _: self.focused() == name)
        except TimeoutException:
            pass
        self.assertEqual(self.focused(), name)

    def texts(self, names):
        return [self.element(name).get_attribute("value") for name in names]

    def checked(self, option):
        return self.element(option).find_element(By.TAG_NAME, "input").is_selected()

    def dialog_open(self):
        return driver.execute_script("return document.getElementById('message').open")

    def take_message(self, close_with="click"):
        """The open message box's title, text and buttons; then closes it."""
        WebDriverWait(driver, 5).until(lambda _: self.dialog_open())
        shown = driver.execute_script(
            "const d = document.getElementById('message');"
            "return {title: document.getElementById('messageTitle').textContent,"
            " text: document.getElementById('messageText').textContent,"
            " buttons: d.querySelectorAll('button').length, modal: d.matches(':modal'),"
            " role: d.getAttribute('role') || 'dialog'}")
        if close_with == "click":
            self.click("messageOk")
        else:
            self.press(close_with)
        WebDriverWait(driver, 5).until(lambda _: not self.dialog_open())
        return shown

    def score_uniform(self, age, factor):
        self.type_entries(age, [factor] * 16)
        self.click("Command1")


class Layout(PageCase):
    def rect(self, name):
        return driver.execute_script(
            "const c = document.getElementById('client').getBoundingClientRect();"
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return [r.left - c.left, r.top - c.top, r.width, r.height]", name)

    def test_every_control_at_its_place_and_size(self):
        for control in TABLE["controls"]:
            with self.subTest(control=control["name"]):
                left, top = 0, 0
                parent = control
                while parent:  # places are relative to the container
                    left += parent["left"]
                    top += parent["top"]
                    parent = CONTROLS.get(parent["parent"])
                px = lambda twips: (twips + 7) // 15
                expected = [sum(px(CONTROLS[n]["left"]) for n in self.chain(control)),
                            sum(px(CONTROLS[n]["top"]) for n in self.chain(control)),
                            px(control["width"]), px(control["height"])]
                self.assertEqual([round(v) for v in self.rect(control["name"])], expected)

    def chain(self, control):
        names = []
        while control:
            names.append(control["name"])
            control = CONTROLS.get(control["parent"])
        return names

    def test_client_area_and_title(self):
        # document.title drops the caption's final space; the element keeps it.
        self.assertEqual(driver.execute_script("return document.querySelector('title').textContent"),
                         TABLE["windowCaption"])
        size = driver.execute_script(
            "const r = document.getElementById('client').getBoundingClientRect();"
            "return [r.width, r.height, getComputedStyle(document.getElementById('client')).backgroundColor]")
        self.assertEqual(size, [TABLE["clientWidth"], TABLE["clientHeight"], "rgb(192, 192, 192)"])

    def test_colours_fonts_and_captions(self):
        faces = '"MS Sans Serif", "PT Sans", "Liberation Sans", sans-serif'
        sizes = {"small-bold": ("11px", "700"), "small-regular": ("11px", "400"), "large-bold": ("13px", "700")}
        for control in TABLE["controls"]:
            with self.subTest(control=control["name"]):
                style = driver.execute_script(
                    "const e = document.getElementById(arguments[0]); const s = getComputedStyle(e);"
                    "const caption = e.querySelector(':scope > .caption') || e;"
                    "return {bg: s.backgroundColor, fg: s.color, family: s.fontFamily, size: s.fontSize,"
                    " weight: s.fontWeight, text: caption.textContent,"
                    " clipped: caption.scrollWidth > caption.clientWidth,"
                    " captionRoom: caption === e ? 0 : e.clientWidth - caption.getBoundingClientRect().width}",
                    control["name"])
                self.assertEqual(style["family"], faces)
                self.assertEqual((style["size"], style["weight"]), sizes[control["font"]])
                if control["background"]:
                    self.assertEqual(style["bg"], rgb(control["background"]))
                if control["foreground"]:
                    self.assertEqual(style["fg"], rgb(control["foreground"]))
                if control["kind"] != "entry":
                    self.assertEqual(style["text"], control["caption"])
                if control["caption"] and control["name"] != "Command15":
                    self.assertFalse(style["clipped"], "caption cut off")
                    self.assertGreaterEqual(style["captionRoom"], 0, "panel caption wider than its panel")

    def test_initial_contents_and_names(self):
        self.assertEqual(self.texts(ENTRIES + RESULTS), [""] * 25 + [" "] + [""] * 4)
        self.assertEqual({self.element(name).tag_name for name in ENTRIES + RESULTS}, {"input"})
        for control in TABLE["controls"]:
            if control["kind"] in ("entry", "panel") or control["name"].startswith("Command") and control["caption"] == "?":
                with self.subTest(control=control["name"]):
                    self.assertEqual(self.element(control["name"]).accessible_name, control["spokenName"])
        self.assertEqual(self.element("menubar").get_attribute("role"), "menubar")
        items = driver.find_elements(By.CSS_SELECTOR, "#menubar [role=menuitem]")
        self.assertEqual([(i.get_attribute("id"), i.text) for i in items],
                         [(m["name"], m["caption"]) for m in TABLE["menu"]])

    def test_psychological_sex_button_is_all_but_hidden(self):
        visible = driver.execute_script(
            "const b = document.getElementById('Command15').getBoundingClientRect();"
            "const p = document.getElementById('Frame4').getBoundingClientRect();"
            "return Math.min(b.right, p.right) - Math.max(b.left, p.left)")
        self.assertEqual(visible, 1)


def rgb(hex_colour):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return f"rgb({r}, {g}, {b})"


class Commands(PageCase):
    def test_start_selects_and_focuses_man(self):
        self.assertTrue(self.checked("Man"))
        self.assertFalse(self.checked("Women"))
        self.assertFocused("Man")

    def test_enter_scores_the_chosen_sex(self):
        for case in CASES["scored"]:
            with self.subTest(case=case["name"]):
                self.setUp()
                self.click(case["sex"])
                self.type_entries(case["age"], case["factors"])
                self.click("Command1")
                self.assertEqual(self.texts(RESULTS), case["results"])
                self.assertFocused("Command1")
                self.assertTrue(self.checked(case["sex"]))
                self.assertFalse(self.dialog_open())

    def test_other_sex_keeps_its_scores(self):
        self.score_uniform("30", "5")
        self.click("Women")
        self.click("Command1")
        self.assertEqual(self.texts(RESULTS), CASES["bothSexes"]["results"])

    @depends_on_language
    def test_decimal_mark_of_the_browsers_language(self):
        cases = [c for c in CASES["decimalMarks"]["cases"] if c["language"] == LANGUAGE]
        self.assertTrue(cases)
        for case in cases:
            with self.subTest(factor=case["factor"]):
                self.setUp()
                self.score_uniform("30", case["factor"])
                if "message" in case:
                    self.assertEqual(self.take_message(Keys.ENTER)["text"], case["message"])
                    self.assertEqual(self.texts(["FM5"]), [""])
                else:
                    self.assertFalse(self.dialog_open())
                    self.assertEqual(self.texts(["FM5"]), [case["FM5"]])

    def test_reset_clears_the_entries_only(self):
        for case in CASES["clearing"]["cases"]:
            with self.subTest(case=case["name"]):
                self.setUp()
                self.score_uniform("30", "5")
                self.click("Women")
                self.type_into("FW2", "typed")
                results = self.texts(RESULTS)
                if case["escape"]:
                    target = self.element(case["from"])
                    if case["from"] in ("Man", "Women"):
                        target = target.find_element(By.TAG_NAME, "input")
                    driver.execute_script("arguments[0].focus()", target)
                    self.press(Keys.ESCAPE)
                else:
                    self.click(case["from"])
                self.assertEqual(self.texts(ENTRIES), [""] * 17)
                self.assertEqual(self.texts(RESULTS), results)
                self.assertTrue(self.checked("Man"))
                self.assertFalse(self.checked("Women"))
                self.assertFocused("Man")

    def test_new_processing_clears_everything(self):
        self.click("Women")
        self.score_uniform("30", "5")
        self.type_into("FM1", "typed")
        self.click("Command16")
        self.assertEqual(self.texts(ENTRIES + RESULTS), [""] * 30)
        self.assertTrue(self.checked("Man"))
        self.assertFocused("Man")

    def test_enter_key_in_a_box_presses_no_button(self):
        self.type_entries("30", ["5"] * 16)
        for name in ("Age", "Q4", "FM1", "Psex"):
            self.element(name).send_keys(Keys.ENTER)
        self.assertFalse(self.dialog_open())
        self.assertEqual(self.texts(RESULTS), [""] * 8 + [" "] + [""] * 4)

    def test_psychological_sex_button_does_nothing(self):
        self.score_uniform("30", "5")
        before = self.texts(RESULTS + ENTRIES)
        driver.execute_script("document.getElementById('Command15').focus()")
        self.press(Keys.SPACE)
        driver.execute_script("document.getElementById('Command15').click()")
        self.assertFalse(self.dialog_open())
        self.assertEqual(self.texts(RESULTS + ENTRIES), before)

    def test_exit_empties_the_page_and_ends_it(self):
        self.score_uniform("30", "5")
        # A tab the page did not open itself may not be closed by it: the page
        # empties itself and says so instead.
        self.click("Command17")
        WebDriverWait(driver, 5).until(
            lambda _: driver.execute_script("return document.getElementById('Form1') === null"))
        ended = self.element("ended")
        self.assertTrue(ended.is_displayed())
        self.assertIn("страницу можно закрыть", ended.text)
        self.assertEqual(driver.find_elements(By.TAG_NAME, "input"), [])


class Refusals(PageCase):
    """Every refused case of the window's checks: its message and its focus."""

    def test_failed_checks_show_their_message_and_move_the_focus(self):
        for case in CASES["refused"]:
            with self.subTest(case=case["name"]):
                self.setUp()
                self.score_uniform("30", "5")
                before = self.texts(RESULTS)
                self.click("Women")
                text = case["text"] * case.get("repeat", 1)
                if len(text) > 100:  # typing a hundred thousand keys takes minutes
                    driver.execute_script("document.getElementById(arguments[0]).value = arguments[1]",
                                          case["box"], text)
                else:
                    self.type_into(case["box"], text)
                entries = self.texts(ENTRIES)
                self.click("Command1")
                shown = self.take_message("click")
                self.assertEqual(shown["text"], case["message"])
                self.assertEqual(shown["title"], TABLE["title"])
                self.assertFocused(case["focus"])
                self.assertEqual(self.texts(RESULTS), before)
                self.assertEqual(self.texts(ENTRIES), entries)
                self.assertTrue(self.checked("Women"))


class Keyboard(PageCase):
    def test_tab_walks_the_keyboard_order_and_wraps(self):
        # The option group is one stop, entered at its selected option; the
        # table panel follows the window's own controls.
        expected = [n for n in KEYBOARD_ORDER if n != "Women"][1:] + PANEL_ORDER + ["Man", "Age"]
        forward = []
        for _ in expected:
            self.press(Keys.TAB)
            forward.append(self.focused())
        self.assertEqual(forward, expected)
        self.assertTrue(self.checked("Man"))
        backward = []
        for _ in range(len(PANEL_ORDER) + 3):
            self.shift_tab()
            backward.append(self.focused())
        self.assertEqual(backward, ["Man", *reversed(PANEL_ORDER), "Command17", "Command16"])

    def test_arrows_move_inside_the_option_group_and_select(self):
        self.press(Keys.ARROW_RIGHT)
        self.assertFocused("Women")
        self.assertTrue(self.checked("Women"))
        self.press(Keys.TAB)
        self.assertFocused("Age")
        self.shift_tab()
        self.assertFocused("Women")
        self.assertTrue(self.checked("Women"))
        self.press(Keys.ARROW_LEFT)
        self.assertTrue(self.checked("Man"))

    def test_the_all_but_hidden_button_takes_the_focus_and_nothing_scrolls(self):
        panel = "document.getElementById('Frame4')"
        caption = driver.execute_script(f"return {panel}.querySelector('.caption').getBoundingClientRect().left")
        self.click("Psex")
        self.press(Keys.TAB)
        self.assertFocused("Command15")
        self.assertEqual(driver.execute_script(f"return {panel}.scrollLeft"), 0)
        self.assertEqual(driver.execute_script(
            f"return {panel}.querySelector('.caption').getBoundingClientRect().left"), caption)

    def test_tab_brings_each_control_into_view_on_a_small_screen(self):
        # 200% zoom on a 1024x768 screen: a 512x384 view of the page.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 512, "height": 384, "deviceScaleFactor": 2, "mobile": False})
        try:
            self.setUp()
            outside = []
            for _ in KEYBOARD_ORDER[1:]:
                self.press(Keys.TAB)
                inside = driver.execute_script(
                    "const box = document.activeElement.getBoundingClientRect();"
                    "const view = document.documentElement;"
                    "return box.top >= 0 && box.left >= 0 && box.bottom <= view.clientHeight"
                    " && box.right <= view.clientWidth;")
                if not inside:
                    outside.append(self.focused())
            self.assertEqual(outside, [])
            self.assertGreater(driver.execute_script("return window.scrollY"), 0)
        finally:
            driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_shift_tab_without_a_key_name_still_goes_back(self):
        # As WebKitGTK sends it: no key name, but the code and key code of Tab.
        self.click("Age")
        driver.execute_script(
            "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: 'Unidentified',"
            " code: 'Tab', keyCode: 9, shiftKey: true, bubbles: true, cancelable: true}))")
        self.assertFocused("Man")

    def test_whole_use_by_keyboard(self):
        self.press(Keys.TAB, "30")
        for _ in range(16):
            self.press(Keys.TAB, "5")
        self.press(Keys.TAB)
        self.assertFocused("Command1")
        self.press(Keys.SPACE)
        self.assertEqual(self.texts(["FM1", "FM4", "Psex"]), ["5", "4", "Мужской профиль"])
        self.press(Keys.ESCAPE)
        self.assertEqual(self.texts(["Age", "FM1"]), ["", "5"])


class Messages(PageCase):
    def test_question_buttons_and_menu_items_show_their_texts(self):
        self.type_into("Age", "абв")  # at any time, also with wrong entries
        for name, text in TABLE["texts"].items():
            with self.subTest(control=name):
                self.click(name)
                shown = self.take_message("click")
                self.assertEqual(shown["text"], text)
                self.assertEqual(shown["title"], TABLE["title"])
                self.assertEqual(shown["buttons"], 1)
                self.assertTrue(shown["modal"])
                self.assertEqual(shown["role"], "dialog")
                if name.startswith("Command"):
                    self.assertFocused(name)
        self.assertEqual(self.texts(["Age"]), ["абв"])
        self.assertTrue(self.checked("Man"))

    def test_message_closes_with_enter_escape_or_click_and_blocks_the_window(self):
        for close_with in (Keys.ENTER, Keys.ESCAPE, "click"):
            with self.subTest(close_with=close_with):
                self.type_into("Age", "42")
                self.click("Command3")
                WebDriverWait(driver, 5).until(lambda _: self.dialog_open())
                # The window takes no input while the box is open.
                blocked = driver.execute_script(
                    "const r = document.getElementById('Command16').getBoundingClientRect();"
                    "const hit = document.elementFromPoint(r.left + 5, r.top + 5);"
                    "return !hit || hit.closest('dialog') !== null || hit.id !== 'Command16'")
                self.assertTrue(blocked)
                self.take_message(close_with)
                # Esc closed the box and did not also empty the entries.
                self.assertEqual(self.texts(["Age"]), ["42"])
                self.assertFocused("Command3")

    def test_markup_in_an_entry_stays_text(self):
        self.type_entries("<img src=x onerror=alert(1)>", ["5"] * 16)
        self.click("Command1")
        shown = self.take_message("click")
        self.assertEqual(shown["text"], 'Значение в поле "Возраст" не является числом, проверьте и исправьте')
        self.assertEqual(driver.find_elements(By.CSS_SELECTOR, "#messageText *"), [])


class ScoreCall(PageCase):
    def test_arguments_are_checked_not_guessed(self):
        entries = ", ".join(f"{name}: '5'" for name in ENTRIES[1:])
        for sex in ["'F'", "'ж'", "undefined", "'Male'"]:
            with self.subTest(sex=sex):
                error = driver.execute_script(
                    f"try {{ quorvel.score({{sex: {sex}, age: '30', {entries}}}); return null; }}"
                    " catch (e) { return e.name + ': ' + e.message; }")
                self.assertTrue(error and error.startswith("TypeError: quorvel.score: sex"), error)
        for mark in ["''", "',,'", "5", "null"]:
            with self.subTest(mark=mark):
                error = driver.execute_script(
                    f"try {{ quorvel.score({{sex: 'male', age: '30', {entries}}}, {mark}); return null; }}"
                    " catch (e) { return e.name + ': ' + e.message; }")
                self.assertTrue(error and "decimal mark" in error, error)
        outcome = driver.execute_script(f"return quorvel.score({{sex: 'female', age: '30', {entries}}}, ',')")
        self.assertEqual(outcome["results"]["FW1"], "4")

    def test_entries_too_large_for_the_module_run_out_of_memory_and_nothing_else(self):
        entries = ", ".join(f"{name}: huge" for name in ENTRIES[1:])
        error = driver.execute_script(
            "const huge = '5'.repeat(50e6);"
            f"try {{ quorvel.score({{sex: 'male', age: huge, {entries}}}); return null; }}"
            " catch (e) { return e.message; }")
        self.assertEqual(error, "quorvel.score: недостаточно памяти")
        self.assertEqual(driver.execute_async_script("quorvel.ready.then(() => arguments[0](1))"), 1)
        outcome = driver.execute_script(
            "return quorvel.score({sex: 'male', age: '30', " +
            ", ".join(f"{name}: '5'" for name in ENTRIES[1:]) + "})")
        self.assertIn("FM1", outcome["results"])


class ResultSheet(PageCase):
    """Printing, as the browser's print or "Save as PDF" does it (Chromium's
    DevTools print command with the page's own page size), read back with
    poppler's pdftotext."""

    def print_pdf(self):
        printed = driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
        path = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-print-")) / "page.pdf"
        path.write_bytes(base64.b64decode(printed["data"]))
        info = subprocess.run(["pdfinfo", str(path)], capture_output=True, text=True,
                              check=True).stdout
        text = subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True,
                              text=True, check=True).stdout
        return info, text

    def sheet(self):
        return driver.execute_script("return quorvel.sheet()")

    def score_woman(self):
        half = "5,5" if LANGUAGE == "ru" else "5.5"
        self.type_entries("30", ["5", half] + ["5"] * 14)
        self.click("Women")
        self.click("Command1")
        return half

    @depends_on_language
    def test_printing_gives_the_sheet_of_the_shown_results_on_a4(self):
        half = self.score_woman()
        # Edited after "Ввод": not what the shown results came from.
        self.type_into("Age", "44")
        self.assertIn("Возраст: 30", self.sheet())
        info, text = self.print_pdf()
        # One printed page for each of the sheet's pages, and no blank one.
        sheet_pages = driver.execute_script(
            "return new DOMParser().parseFromString(quorvel.sheet(), 'image/svg+xml')"
            ".documentElement.viewBox.baseVal.height / 297")
        self.assertRegex(info, rf"Pages:\s+{round(sheet_pages)}\n")
        self.assertRegex(info, r"Page size:.*\(A4\)")
        for expected in ["Возраст: 30", half, "женский", self.element("Psex").get_attribute("value"),
                         "Романтичность-приземленность", "Экзальтированность - строгость",
                         "Пояснения к шкалам"]:
            self.assertIn(expected, text)
        for absent in ["Возраст: 44", "Ввод", "Сброс", "Новая обработка", "Выход",
                       "Безмятежность-озабоченность"]:
            self.assertNotIn(absent, text)

    def test_reset_keeps_the_sheet_and_new_processing_ends_it(self):
        self.assertIsNone(self.sheet())
        _, text = self.print_pdf()
        self.assertIn("Ввод", text)  # the window, as before any result
        self.score_woman()
        self.click("Command2")
        self.assertIsNotNone(self.sheet())
        self.assertIn("Женщины", self.print_pdf()[1])
        self.click("Command16")
        self.assertIsNone(self.sheet())
        _, text = self.print_pdf()
        self.assertIn("Новая обработка", text)
        self.assertNotIn("Пояснения к шкалам", text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
