"""Tables as people bring them, through the real quorvel-score: the bytes of
the output, its exit status and its standard error, case by case. Run by
CTest with the scorer's path as the argument."""

import csv
import os
import re
import subprocess
import sys
import unittest

SCORER = sys.argv.pop(1)

FACTORS = ["A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"]
RESULTS = "FM1;FM2;FM3;FM4;FM5;FM6;FW1;FW2;FW3;FW4;FW5;FW6;Psex;error"
MAN = "5;5;5;4;5;5;;;;;;;Мужской профиль;"  # a man of 30 with every factor 5
WOMAN = ";;;;;;4;5;5;4;5;5;Мужской профиль;"


def header(*before, delimiter=";", names=None):
    return delimiter.join([*before, "sex", "age", *(names or FACTORS)])


def row(*before, sex="M", age="30", factor="5", delimiter=";"):
    return delimiter.join([*before, sex, age, *[factor] * 16])


def fields(line, delimiter=";"):
    return next(csv.reader([line], delimiter=delimiter))


def score(table, *options):
    data = table.encode("utf-8") if isinstance(table, str) else table
    done = subprocess.run([SCORER, *options], input=data, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


class OutputLinesUpWithTheInput(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("line ends as they came: CR LF",
             header("id") + "\r\n" + row("1") + "\r\n",
             header("id") + ";" + RESULTS + "\r\n" + row("1") + ";" + MAN + "\r\n"),
            ("quoted fields keep their quotes, also where none is needed",
             header("code") + "\n" + row('"007"') + "\n",
             header("code") + ";" + RESULTS + "\n" + row('"007"') + ";" + MAN + "\n"),
            ("empty lines and blank rows copied through, unscored",
             header("id") + "\n" + row("1") + "\n\n;;;;\n" + row("2", sex="ж") + "\n",
             header("id") + ";" + RESULTS + "\n" + row("1") + ";" + MAN + "\n\n;;;;\n" +
             row("2", sex="ж") + ";" + WOMAN + "\n"),
            ("Excel's sep= line honoured and kept",
             "sep=,\n" + header("a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r;s;t", delimiter=",") + "\n" +
             row("x", delimiter=",") + "\n",
             "sep=,\n" + header("a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r;s;t", delimiter=",") + "," +
             RESULTS.replace(";", ",") + "\n" + row("x", delimiter=",") + "," +
             MAN.replace(";", ",") + "\n"),
            ("a title line above the header, copied through",
             "Группа 5, весна;;\n" + header() + "\n" + row() + "\n",
             "Группа 5, весна;;\n" + header() + ";" + RESULTS + "\n" + row() + ";" + MAN + "\n"),
            ("a two-level header: the names on its second line",
             ";;Факторы\n" + header() + "\n" + row() + "\n",
             ";;Факторы\n" + header() + ";" + RESULTS + "\n" + row() + ";" + MAN + "\n"),
            ("factor letters typed on a Russian keyboard",
             header(names=["А", "В", "С", "Е", "F", "G", "Н", "I", "L", "М", "N", "О", "Q1", "Q2",
                           "Q3", "Q4"]) + "\n" + row() + "\n",
             header(names=["А", "В", "С", "Е", "F", "G", "Н", "I", "L", "М", "N", "О", "Q1", "Q2",
                           "Q3", "Q4"]) + ";" + RESULTS + "\n" + row() + ";" + MAN + "\n"),
            ("the sex as people write it",
             header() + "\n" + row(sex=" Мужчина ") + "\n" + row(sex="жен.") + "\n" +
             row(sex="МУЖСКОЙ") + "\n",
             header() + ";" + RESULTS + "\n" + row(sex=" Мужчина ") + ";" + MAN + "\n" +
             row(sex="жен.") + ";" + WOMAN + "\n" + row(sex="МУЖСКОЙ") + ";" + MAN + "\n"),
        ]
        for name, table, expected in cases:
            with self.subTest(name):
                status, out, err = score(table)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out, expected)

    def test_raw_values_use_the_tables_decimal_mark(self):
        cases = [
            ("semicolons and decimal commas", ";", "5,5", "5,0", ","),
            ("semicolons and whole numbers", ";", "5", "5", ","),
            ("commas and points", ",", "5.5", "5", "."),
            ("commas and quoted decimal commas", ",", '"5,5"', "5", ","),
        ]
        for name, delimiter, half, whole, mark in cases:
            with self.subTest(name):
                table = (header(delimiter=delimiter) + "\n" +
                         delimiter.join(["M", "30", half] + [whole] * 15) + "\n")
                status, out, _ = score(table, "--raw")
                self.assertEqual(status, 0)
                names, line = out.splitlines()[:2]
                values = dict(zip(fields(names, delimiter), fields(line, delimiter)))
                for column in ("FM1_raw", "Psex_index"):
                    self.assertRegex(values[column], "^[0-9]+" + re.escape(mark) + "[0-9]+$")
                if mark == delimiter:  # quoted, so that it stays one field
                    self.assertIn(delimiter + '"' + values["FM1_raw"] + '"', line)


