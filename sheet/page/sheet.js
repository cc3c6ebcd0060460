// The result sheet the page prints instead of the window.
const quorvelSheet = (() => {
    const design = quorvelDesign;
    const sheetBox = document.getElementById("sheet");
    const sheetPrint = document.getElementById("sheetPrint");

    // The sheet that printing prints instead of the window, one <svg> a page
    // (each a slice of the sheet's stacked pages); null prints the window.
    let currentSheet = null;
    function holdSheet(sheet) {
        currentSheet = sheet?.svg ?? null;
        sheetBox.replaceChildren();
        if (sheet) {
            const root = new DOMParser().parseFromString(sheet.svg, "image/svg+xml").documentElement;
            for (let page = 0; page < sheet.pages; ++page) {
                const slice = document.importNode(root, true);
                slice.setAttribute("viewBox", `0 ${page * design.sheetPageHeight} ${design.sheetPageWidth} ${design.sheetPageHeight}`);
                slice.setAttribute("height", `${design.sheetPageHeight}mm`);
                sheetBox.append(slice);
            }
        }
        sheetPrint.media = sheet ? "print" : "not all";
    }

    // The sheet that printing gives now, as SVG text, or null.
    return Object.freeze({ hold: holdSheet, current: () => currentSheet });
})();
