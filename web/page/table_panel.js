// The table panel: choose or drop a file, watch it scored, save the result;
// and the same scoring for a caller of the page, quorvel.scoreTable.
const quorvelTablePanel = (() => {
    const design = quorvelDesign;
    const byId = (id) => document.getElementById(id);
    const books = quorvelBooks;
    const runTable = quorvelTableWorker.run;

    // The entry point for embedding and testing: a table (a File or a Blob)
    // scored as `quorvel-score [--raw]` scores it. Rejects with
    // quorvel-score's message where it refuses the file; where it stops part
    // way, the error also carries the rows written before, as error.table.
    async function scoreTable(blob, { raw = false, sheet = "" } = {}) {
        if (!(blob instanceof Blob)) throw new TypeError("quorvel.scoreTable: a File or a Blob is needed");
        const file = blob instanceof File ? blob : new File([blob], "table.csv");
        const outcome = books.isBook(await books.head(file))
            ? await books.score(file, Boolean(raw), String(sheet))
            : await runTable(file, Boolean(raw), () => {});
        if (outcome.status === 2) {
            throw Object.assign(new Error(outcome.message), { table: outcome.table });
        }
        const messages = outcome.firstRefused.map(({ line, message }) => ({ line, message }));
        // A warning (a last line without its line end) as quorvel-score prints it, or "".
        return { table: outcome.table, scored: outcome.scored, refused: outcome.refused, messages, warning: outcome.message, sheets: outcome.sheets ?? [] };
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
    };
    const fill = (text, values) => text.replace(/\{(\w+)\}/g, (_, key) => String(values[key]));
    const megabytes = (bytes) => `${(bytes / 1e6).toLocaleString("ru-RU", { maximumFractionDigits: 1 })} МБ`;
    // The file being scored: {file, run, cancelled}. Each run is its own
    // object, so that a run replaced by another never touches the panel.
    let running = null;
    let scoredTable = null;  // {blob, name}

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
        panel.save.hidden = true;
        panel.work.hidden = false;
        panel.progress.value = 0;
        // Said while the new file is scored, and kept with its summary.
        const replaced = replacing ? [fill(texts.replaced, { name: replacing.file.name })] : [];
        panel.status.textContent = replaced.join("");
        const isBook = books.isBook(await books.head(file));
        if (!isBook || file !== offered) offerSheets(null, null);
        const run = isBook ? books.run(file, panel.raw.checked, sheet) : runTable(file, panel.raw.checked, ({ read, rows }) => {
            panel.progress.value = file.size ? read / file.size : 1;
            panel.status.textContent = fill(texts.scoring, { name: file.name, read: megabytes(read), size: megabytes(file.size), rows });
        });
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
        panel.box.remove();
    }

    return Object.freeze({ box: panel.box, stops, end, scoreTable });
})();
