// The window's behaviour on the page. The layout and the words come from the
// generated quorvelDesign; every number comes from the WebAssembly module,
// the same C++ core as the desktop window's.
"use strict";

const quorvel = (() => {
    const design = quorvelDesign;
    const byId = (id) => document.getElementById(id);
    const entries = design.entryBoxes.map(byId);
    const results = Object.values(design.resultBoxes).map(byId);
    const commands = Object.fromEntries(Object.entries(design.commands).map(([role, name]) => [role, byId(name)]));
    // The two sex options by their control names, and the male one.
    const options = Object.fromEntries(
        Object.values(design.sexOptions).map((name) => [name, byId(name).querySelector("input")]));
    const maleOption = options[design.sexOptions.Male];
    const dialog = byId("message");
    const dialogText = byId("messageText");
    const dialogOk = byId("messageOk");
    const menuItems = [...document.querySelectorAll("#menubar [role=menuitem]")];
    const sheetBox = byId("sheet");
    const sheetPrint = byId("sheetPrint");

    // The decimal mark of the browser's language; '.' is always read as well.
    const decimalMark = (() => {
        try {
            const part = new Intl.NumberFormat(navigator.language)
                .formatToParts(1.5)
                .find((p) => p.type === "decimal");
            return part ? part.value : ".";
        } catch {
            return ".";
        }
    })();

    // The module travels inside the page as base64. A plain loop decodes it
    // several times faster than Uint8Array.from with a mapping function.
    function moduleBytes() {
        const text = atob(quorvelModule);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        return bytes;
    }

    let core = null;
    const ready = WebAssembly.instantiate(moduleBytes(), {})
        .then(({ instance }) => {
            instance.exports._initialize();
            core = instance.exports;
            performance.mark("quorvel-ready");  // for the benchmarks: the page takes input
        });

    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    let heap = null; // a view of the module's memory, made again when it grows
    function memory() {
        if (!heap || heap.byteLength === 0) heap = new Uint8Array(core.memory.buffer);
        return heap;
    }

    // One "Ввод" in the module: sex "M" or "F", the mark, the seventeen texts,
    // each written into its memory after its length in bytes.
    function enterOutcome(sex, mark, texts) {
        const fields = [sex, mark, ...texts];
        let capacity = 0;
        for (const field of fields) capacity += 4 + 3 * field.length; // UTF-8 of UTF-16
        const start = core.quorvel_buffer(capacity);
        const bytes = memory();
        let at = start;
        for (const field of fields) {
            const { written } = encoder.encodeInto(field, bytes.subarray(at + 4, at + 4 + 3 * field.length));
            bytes[at] = written & 255;
            bytes[at + 1] = (written >>> 8) & 255;
            bytes[at + 2] = (written >>> 16) & 255;
            bytes[at + 3] = (written >>> 24) & 255;
            at += 4 + written;
        }
        const answerAt = core.quorvel_enter(at - start);
        const answer = decoder
            .decode(memory().subarray(answerAt, answerAt + core.quorvel_answer_length()))
            .split("\0");
        if (answer[0] === "message") return { message: answer[1], focus: answer[2] };
        // The results by their boxes' names.
        const shown = {};
        for (let i = 1; i + 1 < answer.length; i += 2) shown[design.resultBoxes[answer[i]]] = answer[i + 1];
        return { results: shown };
    }

    // The day as the sheet gives it, dd.mm.yyyy in local time.
    function today() {
        const now = new Date();
        const two = (n) => String(n).padStart(2, "0");
        return `${two(now.getDate())}.${two(now.getMonth() + 1)}.${now.getFullYear()}`;
    }

    // The result sheet of the last scored entries, as SVG text.
    function makeSheet() {
        const date = encoder.encode(today());
        const at = core.quorvel_buffer(date.length);
        memory().set(date, at);
        const sheetAt = core.quorvel_sheet(date.length);
        return decoder.decode(memory().subarray(sheetAt, sheetAt + core.quorvel_answer_length()));
    }

    // The sheet that printing prints instead of the window, one <svg> a page
    // (each a slice of the sheet's stacked pages); null prints the window.
    let currentSheet = null;
    function holdSheet(svg) {
        currentSheet = svg;
        sheetBox.replaceChildren();
        if (svg) {
            const root = new DOMParser().parseFromString(svg, "image/svg+xml").documentElement;
            const pages = Math.round(root.viewBox.baseVal.height / design.sheetPageHeight);
            for (let page = 0; page < pages; ++page) {
                const slice = document.importNode(root, true);
                slice.setAttribute("viewBox", `0 ${page * design.sheetPageHeight} ${design.sheetPageWidth} ${design.sheetPageHeight}`);
                slice.setAttribute("height", `${design.sheetPageHeight}mm`);
                sheetBox.append(slice);
            }
        }
        sheetPrint.media = svg ? "print" : "not all";
    }

    // The entry point for embedding and testing: entry texts in, the outcome
    // of "Ввод" out, once `quorvel.ready` has settled.
    function score(person, mark = decimalMark) {
        if (!core) throw new Error("quorvel: the module is not ready; await quorvel.ready first");
        // Nothing guessed: any other sex would silently give the men's scales.
        if (person?.sex !== "male" && person?.sex !== "female") {
            throw new TypeError(`quorvel.score: sex must be "male" or "female", not ${JSON.stringify(person?.sex)}`);
        }
        if (typeof mark !== "string" || [...mark].length !== 1) {
            throw new TypeError(`quorvel.score: the decimal mark must be one character, not ${JSON.stringify(mark)}`);
        }
        const texts = design.entryBoxes.map((name) => String(person[name === "Age" ? "age" : name] ?? ""));
        return enterOutcome(person.sex === "female" ? "F" : "M", mark, texts);
    }

    // Message boxes: modal, titled, one OK button; afterwards the focus goes
    // to `then`, or back where it was.
    let focusAfterMessage = null;
    function showMessage(text, then) {
        focusAfterMessage = then || document.activeElement;
        dialogText.textContent = text;
        dialog.showModal();
        dialogOk.focus();
    }
    dialogOk.addEventListener("click", () => dialog.close());
    dialog.addEventListener("close", () => {
        if (focusAfterMessage) focusAfterMessage.focus();
        focusAfterMessage = null;
    });

    function focusMan() {
        maleOption.checked = true;
        maleOption.focus();
    }

    async function enter() {
        await ready;
        const outcome = enterOutcome(maleOption.checked ? "M" : "F", decimalMark, entries.map((box) => box.value));
        if (outcome.message !== undefined) {
            showMessage(outcome.message, byId(outcome.focus));
            return;
        }
        for (const [name, text] of Object.entries(outcome.results)) byId(name).value = text;
        holdSheet(makeSheet());
    }

    function clearEntries() {
        for (const box of entries) box.value = "";
        focusMan();
    }

    function newProcessing() {
        for (const box of [...entries, ...results]) box.value = "";
        holdSheet(null);
        focusMan();
    }

    // A page may not always close its own tab: it empties itself first, and
    // where the browser refuses, says that the work is ended.
    function exit() {
        for (const box of [...entries, ...results]) box.value = "";
        holdSheet(null);
        window.close();
        setTimeout(() => {
            byId("Form1").remove();
            const ended = byId("ended");
            ended.textContent = design.endedText;
            ended.hidden = false;
        }, 100);
    }

    commands.enter.addEventListener("click", enter);
    commands.reset.addEventListener("click", clearEntries);
    commands.newProcessing.addEventListener("click", newProcessing);
    commands.exit.addEventListener("click", exit);
    for (const [name, text] of Object.entries(design.explanations)) {
        byId(name).addEventListener("click", () => showMessage(text));
    }
    for (const item of menuItems) {
        item.addEventListener("click", () => showMessage(design.menuTexts[item.id]));
    }
    // An option that receives the focus becomes the selected one.
    for (const option of Object.values(options)) {
        option.addEventListener("focus", () => {
            option.checked = true;
        });
    }

    // The control that holds the focus, by its name.
    function controlOf(element) {
        const control = element && element.closest ? element.closest(".control") : null;
        return control ? control.id : null;
    }

    // Tab and Shift+Tab walk the keyboard order, wrapping; the option group
    // is one stop, entered at its selected option.
    function moveFocus(backward) {
        const selected = Object.keys(options).find((name) => options[name].checked);
        const stops = design.keyboardOrder.filter((name) => !(name in options) || name === selected);
        const current = controlOf(document.activeElement);
        const at = stops.indexOf(current in options ? selected : current);
        const next =
            at < 0 ? (backward ? stops.length - 1 : 0) : (at + (backward ? stops.length - 1 : 1)) % stops.length;
        const name = stops[next];
        // The window never scrolls to show a control, not even the one its
        // panel all but hides.
        (options[name] || byId(name)).focus({ preventScroll: true });
    }

    // Some engines (WebKitGTK) give Shift+Tab no key name: its code and key
    // code still say what it is.
    const isTab = (event) => event.key === "Tab" || event.code === "Tab" || event.keyCode === 9;

    document.addEventListener("keydown", (event) => {
        if (dialog.open || byId("Form1") === null) return;
        if (event.key === "Escape") {
            event.preventDefault();
            commands.reset.click();
        } else if (isTab(event)) {
            event.preventDefault();
            moveFocus(event.shiftKey);
        } else if (event.key === "F10") {
            event.preventDefault();
            menuItems[0].focus();
        } else if ((event.key === "ArrowLeft" || event.key === "ArrowRight") && menuItems.includes(event.target)) {
            event.preventDefault();
            const step = event.key === "ArrowLeft" ? menuItems.length - 1 : 1;
            menuItems[(menuItems.indexOf(event.target) + step) % menuItems.length].focus();
        }
    });

    // The window opens with the focus on Man, and so with Man selected.
    focusMan();

    // The sheet that printing gives now, as SVG text, or null.
    const sheet = () => currentSheet;

    return Object.freeze({ ready, score, sheet, decimalMark });
})();
