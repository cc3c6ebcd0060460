"""The web page's figures, each beside a floor measured in the same run:
its size, the time from navigation to taking input against a blank page with
one text box
(focused, as Quorvel's first control is), and one "Ввод" through the page's script and module.

    page_bench.py PAGE NATIVE_ENTER_NS
"""

import os
import pathlib
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "web" / "tests"))
import browser  # noqa: E402

PERSON = {"sex": "female", "age": "25", "A": "7", "B": "3", "C": "6", "E": "8", "F": "4", "G": "9",
          "H": "2", "I": "5", "L": "10", "M": "1", "N": "6", "O": "3", "Q1": "7", "Q2": "2",
          "Q3": "8", "Q4": "4"}
LOADS = 15
CALLS = 200000


def ratio(a, b):
    return f"{a / b:.2f}"


def load_time(driver, url, mark):
    """Milliseconds from navigation until the page takes input."""
    times = []
    for _ in range(LOADS):
        driver.get(url)
        times.append(driver.execute_async_script(
            "const [mark, done] = arguments;"
            "const loaded = () => performance.getEntriesByType('navigation')[0].loadEventEnd;"
            "const finish = () => { const m = mark && performance.getEntriesByName(mark)[0];"
            "  const end = loaded(); if (!end || (mark && !m)) { setTimeout(finish, 1); return; }"
            "  done(Math.max(end, m ? m.startTime : 0)); };"
            "finish();", mark))
    return statistics.median(times)


def main():
    page = pathlib.Path(sys.argv[1]).resolve()
    native_ns = float(sys.argv[2])
    module = page.with_suffix(".wasm")
    print(f"page file: {page.stat().st_size} bytes (goal under 300 KB = 307200), "
          f"of which the module {module.stat().st_size} bytes before base64")

    blank = pathlib.Path(tempfile.mkdtemp()) / "blank.html"
    # Ready for input as Quorvel is: its one box holds the focus.
    blank.write_text("<!DOCTYPE html><html><head><meta charset=utf-8><title>blank</title></head>"
                     "<body><input type=text id=box>"
                     "<script>document.getElementById('box').focus()</script></body></html>",
                     encoding="utf-8")
    driver = browser.start("ru")
    try:
        blank_ms = load_time(driver, blank.as_uri(), None)
        page_ms = load_time(driver, page.as_uri(), "quorvel-ready")
        print(f"navigation to ready: blank page {blank_ms:.1f} ms, Quorvel {page_ms:.1f} ms, "
              f"ratio {ratio(page_ms, blank_ms)} (goal 2)")
        driver.set_script_timeout(300)
        per_call_ns = statistics.median(sum((driver.execute_async_script(
            "const [person, calls, done] = arguments;"
            "quorvel.ready.then(() => { const runs = [];"
            "  for (let r = 0; r < 5; ++r) { const start = performance.now();"
            "    for (let i = 0; i < calls; ++i) quorvel.score(person);"
            "    runs.push((performance.now() - start) * 1e6 / calls); }"
            "  done(runs); });", PERSON, CALLS // 5) for _ in range(3)), []))
        print(f'one "Ввод" (outcome of the entries): native {native_ns:.0f} ns, '
              f"page script and module {per_call_ns:.0f} ns, ratio {ratio(per_call_ns, native_ns)} (goal 3)")
    finally:
        browser.stop(driver)
        os.remove(blank)


if __name__ == "__main__":
    main()
