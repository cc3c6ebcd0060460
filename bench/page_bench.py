"""The web page's figures, each beside a floor measured in the same run:
its size, the time from navigation to taking input against a blank page with
one text box
(focused, as Quorvel's first control is), one "Ввод" through the page's script and module,
and a table scored in the page against quorvel-score on one core, with the
browser's memory beyond its idle while it runs.

    page_bench.py PAGE NATIVE_ENTER_NS TABLE NATIVE_TABLE_SECONDS [BOOK NATIVE_BOOK_SECONDS]

A book, when given, is scored in the page the same way, with the longest
wait between the ticks of a 50 ms timer meanwhile: the page answers while
it works.
"""

import functools
import http.server
import os
import pathlib
import statistics
import sys
import tempfile
import threading
import time
import zlib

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


def browser_memory_kb(driver):
    """The resident memory of every process of the browser that the driver runs."""
    total = 0
    for status in pathlib.Path("/proc").glob("[0-9]*/status"):
        try:
            command = (status.parent / "cmdline").read_bytes()
            # Its processes name its own profile directory.
            if driver.quorvel_profile.encode() not in command:
                continue
            for line in status.read_text().splitlines():
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def table_in_page(driver, page, table):
    """Seconds to score the table (or book) in the page, loaded afresh, the
    browser's peak memory beyond its idle meanwhile, in kB, the longest
    wait between the ticks of a 50 ms timer meanwhile, in ms, and the bytes
    of the scored table."""
    driver.get(page.as_uri())
    driver.execute_async_script("quorvel.ready.then(arguments[0])")
    driver.execute_script(
        "const chooser = document.createElement('input'); chooser.type = 'file';"
        "chooser.id = 'benchTable'; document.body.append(chooser);")
    driver.find_element("id", "benchTable").send_keys(str(table))
    idle = browser_memory_kb(driver)
    peak = [idle]
    running = [True]

    def sample():
        while running[0]:
            peak[0] = max(peak[0], browser_memory_kb(driver))
            time.sleep(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        seconds, longest, written = driver.execute_async_script(
            "const done = arguments[0]; const file = document.getElementById('benchTable').files[0];"
            "const start = performance.now(); let tick = start, longest = 0;"
            "const timer = setInterval(() => { const now = performance.now();"
            "  longest = Math.max(longest, now - tick); tick = now; }, 50);"
            "const finish = (result) => { clearInterval(timer); done(result); };"
            "quorvel.scoreTable(file).then((r) => finish([(performance.now() - start) / 1000, longest, r.table.size]),"
            "  (e) => finish([String(e), 0, 0]));")
    finally:
        running[0] = False
        sampler.join()
    return seconds, peak[0] - idle, longest, written


def browser_floor_seconds(driver, page, table, written):
    """The browser's own floor for the page's table: seconds for a worker to
    read the file as the page reads it (in 16 MB slices) and to make a Blob
    of the scored table's size as the page makes it (of 4 MB parts), with
    no scoring between; the median of three."""
    times = []
    for _ in range(3):
        driver.get(page.as_uri())
        driver.execute_script(
            "const chooser = document.createElement('input'); chooser.type = 'file';"
            "chooser.id = 'benchTable'; document.body.append(chooser);")
        driver.find_element("id", "benchTable").send_keys(str(table))
        times.append(driver.execute_async_script(
            "const [written, done] = arguments; const file = document.getElementById('benchTable').files[0];"
            "const work = `onmessage = ({ data: { file, written } }) => {"
            "  const reader = new FileReaderSync(); let parts = [];"
            "  for (let at = 0; at < file.size; at += 16 << 20) reader.readAsArrayBuffer(file.slice(at, at + (16 << 20)));"
            "  for (let at = 0; at < written; at += 4 << 20) {"
            "    parts.push(new Blob([new Uint8Array(Math.min(4 << 20, written - at))]));"
            "    if (parts.length >= 16) parts = [new Blob(parts)]; }"
            "  postMessage(new Blob(parts).size); };`;"
            "const start = performance.now();"
            "const worker = new Worker(URL.createObjectURL(new Blob([work])));"
            "worker.onmessage = () => done((performance.now() - start) / 1000);"
            "worker.postMessage({ file, written });", written))
    return statistics.median(times)


def duckdb_wasm_seconds(driver, table):
    """Seconds for DuckDB-WASM (pinned beside this script, installed by
    run.sh) to do the same work in the same browser, or None without it."""
    bench = pathlib.Path(__file__).resolve().parent
    if not (bench / "duckdb-wasm" / "node_modules").is_dir():
        return None
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=str(bench))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        driver.get(f"http://127.0.0.1:{server.server_port}/duckdb-wasm/score.html")
        driver.find_element("id", "table").send_keys(str(table))
        outcome = driver.execute_async_script(
            "const done = arguments[0];"
            "const wait = () => window.scoreWithDuckDB ? scoreWithDuckDB().then(done, (e) => done(String(e)))"
            "  : setTimeout(wait, 10); wait();")
    finally:
        server.shutdown()
    if not isinstance(outcome, dict):
        print(f"DuckDB-WASM failed: {outcome}")
        return None
    return outcome["seconds"]


