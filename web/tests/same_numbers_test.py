"""The page computes exactly what the desktop core computes: a few thousand
people scored through quorvel.score in the browser and through
quorvel-score (the core the desktop window runs), compared text for text."""

import csv
import io
import json
import os
import pathlib
import random
import subprocess
import unittest

import browser

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()
SCORER = os.environ["QUORVEL_SCORER"]
FACTORS = ["A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"]
MEN = ["FM1", "FM2", "FM3", "FM4", "FM5", "FM6"]
WOMEN = ["FW1", "FW2", "FW3", "FW4", "FW5", "FW6"]


def number(value, places, mark):
    return f"{value:.{places}f}".replace(".", mark)


def people(count):
    """Whole-number and fractional profiles, values on the grids where the
    shown score meets a one-decimal tie, a few refused entries."""
    rng = random.Random(20261222)
    rows = [["M", "30"] + ["5"] * 16, ["F", "30"] + ["5"] * 16]  # FM2 4.9655, FW1 below 4.95
    refused = ["", " ", "пять", "11", "0.5", "10,5", "-3", "1e1"]
    while len(rows) < count:
        kind = len(rows) % 5
        mark = rng.choice([".", ","])
        if kind == 0:
            age = str(rng.randint(16, 50))
            factors = [str(rng.randint(1, 10)) for _ in FACTORS]
        elif kind == 1:
            age = number(rng.uniform(16, 50), rng.randint(0, 3), mark)
            factors = [number(rng.uniform(1, 10), rng.randint(0, 4), mark) for _ in FACTORS]
        elif kind in (2, 3):
            step = rng.choice([0.05, 0.25, 0.5])
            age = number(16 + rng.randint(0, 68) * 0.5, 1, mark)
            factors = [number(1 + rng.randint(0, int(9 / step)) * step, 2, mark) for _ in FACTORS]
        else:
            age = rng.choice(["15", "50,5", "51", "30", "16"])
            factors = [str(rng.randint(1, 10)) for _ in FACTORS]
            factors[rng.randrange(16)] = rng.choice(refused)
        rows.append([rng.choice("MF"), age] + factors)
    return rows


class SameNumbers(unittest.TestCase):
    def test_page_and_desktop_core_agree_on_every_person(self):
        rows = people(3000)
        table = io.StringIO()
        writer = csv.writer(table, delimiter=";", lineterminator="\n")
        writer.writerow(["sex", "age"] + FACTORS)
        writer.writerows(rows)
        scored = subprocess.run([SCORER], input=table.getvalue().encode(), capture_output=True)
        self.assertIn(scored.returncode, (0, 1), scored.stderr.decode())
        desktop = list(csv.DictReader(io.StringIO(scored.stdout.decode()), delimiter=";"))
        self.assertEqual(len(desktop), len(rows))

        driver = browser.start("ru")
        try:
            driver.get(PAGE.as_uri())
            driver.set_script_timeout(120)
            page = driver.execute_async_script(
                "const [rows, factors, done] = arguments;"
                "quorvel.ready.then(() => done(rows.map(([sex, age, ...values]) => {"
                "  const person = {sex: sex === 'F' ? 'female' : 'male', age};"
                "  factors.forEach((name, i) => { person[name] = values[i]; });"
                "  return quorvel.score(person, ',');"
                "})));", rows, FACTORS)
        finally:
            browser.stop(driver)

        self.assertEqual(len(page), len(rows))
        scored_rows = 0
        for row, expected, outcome in zip(rows, desktop, page):
            with self.subTest(row=row):
                if expected["error"]:
                    # The table's message is the window's, then the cell it is about.
                    message, _, cell = expected["error"].partition(": столбец «")
                    self.assertEqual(outcome.get("message"), message)
                    self.assertTrue(cell, expected["error"])
                    continue
                scored_rows += 1
                boxes = MEN if row[0] == "M" else WOMEN
                want = {name: expected[name] for name in boxes + ["Psex"]}
                self.assertEqual(outcome.get("results"), want)
        # Most rows are scored; the refused ones test the messages.
        self.assertGreater(scored_rows, 2000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