class RefusalsPointToTheCell(unittest.TestCase):
    def test_row_messages(self):
        # Named as the table names the column, here in lower case.
        head = header("id", names=[f.lower() if f == "O" else f for f in FACTORS])
        cases = [
            ("a factor out of range", row("1", factor="5").replace(";5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5",
                                                              ";5;5;5;5;5;5;5;5;5;5;5;12;5;5;5;5"),
             "Ошибочное значение факторов, диапазон допустимых значений: 1-10, проверьте и "
             "исправьте: столбец «o», значение «12»"),
            ("an empty cell", row("2", age=""),
             "Пустой ввод, проверьте и исправьте: столбец «age» пуст"),
            ("an age out of range", row("3", age="15,5"),
             "Недопустимый возраст, программа предназначена для диапазона 16-50 лет, проверьте и "
             "исправьте: столбец «age», значение «15,5»"),
            ("not a number", row("4", factor="пять"),
             'Значение в поле "A" не является числом, проверьте и исправьте: столбец «A», '
             "значение «пять»"),
            ("an unknown sex", row("5", sex="мужчины"),
             "Неизвестное значение пола: столбец «sex», значение «мужчины»; ожидается M, male, "
             "м, муж, муж., мужской или мужчина или F, female, ж, жен, жен., женский или "
             "женщина"),
        ]
        for name, line, message in cases:
            with self.subTest(name):
                status, out, err = score(head + "\n" + line + "\n")
                self.assertEqual((status, err), (1, "quorvel-score: -: посчитано строк: 0, "
                                                    "отклонено: 1; первая отклонённая - строка 2\n"))
                self.assertEqual(fields(out.splitlines()[1])[-1], message)

    def test_whole_table_refusals(self):
        factors = ";".join(FACTORS)
        cases = [
            ("missing columns as a Russian table names them", "id;" + factors + "\n" + row() + "\n",
             ":1: нет столбцов: age (Возраст), sex (Пол)"),
            ("no header in the first lines: the line most like one",
             "Протокол\n;;\nsex;A;B;C;E\n" + row() + "\n",
             ":3: нет столбцов: age (Возраст), F, G, H, I, L, M, N, O, Q1, Q2, Q3, Q4 (заголовок "
             "ищется в первых 10 строках; больше всего на него похожа строка 3)"),
            ("a header garbled to question marks", "???;???????;" + factors + "\n" + row() + "\n",
             "сохраните таблицу снова в кодировке UTF-8 или Windows-1251"),
        ]
        for name, table, part in cases:
            with self.subTest(name):
                status, out, err = score(table)
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(part, err)


class FaultsAreNamedAndNothingAborts(unittest.TestCase):
    def test_a_last_line_without_its_line_end_is_warned_of(self):
        table = header() + "\n" + row() + "\n" + row(factor="1")
        status, out, err = score(table)
        self.assertEqual(status, 0)
        # Scored as with its line end, and written back without one, as it came.
        self.assertEqual(out + "\n", score(table + "\n")[1])
        self.assertEqual(err, "quorvel-score: -:3: предупреждение: последняя строка не "
                              "заканчивается переводом строки; проверьте, что таблица передана "
                              "целиком\n")

    @unittest.skipIf(os.environ.get("QUORVEL_SANITIZED"),
                     "a sanitizer reserves more address space than the limit leaves")
    def test_threads_and_memory_under_a_limit(self):
        table = header("id") + "\n" + "".join(row(str(i)) + "\n" for i in range(7))
        done = subprocess.run(["bash", "-c", 'ulimit -v 100000; exec "$0" --jobs 15', SCORER],
                              input=table.encode(), capture_output=True)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.decode().count("Мужской профиль"), 7)


if __name__ == "__main__":
    unittest.main()
