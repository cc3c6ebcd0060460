// The table panel: choose or drop a file, watch it scored, save the result,
// see and print its group report («Сводка»); and the same scoring for a
// caller of the page, quorvel.scoreTable and quorvel.report.
const quorvelTablePanel = (() => {
    const design = quorvelDesign;
    const byId = (id) => document.getElementById(id);
    const books = quorvelBooks;
    const runTable = quorvelTableWorker.run;
    const sheet = quorvelSheet;

    // A table or a book (isBook) in its run, which `cancel()` ends: raw
    // values as asked, the group report with wanted.
    function runOf(file, isBook, raw, sheetName, onProgress, wanted) {
        return isBook ? books.run(file, raw, sheetName, wanted) : runTable(file, raw, onProgress, wanted);
    }
    const isBookFile = async (file) => books.isBook(await books.head(file));

    // The entry point for embedding and testing: a table (a File or a Blob)
    // scored as `quorvel-score [--raw]` scores it. Rejects with
    // quorvel-score's message where it refuses the file; where it stops part
    // way, the error also carries the rows written before, as error.table.
    async function scoreTable(blob, { raw = false, sheet = "" } = {}) {
        if (!(blob instanceof Blob)) throw new TypeError("quorvel.scoreTable: a File or a Blob is needed");
        const file = blob instanceof File ? blob : new File([blob], "table.csv");
        const outcome = await runOf(file, await isBookFile(file), Boolean(raw), String(sheet), () => {});
        if (outcome.status === 2) {
            throw Object.assign(new Error(outcome.message), { table: outcome.table });
        }
        const messages = outcome.firstRefused.map(({ line, message }) => ({ line, message }));
        // A warning (a last line without its line end) as quorvel-score prints it, or "".
        return { table: outcome.table, scored: outcome.scored, refused: outcome.refused, messages, warning: outcome.message, sheets: outcome.sheets ?? [] };
    }

    // The group report of a table (a File or a Blob) scored as
    // `quorvel-score --report R.svg [--group-by COLUMN]` makes it: its SVG.
    // Rejects with quorvel-score's message where the table or the report is refused.
    async function report(blob, { groupBy = "", sheet = "" } = {}) {
        if (!(blob instanceof Blob)) throw new TypeError("quorvel.report: a File or a Blob is needed");
        const file = blob instanceof File ? blob : new File([blob], "table.csv");
        const outcome = await runOf(file, await isBookFile(file), false, String(sheet), () => {},
            { report: true, groupBy: String(groupBy).trim() });
        if (outcome.status === 2) throw new Error(outcome.message);
        if (outcome.summary.problem) throw new Error(outcome.summary.problem);
        return outcome.summary.svg;
    }

    // The table panel: choose or drop a file, watch it scored, save the result.
    const panel = {
        box: byId("tablePanel"),
        file: byId("tableFile"),
        raw: byId("tableRaw"),
        sheetChoice: byId("tableSheetChoice"),
        sheet: byId("tableSheet"),
        work: byId("tableWork"),
        progress: byId("tableProgress"),
        cancel: byId("tableCancel"),
        status: byId("tableStatus"),
        messages: byId("tableMessages"),
        save: byId("tableSave"),
        groupBy: byId("tableGroupBy"),
        report: byId("tableReport"),
        summary: byId("tableSummary"),
        reportPages: byId("tableReportPages"),
        reportPrint: byId("tableReportPrint"),
    };
    const fill = (text, values) => text.replace(/\{(\w+)\}/g, (_, key) => String(values[key]));
    const megabytes = (bytes) => `${(bytes / 1e6).toLocaleString("ru-RU", { maximumFractionDigits: 1 })} МБ`;
    // The file being scored: {file, run, cancelled}. Each run is its own
    // object, so that a run replaced by another never touches the panel.
    let running = null;
    let scoredTable = null;  // {blob, name}
    let scoredReport = null;  // {svg, pages}: the group report of the table scored

    // The chosen file's name with the suffix before its extension.
    function savedName(name, suffix) {
        const dot = name.lastIndexOf(".");
        return dot > 0 ? name.slice(0, dot) + suffix + name.slice(dot) : name + suffix;
    }

    function showTableEnd(text, lines) {
        // The focus on «Отмена», about to be hidden, goes back to the chooser.
        const hadFocus = panel.box.contains(document.activeElement) || document.activeElement === document.body;
        panel.work.hidden = true;
        panel.status.textContent = text;
        panel.messages.replaceChildren(...lines.map((line) => Object.assign(document.createElement("li"), { textContent: line })));
        if (hadFocus) panel.file.focus();
    }

    // A book's sheets offered, the one scored chosen; none for a table or a
    // book of one sheet.
    function offerSheets(file, outcome) {
        const sheets = outcome?.sheets ?? [];
        panel.sheetChoice.hidden = sheets.length < 2;
        panel.sheet.replaceChildren(...sheets.map((name) => new Option(name, name, false, name === outcome.sheet)));
        offered = sheets.length < 2 ? null : file;
    }
    let offered = null;  // the book whose sheets are offered

    async function scoreChosenTable(file, sheet = "") {
        const texts = design.tableTexts;
        const replacing = running;
        const current = { file, run: null, cancelled: false };
        running = current;
        if (replacing) {
            replacing.run?.cancel();
            replacing.cancelled = true;
            panel.messages.replaceChildren();
        }
        scoredTable = null;
        scoredReport = null;
        panel.save.hidden = true;
        panel.report.hidden = true;
        panel.summary.hidden = true;
        panel.reportPages.replaceChildren();
        panel.work.hidden = false;
        panel.progress.value = 0;
        // Said while the new file is scored, and kept with its summary.
        const replaced = replacing ? [fill(texts.replaced, { name: replacing.file.name })] : [];
        panel.status.textContent = replaced.join("");
        const isBook = await isBookFile(file);
        if (!isBook || file !== offered) offerSheets(null, null);
        const run = runOf(file, isBook, panel.raw.checked, sheet, ({ read, rows }) => {
            panel.progress.value = file.size ? read / file.size : 1;
            panel.status.textContent = fill(texts.scoring, { name: file.name, read: megabytes(read), size: megabytes(file.size), rows });
        }, { report: true, groupBy: panel.groupBy.value.trim() });
        if (isBook) {
            panel.progress.removeAttribute("value");  // no share of it to show
            panel.status.textContent = replaced.join("") + fill(texts.readingBook, { name: file.name });
        }
        current.run = run;
        if (current.cancelled) run.cancel();  // «Отмена» before the run began
        let outcome;
        try {
            outcome = await run;
        } catch (error) {
            if (running !== current) return;  // a later file took its place
            running = null;
            showTableEnd(error.cancelled ? fill(texts.cancelled, { name: file.name }) : error.message, []);
            return;
        }
        if (running !== current) return;
        running = null;
        if (isBook) offerSheets(file, outcome);
        const lines = [...replaced, ...outcome.firstRefused.map((refused) => fill(texts.refusedLine, refused))];
        if (outcome.refused > outcome.firstRefused.length)
            lines.push(fill(texts.moreRefused, { count: outcome.refused - outcome.firstRefused.length }));
        if (outcome.summary?.svg) {
            const height = Number(/viewBox="0 0 [\d.]+ ([\d.]+)"/.exec(outcome.summary.svg)[1]);
            scoredReport = { svg: outcome.summary.svg, pages: Math.round(height / design.sheetPageHeight) };
            panel.report.hidden = false;
        } else if (outcome.summary?.problem) {
            lines.push(fill(texts.reportRefused, { problem: outcome.summary.problem }));
        }
        if (outcome.status === 2) {
            showTableEnd(fill(texts.failed, { name: file.name, message: outcome.message }), lines);
        } else {
            if (outcome.message) lines.push(...outcome.message.split("\n"));
            showTableEnd(fill(texts.done, { name: file.name, scored: outcome.scored, refused: outcome.refused }), lines);
        }
        // What was written is kept, even where the table stopped part way,
        // then under a name that says it is partial.
        if (outcome.table.size > 0) {
            const partial = outcome.status === 2;
            if (partial) panel.status.textContent += ` ${texts.partial}`;
            scoredTable = { blob: outcome.table, name: savedName(file.name, partial ? texts.partialSuffix : texts.savedSuffix) };
            panel.save.hidden = false;
        }
    }

    panel.file.addEventListener("change", () => {
        if (panel.file.files.length === 0) return;
        scoreChosenTable(panel.file.files[0]);
        // So that choosing the same file again (after «Отмена», say) scores it again.
        panel.file.value = "";
    });
    // Another sheet of the book chosen: the book scored again, that sheet.
    panel.sheet.addEventListener("change", () => {
        if (offered) scoreChosenTable(offered, panel.sheet.value);
    });
    panel.cancel.addEventListener("click", () => {
        if (!running) return;
        running.cancelled = true;
        running.run?.cancel();
    });
    panel.save.addEventListener("click", () => {
        if (!scoredTable) return;
        const link = Object.assign(document.createElement("a"), {
            href: URL.createObjectURL(scoredTable.blob),
            download: scoredTable.name,
        });
        document.body.append(link);
        link.click();
        link.remove();
        // Revoked only once the download has begun: Firefox loses a download whose address goes at once.
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    });
    // «Сводка»: the report's pages in the panel, held for the browser's print.
    panel.report.addEventListener("click", () => {
        if (!scoredReport) return;
        sheet.hold(scoredReport);
        panel.reportPages.replaceChildren(...[...byId("sheet").children].map((page) => page.cloneNode(true)));
        panel.summary.hidden = false;
        panel.reportPrint.focus();
    });
    panel.reportPrint.addEventListener("click", () => {
        if (!scoredReport) return;
        sheet.hold(scoredReport);  // the result sheet's dialog may have held its sheet since
        window.print();
    });
    panel.box.addEventListener("dragover", (event) => {
        event.preventDefault();
        panel.box.classList.add("dropping");
    });
    panel.box.addEventListener("dragleave", () => panel.box.classList.remove("dropping"));
    panel.box.addEventListener("drop", (event) => {
        event.preventDefault();
        panel.box.classList.remove("dropping");
        if (event.dataTransfer.files.length > 0) scoreChosenTable(event.dataTransfer.files[0]);
    });

    // The panel's controls that take the focus now.
    const stops = () => [...panel.box.querySelectorAll("input, select, button")].filter((element) => !element.closest("[hidden]"));

    // The page is ended: the run stops, nothing is kept.
    function end() {
        if (running) running.run.cancel();
        scoredTable = null;
        scoredReport = null;
        panel.box.remove();
    }

    return Object.freeze({ box: panel.box, stops, end, scoreTable, report });
})();
