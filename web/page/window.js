// The window's behaviour on the page: its controls, message boxes and
// keyboard, and `quorvel`, the page's interface for embedding and testing.
// The layout and the words come from the generated quorvelDesign.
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
    const core = quorvelCore;
    const sheet = quorvelSheet;
    const panel = quorvelTablePanel;
    const sheetDialog = quorvelSheetDialog;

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
        await core.ready;
        const outcome = core.enter(maleOption.checked ? "M" : "F", core.decimalMark, entries.map((box) => box.value));
        if (outcome.message !== undefined) {
            showMessage(outcome.message, byId(outcome.focus));
            return;
        }
        for (const [name, text] of Object.entries(outcome.results)) byId(name).value = text;
        sheetDialog.refresh();
    }

    function clearEntries() {
        for (const box of entries) box.value = "";
        focusMan();
    }

    function newProcessing() {
        for (const box of [...entries, ...results]) box.value = "";
        sheet.hold(null);
        core.forgetResult();
        sheetDialog.reset();
        focusMan();
    }

    // An examination from the journal: its entries and sex in the window
    // (the results wait for "Ввод").
    function loadExamination(examination) {
        entries.forEach((box, i) => {
            box.value = examination.typed[i].trim();
        });
        (examination.sex === "female" ? options[design.sexOptions.Female] : maleOption).checked = true;
        byId("sheetCode").value = examination.code;
        entries[0].focus();
    }
    sheetDialog.connect(loadExamination, (text) => showMessage(text));

    // A page may not always close its own tab: it empties itself first, and
    // where the browser refuses, says that the work is ended.
    function exit() {
        for (const box of [...entries, ...results]) box.value = "";
        sheet.hold(null);
        sheetDialog.end();
        panel.end();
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
        // The item without a text opens the result sheet's dialog.
        const text = design.menuTexts[item.id];
        item.addEventListener("click", () => (text === undefined ? sheetDialog.open() : showMessage(text)));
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

    // Tab and Shift+Tab walk the keyboard order, the option group one stop,
    // entered at its selected option; past the window's last control comes
    // the table panel, and after the panel the window's first control again.
    function moveFocus(backward) {
        const selected = Object.keys(options).find((name) => options[name].checked);
        const stops = design.keyboardOrder.filter((name) => !(name in options) || name === selected);
        const inPanel = panel.stops();
        const panelAt = inPanel.indexOf(document.activeElement);
        if (panelAt >= 0) {
            const next = panelAt + (backward ? -1 : 1);
            if (next >= 0 && next < inPanel.length) {
                focusInView(inPanel[next]);
                return;
            }
        }
        const current = controlOf(document.activeElement);
        const at = panelAt >= 0 ? (backward ? stops.length : -1) : stops.indexOf(current in options ? selected : current);
        if (panelAt < 0 && inPanel.length > 0 && (backward ? at === 0 : at === stops.length - 1)) {
            focusInView(inPanel[backward ? inPanel.length - 1 : 0]);
            return;
        }
        const next =
            at < 0 ? 0 : at >= stops.length ? stops.length - 1 : (at + (backward ? stops.length - 1 : 1)) % stops.length;
        const name = stops[at < 0 && backward ? stops.length - 1 : next];
        focusInView(options[name] || byId(name));
    }

    // The window's own parts never scroll to show a control, not even the
    // one its panel all but hides; where the page is larger than the view
    // (zoomed in on a small screen), the page scrolls until the control is in
    // view, so that a keyboard user sees the box typed into.
    function focusInView(element) {
        element.focus({ preventScroll: true });
        const box = element.getBoundingClientRect();
        const past = (low, high, size) => (low < 0 ? low : high > size ? Math.min(high - size, low) : 0);
        const dx = past(box.left, box.right, document.documentElement.clientWidth);
        const dy = past(box.top, box.bottom, document.documentElement.clientHeight);
        if (dx !== 0 || dy !== 0) window.scrollBy(dx, dy);
    }

    // Some engines (WebKitGTK) give Shift+Tab no key name: its code and key
    // code still say what it is.
    const isTab = (event) => event.key === "Tab" || event.code === "Tab" || event.keyCode === 9;

    document.addEventListener("keydown", (event) => {
        if (dialog.open || sheetDialog.isOpen || byId("Form1") === null) return;
        // Ctrl+P: the sheet's dialog, where it is printed with who and when.
        if ((event.ctrlKey || event.metaKey) && (event.key === "p" || event.key === "P" || event.code === "KeyP")) {
            event.preventDefault();
            sheetDialog.open();
            return;
        }
        if (isTab(event)) {
            event.preventDefault();
            moveFocus(event.shiftKey);
            return;
        }
        // The window's own keys act in the window only.
        if (panel.box.contains(document.activeElement)) return;
        if (event.key === "Escape") {
            event.preventDefault();
            commands.reset.click();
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

    // sheet(): the sheet that printing gives now, as SVG text, or null.
    return Object.freeze({
        get ready() { return core.ready; },
        score: core.score,
        scoreTable: panel.scoreTable,
        report: panel.report,
        sheet: sheet.current,
        decimalMark: core.decimalMark,
    });
})();