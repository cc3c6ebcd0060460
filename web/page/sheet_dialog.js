// «Лист результатов» on the page (Ctrl+P and the menu item): who and when,
// the sheet they make, printed with the browser's print, and the journal:
// a file the user chooses, given the examination's row (written back in
// place where the browser lets a page do so, else saved as a download),
// searched by code to load an examination back. Nothing is stored: the
// fields and the journal live while the page is open.
const quorvelSheetDialog = (() => {
    const design = quorvelDesign;
    const words = design.sheetDialogTexts;
    const core = quorvelCore;
    const sheet = quorvelSheet;
    const byId = (id) => document.getElementById(id);
    const dialog = byId("sheetDialog");
    const code = byId("sheetCode");
    const day = byId("sheetDate");
    const form = byId("sheetForm");
    const examiner = byId("sheetExaminer");
    const withTexts = byId("sheetTexts");
    const status = byId("sheetStatus");
    const preview = byId("sheetPreview");
    const codes = byId("sheetCodes");
    const examinationsList = byId("journalExaminations");
    const load = byId("journalLoad");
    const fileInput = byId("journalFile");

    // The journal open: its name, its file (a handle to write back to, where
    // the browser gives one), and its examinations.
    let journal = null;
    let loadExamination = () => {};
    let showMessage = () => {};

    const isoToday = () => core.today().split(".").reverse().join("-");
    const dayText = (iso) => (iso ? iso.split("-").reverse().join(".") : core.today());
    const filled = (text, values) => text.replace(/\{(\w+)\}/g, (_, key) => values[key]);

    function facts() {
        return { code: code.value.trim(), examinedOn: dayText(day.value), form: form.value, examiner: examiner.value.trim(), withTexts: withTexts.checked };
    }

    // The sheet as the fields stand: held for printing and shown in the dialog.
    function refresh() {
        if (!core.hasResult) return;
        const made = core.makeSheet(facts());
        sheet.hold(made);
        preview.replaceChildren(...[...byId("sheet").children].map((page) => page.cloneNode(true)));
        // What the sheet took from the journal, as the fields stand now.
        if (made.problem) status.textContent = filled(words.noHistory, { problem: made.problem });
        else if (made.earlier > 0) status.textContent = filled(words.earlierShown, { name: journal.name, count: made.earlier });
        else if (journal) status.textContent = journalOpened();
    }
    const journalOpened = () => filled(words.journalOpened, { name: journal.name, count: journal.examinations.length });

    function open() {
        if (!core.hasResult) {
            showMessage(words.needsEnter);
            return;
        }
        if (!day.value) day.value = isoToday();
        status.textContent = journal ? journalOpened() : "";
        dialog.showModal();
        refresh();
        code.focus();
    }

    // A new person: who and when start again; the psychologist stays.
    function reset() {
        code.value = "";
        day.value = "";
        form.value = "";
        withTexts.checked = true;
    }

    // The kinds of file a journal is, for the browser's file dialogs.
    const journalTypes = [
        { description: "CSV", accept: { "text/csv": [".csv", ".tsv", ".txt"] } },
        { description: "Excel", accept: { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet": [".xlsx"] } },
        { description: "OpenDocument", accept: { "application/vnd.oasis.opendocument.spreadsheet": [".ods"] } },
    ];
    const typeOf = (name) => journalTypes.map(({ accept }) => Object.entries(accept)[0]).find(([, ends]) => ends.some((end) => name.endsWith(end)))?.[0] ?? "text/csv";

    async function bytesOf(handle) {
        const file = handle ? await handle.getFile() : journal?.file;
        return file ? new Uint8Array(await file.arrayBuffer()) : new Uint8Array();
    }

    // Reads the journal chosen into the module: its examinations and codes.
    async function takeJournal(name, bytes, where) {
        const read = await core.openJournal(name, bytes);
        if (read.problem) {
            status.textContent = read.problem;
            return false;
        }
        journal = { name, ...where, examinations: read.examinations };
        codes.replaceChildren(...[...new Set(read.examinations.map((e) => e.code).filter(Boolean))].map((value) => new Option("", value)));
        status.textContent = journalOpened();
        listExaminations();
        refresh();
        return true;
    }

    // «Журнал…»: a journal chosen; where the browser gives a handle, the
    // page may write the new row back into the very file.
    async function chooseJournal() {
        if (window.showOpenFilePicker) {
            let handle;
            try {
                [handle] = await window.showOpenFilePicker({ types: journalTypes });
            } catch {
                return;  // the user cancelled
            }
            const file = await handle.getFile();
            await takeJournal(file.name, new Uint8Array(await file.arrayBuffer()), { handle });
            return;
        }
        fileInput.value = "";
        fileInput.click();
    }
    fileInput.addEventListener("change", async () => {
        const file = fileInput.files[0];
        if (file) await takeJournal(file.name, new Uint8Array(await file.arrayBuffer()), { file });
    });

    function download(bytes, name) {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([bytes], { type: typeOf(name) }));
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        // Revoked only once the download has begun.
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    // «В журнал…»: the examination's row at the journal's end, the journal
    // read again first (another program may have changed it). A file chosen
    // for a new journal that holds something is that journal, added to,
    // never replaced.
    async function addToJournal() {
        let name = journal ? journal.name : words.journalName;
        let handle = journal?.handle;
        if (!journal && window.showSaveFilePicker) {
            try {
                handle = await window.showSaveFilePicker({ suggestedName: name, types: journalTypes });
            } catch {
                return;  // the user cancelled
            }
            name = handle.name ?? name;
        }
        const added = await core.addToJournal(name, await bytesOf(handle), facts());
        if (added.problem) {
            status.textContent = added.problem;
            return;
        }
        let said;
        try {
            if (!handle) throw new Error("no handle");
            const writable = await handle.createWritable();
            await writable.write(added.bytes);
            await writable.close();
            said = filled(words.added, { name: handle.name ?? name });
            await takeJournal(handle.name ?? name, added.bytes, { handle });
        } catch {
            download(added.bytes, name);
            said = filled(words.savedAsDownload, { name });
            await takeJournal(name, added.bytes, { file: new File([added.bytes], name, { type: typeOf(name) }) });
        }
        status.textContent = said;
    }

    // The journal's examinations of the code typed, the latest first.
    let listed = [];
    function listExaminations() {
        const wanted = code.value.trim();
        const order = (e) => e.examinedOn.split(".").reverse().join("-");
        listed = journal && wanted ? journal.examinations.filter((e) => e.code === wanted).sort((a, b) => order(b).localeCompare(order(a))) : [];
        examinationsList.replaceChildren(...listed.map((e) => new Option(filled(words.examinationLine, { date: e.examinedOn, sex: e.sex === "female" ? words.female : words.male, age: e.typed[0].trim() }))));
        if (journal && wanted && listed.length === 0) examinationsList.append(new Option(words.noExaminations));
        examinationsList.selectedIndex = listed.length > 0 ? 0 : -1;
        load.disabled = listed.length === 0;
    }

    load.addEventListener("click", () => {
        const chosen = listed[examinationsList.selectedIndex];
        if (!chosen) return;
        dialog.close();
        const [y, m, d] = chosen.examinedOn.split(".").reverse();
        if (y && m && d) day.value = `${y}-${m}-${d}`;
        loadExamination(chosen);
    });
    for (const field of [code, day, form, examiner, withTexts]) field.addEventListener("change", refresh);
    code.addEventListener("input", listExaminations);
    byId("sheetPrint").addEventListener("click", () => {
        refresh();
        window.print();
    });
    byId("sheetToJournal").addEventListener("click", addToJournal);
    byId("sheetJournal").addEventListener("click", chooseJournal);
    byId("sheetClose").addEventListener("click", () => dialog.close());
    load.disabled = true;

    // "Выход": the dialog and the journal go with the page's contents.
    function end() {
        journal = null;
        dialog.remove();
    }

    return Object.freeze({
        open,
        refresh,
        reset,
        end,
        get isOpen() { return dialog.open; },
        // What the window does with an examination chosen, and how it says things.
        connect(onLoad, onMessage) {
            loadExamination = onLoad;
            showMessage = onMessage;
        },
    });
})();
