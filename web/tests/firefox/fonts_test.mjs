// The page in Firefox ESR on a computer without PT Sans (nor Liberation
// Sans): with the faces hidden from fontconfig, the sheet prints in the PT
// Sans the page carries, embedded in the PDF, every word inside the margins.
// node fonts_test.mjs PAGE, with puppeteer-core installed beside it.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { test, after, before } from "node:test";

import { launchFirefox } from "./launch.mjs";

const [pagePath] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), "quorvel-firefox-fonts-"));
// A computer without PT Sans, beside the page's other tests.
const config = fileURLToPath(new URL("without_pt_sans.conf", import.meta.url));
// The sheet's right margin, in points: 192 mm.
const margin = (192 / 25.4) * 72;

let browser, page;
before(async () => {
    browser = await launchFirefox({ env: { ...process.env, FONTCONFIG_FILE: config } });
    page = await browser.newPage();
});
after(async () => {
    await browser?.close();
    rmSync(folder, { recursive: true, force: true });
});

test("the sheet prints in the page's own PT Sans, inside its margins", async () => {
    await page.goto(pathToFileURL(pagePath).href);
    await page.evaluate(() => quorvel.ready);
    await page.evaluate(() => {
        document.getElementById("Age").value = "34";
        for (const name of quorvelDesign.entryBoxes.slice(1)) document.getElementById(name).value = "5.5";
        document.querySelector("#Women input").click();
        document.getElementById("Command1").click();
    });
    await page.waitForFunction(() => quorvel.sheet() !== null);
    await page.evaluate(() => document.fonts.ready);
    const pdf = join(folder, "sheet.pdf");
    writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true }));
    const fonts = execFileSync("pdffonts", [pdf], { encoding: "utf-8" }).split("\n").slice(2).filter(Boolean);
    assert.ok(fonts.length > 0);
    // A web font is named after the sanitizer that checked it: the page's own.
    for (const font of fonts) {
        assert.match(font, /OTS-derived-font|PTSans/, font);
        assert.equal(font.split(/\s+/).at(-5), "yes", font);  // embedded
    }
    const boxes = execFileSync("pdftotext", ["-bbox", pdf, "-"], { encoding: "utf-8" });
    for (const [, right, word] of boxes.matchAll(/xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</g)) {
        assert.ok(Number(right) <= margin + 0.5, `${word} ends at ${right} pt`);
    }
});