def main():
    page = pathlib.Path(sys.argv[1]).resolve()
    native_ns = float(sys.argv[2])
    module = page.with_suffix(".wasm")
    fonts = sum(f.stat().st_size for f in page.parent.glob("pt-sans-*.woff2"))
    print(f"page file: {page.stat().st_size} bytes (goal under 700 KB = 716800), "
          f"of which the module ({module.stat().st_size} bytes, "
          f"{len(zlib.compress(module.read_bytes(), 9))} deflated) and PT Sans ({fonts} bytes), "
          f"each in base64")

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
        table = pathlib.Path(sys.argv[3])
        native_s = float(sys.argv[4])
        page_s, memory_kb, _, written = table_in_page(driver, page, table)
        size_kb = table.stat().st_size // 1000
        print(f"a table of 1,000,000 rows ({size_kb} kB): quorvel-score --jobs 1 {native_s:.2f} s, "
              f"the page {page_s:.2f} s, ratio {ratio(page_s, native_s)} (goal 1); the browser's "
              f"memory beyond its idle {memory_kb} kB, {memory_kb / size_kb:.2f} times the file (goal 2)")
        floor_s = browser_floor_seconds(driver, page, table, written)
        print(f"  the browser's own read-and-write floor for it (the file read, a Blob of the scored "
              f"table's {written} bytes made, nothing scored): {floor_s:.2f} s; the page "
              f"{ratio(page_s, floor_s)}x it, quorvel-score --jobs 1 {ratio(native_s, floor_s)}x it")
        duck_s = duckdb_wasm_seconds(driver, table)
        if duck_s is not None:
            print(f"  DuckDB-WASM in the same browser: {duck_s:.2f} s; the page {ratio(duck_s, page_s)}x faster (goal 4)")
        if len(sys.argv) > 6:
            book = pathlib.Path(sys.argv[5])
            native_book_s = float(sys.argv[6])
            book_s, memory_kb, longest_ms, _ = table_in_page(driver, page, book)
            size_kb = book.stat().st_size // 1000
            print(f"a book of 100,000 rows written by LibreOffice ({size_kb} kB): quorvel-score "
                  f"{native_book_s:.2f} s, the page {book_s:.2f} s, ratio {ratio(book_s, native_book_s)} "
                  f"(goal 3); the longest wait between the page's 50 ms timer ticks {longest_ms:.0f} ms; "
                  f"the browser's memory beyond its idle {memory_kb} kB, {memory_kb / size_kb:.1f} times "
                  f"the book (goal 5)")
    finally:
        browser.stop(driver)
        os.remove(blank)


if __name__ == "__main__":
    main()
