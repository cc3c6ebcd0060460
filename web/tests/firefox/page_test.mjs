// The web page in Debian's Firefox ESR, driven over WebDriver BiDi as a
// person would: the keyboard order both ways, entries typed and "Ввод"
// pressed, the panel that never scrolls, the sheet printed on A4, tables
// scored in the page as quorvel-score scores them, the panel's second file,
// «Отмена» and partial save, and «Лист результатов» with the journal.
// node page_test.mjs PAGE CASES SCORER, with puppeteer-core installed beside it.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { test, after, before } from "node:test";

import { launchFirefox } from "./launch.mjs";

const [pagePath, casesPath, scorer] = process.argv.slice(2);
const cases = JSON.parse(readFileSync(casesPath, "utf-8"));
const ENTRIES = ["Age", "A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"];
const RESULTS = ["FM1", "FM2", "FM3", "FM4", "FM5", "FM6", "FW1", "FW2", "FW3", "FW4", "FW5", "FW6", "Psex"];

let browser, page;
before(async () => {
    browser = await launchFirefox({
        extraPrefsFirefox: { "intl.accept_languages": "ru", "intl.locale.requested": "ru" },
    });
    page = await browser.newPage();
});
after(async () => browser?.close());

async function open() {
    await page.goto(pathToFileURL(pagePath).href);
    await page.evaluate(() => quorvel.ready);
}

const focused = () => page.evaluate(() => document.activeElement.closest(".control")?.id ?? document.activeElement.id);
const values = (names) => page.evaluate((names) => names.map((n) => document.getElementById(n).value), names);

async function shiftTab() {
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
}

// Clicks the age box and types the entries, Tab between them.
async function typeEntries(age, factors) {
    await page.click("#Age");
    await page.keyboard.type(age);
    for (const factor of factors) {
        await page.keyboard.press("Tab");
        await page.keyboard.type(factor);
    }
}

test("Tab and Shift+Tab walk the keyboard order, wrapping", async () => {
    await open();
    // The option group is one stop, entered at its selected option, Man.
    const order = (await page.evaluate(() => quorvelDesign.keyboardOrder)).filter((n) => n !== "Women");
    // The table panel follows the window's own controls.
    const expected = [...order.slice(1), "tableFile", "tableRaw", "tableGroupBy", "Man"];
    const forward = [];
    for (let i = 0; i < expected.length; ++i) {
        await page.keyboard.press("Tab");
        forward.push(await focused());
    }
    assert.deepEqual(forward, expected);
    const backward = [];
    for (let i = 0; i < 4; ++i) {
        await shiftTab();
        backward.push(await focused());
    }
    assert.deepEqual(backward, ["tableGroupBy", "tableRaw", "tableFile", "Command17"]);
});

test("typed entries give the results that the window gives", async () => {
    for (const c of cases.scored) {
        await open();
        if (c.sex !== "Man") await page.click("#Women");
        await typeEntries(c.age, c.factors);
        await page.click("#Command1");
        assert.deepEqual(await values(RESULTS), c.results, c.name);
    }
});

test("the panel that all but hides a button never scrolls to it", async () => {
    await open();
    const left = () => page.evaluate(() =>
        document.querySelector("#Frame4 .caption").getBoundingClientRect().left);
    const before = await left();
    await page.click("#Psex");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "Command15");
    assert.equal(await page.evaluate(() => document.getElementById("Frame4").scrollLeft), 0);
    assert.equal(await left(), before);
});

test("printing gives the result sheet on A4, not the window", async () => {
    await open();
    await typeEntries("30", ["5", "5,5", ...Array(14).fill("5")]);
    await page.click("#Women");
    await page.click("#Command1");
    const verdict = (await values(["Psex"]))[0];
    const folder = mkdtempSync(join(tmpdir(), "quorvel-firefox-"));
    try {
        const pdf = join(folder, "sheet.pdf");
        writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true }));
        const info = execFileSync("pdfinfo", [pdf], { encoding: "utf-8" });
        assert.match(info, /Page size:.*\(A4\)/);
        const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf-8" });
        for (const expected of ["Возраст: 30", "5,5", "женский", verdict, "Романтичность-приземленность"]) {
            assert.ok(text.includes(expected), expected);
        }
        for (const absent of ["Ввод", "Сброс", "Новая обработка"]) assert.ok(!text.includes(absent), absent);
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});

