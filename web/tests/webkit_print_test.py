"""The page printed by WebKitGTK's own print operation (its WebDriver has no
print command), through GObject introspection, in an Xvfb of its own: a
scored person's sheet comes out as its two A4 pages, with no blank page after them.
Run by CTest with QUORVEL_PAGE."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import browser

# GTK takes its display when it is imported: the X server first.
xvfb = browser.start_xvfb()

import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()

# Types the entries and presses «Ввод» as the page's own controls take them,
# then says so in the title.
SCORE = """
(async () => {
    await quorvel.ready;
    document.getElementById("Age").value = "30";
    for (const name of quorvelDesign.entryBoxes.slice(1)) document.getElementById(name).value = "5";
    document.getElementById("Command1").click();
    document.title = "scored";
})();
"""


def print_page(pdf):
    """Loads the page, scores the entries and prints to pdf with no margins,
    as a user who sets them to none in the print dialog."""
    window = Gtk.OffscreenWindow()
    view = WebKit2.WebView()
    window.add(view)
    window.show_all()
    outcome = {}

    def print_sheet():
        operation = WebKit2.PrintOperation.new(view)
        settings = Gtk.PrintSettings()
        settings.set_printer("Print to File")
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf")
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_URI, pathlib.Path(pdf).as_uri())
        operation.set_print_settings(settings)
        setup = Gtk.PageSetup()
        setup.set_paper_size(Gtk.PaperSize.new(Gtk.PAPER_NAME_A4))
        for side in ("top", "bottom", "left", "right"):
            getattr(setup, f"set_{side}_margin")(0, Gtk.Unit.MM)
        operation.set_page_setup(setup)
        operation.connect("finished", lambda *_: Gtk.main_quit())
        operation.connect("failed", lambda _, error: (outcome.update(error=str(error)), Gtk.main_quit()))
        operation.print_()
        return False

    def loaded(_, event):
        if event == WebKit2.LoadEvent.FINISHED:
            view.evaluate_javascript(SCORE, -1, None, None, None, None, None)

    def titled(*_):
        if view.get_title() == "scored":
            GLib.timeout_add(200, print_sheet)  # the sheet laid out for printing

    view.connect("load-changed", loaded)
    view.connect("notify::title", titled)
    view.load_uri(PAGE.as_uri())
    GLib.timeout_add_seconds(60, lambda: (outcome.update(error="timed out"), Gtk.main_quit()))
    Gtk.main()
    return outcome.get("error")


class WebKitPrint(unittest.TestCase):
    def test_the_sheet_prints_on_its_own_pages(self):
        pdf = pathlib.Path(tempfile.mkdtemp(prefix="quorvel-webkit-print-")) / "sheet.pdf"
        self.assertIsNone(print_page(pdf))
        info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True).stdout
        self.assertRegex(info, r"Pages:\s+2\n")
        self.assertRegex(info, r"Page size:.*\(A4\)")
        text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True,
                              check=True).stdout
        # pdftotext guesses the spaces from the glyphs' places: compared without them.
        spaceless = "".join(text.split())
        for expected in ["Возраст:30", "мужской", "Пояснениякшкалам"]:
            self.assertIn(expected, spaceless)


if __name__ == "__main__":
    try:
        unittest.main(verbosity=2)
    finally:
        xvfb.terminate()
        xvfb.wait()
