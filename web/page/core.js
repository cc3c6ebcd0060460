// The WebAssembly module in the page: its one instance for the window, the
// system calls it never makes, "Ввод" and the result sheet computed in it.
// Every number comes from the module, the same C++ core as the desktop
// window's.
const quorvelCore = (() => {
    const design = quorvelDesign;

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

    // What the module asks of its host: the system calls of its C library,
    // which it never makes. Each answers that there is nothing (no
    // environment, no files). The table worker takes this function's text too.
    function systemCalls(memory) {
        return {
            environ_sizes_get: (count, size) => {
                new DataView(memory().buffer).setUint32(count, 0, true);
                new DataView(memory().buffer).setUint32(size, 0, true);
                return 0;
            },
            environ_get: () => 0,
            fd_close: () => 8,
            fd_seek: () => 8,
            fd_write: () => 8,
            proc_exit: (code) => {
                throw new Error(`quorvel: the module ended (${code})`);
            },
        };
    }
    // An instance that scores no workbooks. The table worker takes this function's text too.
    function noBooks() {
        return { part_bytes: () => -1, book_part: () => {} };
    }
    // The window's instance scores no tables.
    const noTables = { read_input: () => -1, write_output: () => {}, rows_scored: () => {}, row_refused: () => {}, ...noBooks() };

    let core = null;
    const compiled = WebAssembly.compile(moduleBytes());
    // The window's instance of the module; made again after its memory ran
    // out, since an instance cannot go on from there.
    const instantiateCore = () => compiled
        .then((module) => WebAssembly.instantiate(module, { quorvel: noTables, wasi_snapshot_preview1: systemCalls(() => core.memory) }))
        .then((instance) => {
            instance.exports._initialize();
            core = instance.exports;
            heap = null;
        });
    let ready = instantiateCore().then(() => {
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
    // Entries the module's memory cannot hold (it has 4 GB, its sizes 32
    // bits) are refused as memory run out, never handed to it; a module
    // that runs out all the same is made again.
    function enterOutcome(sex, mark, texts) {
        const outOfMemory = new Error("quorvel.score: недостаточно памяти");
        if (texts.reduce((sum, text) => sum + 3 * text.length, 0) > 2 ** 30) throw outOfMemory;
        try {
            return enterInModule(sex, mark, texts);
        } catch (error) {
            if (!(error instanceof WebAssembly.RuntimeError)) throw error;
            core = null;
            ready = instantiateCore();
            throw outOfMemory;
        }
    }

    function enterInModule(sex, mark, texts) {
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

    // The result sheet of the last scored entries: its SVG text and its pages.
    function makeSheet() {
        const date = encoder.encode(today());
        const at = core.quorvel_buffer(date.length);
        memory().set(date, at);
        const sheetAt = core.quorvel_sheet(date.length);
        const svg = decoder.decode(memory().subarray(sheetAt, sheetAt + core.quorvel_answer_length()));
        return { svg, pages: core.quorvel_sheet_pages() };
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

    return Object.freeze({
        get ready() { return ready; },
        compiled,
        systemCalls,
        noBooks,
        decimalMark,
        enter: enterOutcome,
        score,
        makeSheet,
    });
})();