test("score() refuses what it would have to guess", async () => {
    await open();
    const entries = Object.fromEntries(ENTRIES.slice(1).map((name) => [name, "5"]));
    const error = await page.evaluate((entries) => {
        try {
            quorvel.score({ sex: "F", age: "30", ...entries });
            return null;
        } catch (e) {
            return e.name;
        }
    }, entries);
    assert.equal(error, "TypeError");
});

test("tables come back as quorvel-score writes them", async () => {
    await open();
    const header = "id;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4";
    const row = "5;6;4;7;5;6;5;4;6;5;6;4;5;6;5;4";
    const tables = {
        "plain.csv": Buffer.from(`${header}\n1;M;30;${row}\n2;F;15;${row}\n`),
        // «Пол;Возраст;…» and «ж» in Windows-1251, with CR LF.
        "windows.csv": Buffer.concat([
            Buffer.from([0xcf, 0xee, 0xeb, 0x3b, 0xc2, 0xee, 0xe7, 0xf0, 0xe0, 0xf1, 0xf2]),
            Buffer.from(`;${header.split(";").slice(3).join(";")}\r\n`),
            Buffer.from([0xe6]),
            Buffer.from(`;41;${row}\r\n`),
        ]),
        // Long enough for its blocks to be scored on several workers.
        "long.csv": Buffer.from(Array.from({ length: 60000 }, (_, i) =>
            `${i};${"MFмж"[i % 4]};${16 + (i % 40)};${row};${i % 7 ? "" : '"две\r\nстроки"'}\r\n`).join("")
            .replace(/^/, `${header};note\r\n`)),
    };
    const work = mkdtempSync(join(tmpdir(), "quorvel-firefox-tables-"));
    try {
        for (const [name, bytes] of Object.entries(tables)) {
            writeFileSync(join(work, name), bytes);
            let expected;
            try {
                expected = execFileSync(scorer, [name], { cwd: work, stdio: ["ignore", "pipe", "ignore"], maxBuffer: 64 << 20 });
            } catch (error) {
                expected = error.stdout;  // some rows refused: status 1
            }
            const { got, workers } = await page.evaluate(async (name, data) => {
                const Made = window.Worker;
                let workers = 0;
                window.Worker = function (...given) { ++workers; return new Made(...given); };
                const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
                const { table } = await quorvel.scoreTable(new File([bytes], name));
                window.Worker = Made;
                const scored = new Uint8Array(await table.arrayBuffer());
                let text = "";
                for (let i = 0; i < scored.length; i += 8192) text += String.fromCharCode(...scored.subarray(i, i + 8192));
                return { got: btoa(text), workers };
            }, name, bytes.toString("base64"));
            assert.deepEqual(Buffer.from(got, "base64"), expected, name);
            assert.ok(name !== "long.csv" || workers > 2, `${name}: ${workers} workers`);
        }
        // A workbook by openpyxl: the page's book holds quorvel-score's parts, byte for byte.
        const python = "/usr/bin/python3";
        const writeBook = [
            "import openpyxl, sys",
            "book = openpyxl.Workbook()",
            "for row in sys.argv[1:]:",
            "    book.active.append([int(v) if v.isdigit() else v for v in row.split(';')])",
            "book.save('book.xlsx')",
        ].join("\n");
        execFileSync(python, ["-c", writeBook, header, `1;M;30;${row}`, `2;Ж;15;${row}`], { cwd: work });
        try {
            execFileSync(scorer, ["book.xlsx", "-o", "program.xlsx"], { cwd: work, stdio: "ignore" });
        } catch {
            // some rows refused: status 1
        }
        const book = await page.evaluate(async (data) => {
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            const { table } = await quorvel.scoreTable(new File([bytes], "book.xlsx"));
            let text = "";
            for (const b of new Uint8Array(await table.arrayBuffer())) text += String.fromCharCode(b);
            return btoa(text);
        }, readFileSync(join(work, "book.xlsx")).toString("base64"));
        writeFileSync(join(work, "page.xlsx"), Buffer.from(book, "base64"));
        const sameParts = [
            "import sys, zipfile",
            "parts = lambda path: [(n, zipfile.ZipFile(path).read(n)) for n in zipfile.ZipFile(path).namelist()]",
            "print(parts(sys.argv[1]) == parts(sys.argv[2]))",
        ].join("\n");
        assert.equal(execFileSync(python, ["-c", sameParts, "program.xlsx", "page.xlsx"], { cwd: work }).toString().trim(), "True");
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});

test("a second file takes the first's place, «Отмена» leaves nothing, a partial table is saved as such", async () => {
    await open();
    // «Сохранить» hands its file to the page: a test cannot reach Firefox's downloads.
    await page.evaluate(readFileSync(new URL("catch_saved.js", import.meta.url), "utf-8"));
    const work = mkdtempSync(join(tmpdir(), "quorvel-panel-"));
    const header = "Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4";
    const entries = "5;6;4;7;5;6;5;4;6;5;6;4;5;6;5;4";
    const status = () => page.evaluate(() => document.getElementById("tableStatus").textContent);
    const waitFor = (condition) => page.waitForFunction(condition, { timeout: 60000, polling: 100 });
    try {
        writeFileSync(join(work, "large.csv"), `${header}\n` + `м;30;${entries}\n`.repeat(2_500_000));
        writeFileSync(join(work, "small.csv"), `${header}\nж;41;${entries}\n`);
        writeFileSync(join(work, "broken.csv"), `${header}\nм;30;${entries}\n"м"x;30;${entries}\nм;30;${entries}\n`);
        const choose = async (name) => (await page.$("#tableFile")).uploadFile(join(work, name));

        await choose("large.csv");
        await waitFor(() => document.getElementById("tableStatus").textContent.includes("прочитано"));
        await choose("small.csv");
        await waitFor(() => !document.getElementById("tableSave").hidden);
        assert.match(await status(), /«small\.csv»: строк обработано: 1, отклонено: 0/);
        assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#tableMessages li")].map((li) => li.textContent)),
            ["Обработка «large.csv» отменена: выбран другой файл."]);

        await choose("large.csv");
        await waitFor(() => document.getElementById("tableStatus").textContent.includes("прочитано"));
        await page.click("#tableCancel");
        await waitFor(() => document.getElementById("tableWork").hidden);
        assert.match(await status(), /отменена/);
        assert.equal(await page.evaluate(() => document.getElementById("tableSave").hidden), true);
        await waitFor(() => document.activeElement.id === "tableFile");

        await choose("broken.csv");
        await waitFor(() => !document.getElementById("tableSave").hidden);
        assert.match(await status(), /файл будет неполным/);
        await page.click("#tableSave");
        await waitFor(() => window.savedFile !== null);
        const saved = await page.evaluate(() => window.savedFile);
        assert.equal(saved.name, "broken-результаты-неполные.csv");
        assert.equal(saved.text.split("\n").length - 1, 2);  // the header and the first row
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});

test("«Лист результатов»: Ctrl+P, the fields on the sheet, a retest from the journal, the journal saved as a download", async () => {
    await open();
    // The journal with its new row is handed to the page: a test cannot reach Firefox's downloads.
    await page.evaluate(readFileSync(new URL("catch_saved.js", import.meta.url), "utf-8"));
    const work = mkdtempSync(join(tmpdir(), "quorvel-journal-"));
    const waitFor = (condition, ...args) => page.waitForFunction(condition, { timeout: 20000, polling: 100 }, ...args);
    const status = () => page.evaluate(() => document.getElementById("sheetStatus").textContent);
    const fill = (fields) => page.evaluate((fields) => {
        for (const [id, value] of Object.entries(fields)) {
            const e = document.getElementById(id);
            e.value = value;
            e.dispatchEvent(new Event("input"));
            e.dispatchEvent(new Event("change"));
        }
    }, fields);
    try {
        const earlier = "\ufeffШифр;Дата обследования;Пол;Возраст;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\r\n" +
            "K-7;01.12.2025;женский;30;" + Array(16).fill("4").join(";") + "\r\n";
        writeFileSync(join(work, "journal.csv"), earlier);
        await typeEntries("31", Array(16).fill("6"));
        await page.click("#Women");
        await page.click("#Command1");
        await page.keyboard.down("Control");
        await page.keyboard.press("p");
        await page.keyboard.up("Control");
        await waitFor(() => document.getElementById("sheetDialog").open);
        await fill({ sheetCode: "K-7", sheetDate: "2026-12-01", sheetExaminer: "Петрова" });
        const sheet = await page.evaluate(() => quorvel.sheet());
        assert.match(sheet, />K-7<\/text>/);
        assert.match(sheet, />01\.12\.2026<\/text>/);
        assert.doesNotMatch(sheet, /earlier-profile/);

        // «Журнал…» where the browser gives no file handle: a file chosen as ever.
        await page.click("#sheetJournal");
        await (await page.$("#journalFile")).uploadFile(join(work, "journal.csv"));
        await waitFor(() => document.getElementById("sheetStatus").textContent.includes("обследований: 1"));
        await fill({ sheetCode: "K-7" });
        assert.equal(await status(), "Из журнала «journal.csv» на листе прежних обследований: 1.");
        assert.match(await page.evaluate(() => quorvel.sheet()), /id="earlier-profile-1"/);

        await page.click("#sheetToJournal");
        await waitFor(() => window.savedFile !== null);
        const saved = await page.evaluate(() => window.savedFile);
        assert.equal(saved.name, "journal.csv");
        // (Read back as text, which drops the byte-order mark.)
        assert.ok(saved.text.startsWith(earlier.slice(1)), "the journal as it was, then the row");
        assert.match(saved.text.slice(earlier.length - 1), /^K-7;01\.12\.2026;женский;31;6;6;/);
        assert.match(await status(), /сохранён как загрузка «journal\.csv»/);

        // The same journal kept as a book: read, and saved with the row after its last.
        const python = "/usr/bin/python3";
        const bookOf = [
            "import openpyxl, sys",
            "book = openpyxl.Workbook()",
            "for row in sys.stdin.read().lstrip('\\ufeff').splitlines():",
            "    book.active.append([int(v) if v.isdigit() else v for v in row.split(';')])",
            "book.save('journal.xlsx')",
        ].join("\n");
        execFileSync(python, ["-c", bookOf], { cwd: work, input: earlier });
        await page.evaluate(() => { window.savedFile = null; });
        await page.click("#sheetJournal");
        await (await page.$("#journalFile")).uploadFile(join(work, "journal.xlsx"));
        await waitFor(() => document.getElementById("sheetStatus").textContent.includes("«journal.xlsx»"));
        assert.equal(await status(), "Из журнала «journal.xlsx» на листе прежних обследований: 1.");
        await page.click("#sheetToJournal");
        await waitFor(() => window.savedFile !== null);
        const book = await page.evaluate(() => window.savedFile);
        assert.equal(book.name, "journal.xlsx");
        writeFileSync(join(work, "saved.xlsx"), Buffer.from(book.base64, "base64"));
        const rows = "import openpyxl; print([r[:5] for r in openpyxl.load_workbook('saved.xlsx').active.values])";
        assert.equal(execFileSync(python, ["-c", rows], { cwd: work }).toString().trim(),
            "[('Шифр', 'Дата обследования', 'Пол', 'Возраст', 'A'), ('K-7', '01.12.2025', 'женский', 30, 4), " +
            "('K-7', '01.12.2026', 'женский', 31, 6)]");
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});

test("«Сводка»: the group report is quorvel-score's, shown in the panel", async () => {
    await open();
    const header = "sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4;отдел";
    const rows = Array.from({ length: 12 }, (_, i) =>
        `${"MF"[i % 2]};${20 + i};${Array.from({ length: 16 }, (_, k) => 1 + ((i + k) % 10)).join(";")};${"ab"[i % 3 % 2]}`);
    const work = mkdtempSync(join(tmpdir(), "quorvel-firefox-report-"));
    try {
        writeFileSync(join(work, "group.csv"), [header, ...rows].join("\n") + "\n");
        execFileSync(scorer, ["group.csv", "--report", "report.svg", "--group-by", "отдел", "-o", "scored.csv"],
            { cwd: work, stdio: "ignore" });
        const expected = readFileSync(join(work, "report.svg"), "utf-8");
        const got = await page.evaluate((text) => quorvel.report(new File([text], "group.csv"), { groupBy: "отдел" }),
            readFileSync(join(work, "group.csv"), "utf-8"));
        assert.equal(got, expected);

        await page.type("#tableGroupBy", "отдел");
        await (await page.$("#tableFile")).uploadFile(join(work, "group.csv"));
        await page.waitForFunction(() => !document.getElementById("tableReport").hidden, { timeout: 20000, polling: 100 });
        await page.click("#tableReport");
        const pages = await page.evaluate(() => document.querySelectorAll("#tableReportPages > svg").length);
        assert.equal(pages, Math.round(Number(/viewBox="0 0 210 (\d+)"/.exec(expected)[1]) / 297));
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});
