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

    // The module travels inside the page deflated (a third of its size),
    // as base64, and is inflated by the browser's own DecompressionStream. A
    // plain loop decodes base64 several times faster than Uint8Array.from
    // with a mapping function.
    function moduleBytes() {
        const text = atob(quorvelModule);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"))).arrayBuffer();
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
    // Writes fields (strings, or bytes as they are) into the request buffer
    // of an instance's exports, each after its length in bytes; returns the
    // request's length. The table worker takes this function's text too.
    function writeFields(exports, fields) {
        const encoded = fields.map((field) => (typeof field === "string" ? new TextEncoder().encode(field) : field));
        const length = encoded.reduce((sum, field) => sum + 4 + field.length, 0);
        let at = exports.quorvel_buffer(length);
        for (const field of encoded) {
            new DataView(exports.memory.buffer).setUint32(at, field.length, true);
            new Uint8Array(exports.memory.buffer).set(field, at + 4);
            at += 4 + field.length;
        }
        return length;
    }
    // Why an instance's call stopped on an error: memory run out (the module
    // says so when one of its allocations fails; the page's own fail with a
    // RangeError), or any other fault, named. The table worker takes this
    // function's text too.
    function faultOf(error, exports) {
        const ranOut = error instanceof RangeError || (error instanceof WebAssembly.RuntimeError && exports.quorvel_memory_ran_out());
        return ranOut ? "недостаточно памяти" : `сбой программы (${error.message})`;
    }
    // An instance that scores no workbooks. The table worker takes this function's text too.
    function noBooks() {
        return { part_bytes: () => -1, book_part: () => {} };
    }
    // The window's instance scores no tables; it reads the parts of a
    // journal kept as a book, while one is being read.
    let journalBook = null;
    const windowHost = {
        read_input: () => -1, write_output: () => {}, rows_scored: () => {}, row_refused: () => {},
        ...noBooks(),
        part_bytes: (...request) => (journalBook ? journalBook.partBytes(memory)(...request) : -1),
    };

    let core = null;
    const compiled = moduleBytes().then((bytes) => WebAssembly.compile(bytes));
    // The window's instance of the module; made again after its memory ran
    // out, since an instance cannot go on from there.
    const instantiateCore = () => compiled
        .then((module) => WebAssembly.instantiate(module, { quorvel: windowHost, wasi_snapshot_preview1: systemCalls(() => core.memory) }))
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
        if (texts.reduce((sum, text) => sum + 3 * text.length, 0) > 2 ** 30) throw new Error("quorvel.score: недостаточно памяти");
        try {
            return enterInModule(sex, mark, texts);
        } catch (error) {
            if (!(error instanceof WebAssembly.RuntimeError)) throw error;
            const why = faultOf(error, core);
            core = null;
            ready = instantiateCore();
            throw new Error(`quorvel.score: ${why}`);
        }
    }

    // Writes a request into the module's buffer: each field (a string, or
    // bytes as they are) after its length in bytes. Returns the length.
    function writeRequest(fields) {
        let capacity = 0;
        for (const field of fields) capacity += 4 + (typeof field === "string" ? 3 * field.length : field.length); // UTF-8 of UTF-16
        const start = core.quorvel_buffer(capacity);
        const bytes = memory();
        let at = start;
        for (const field of fields) {
            let written = field.length;
            if (typeof field === "string") ({ written } = encoder.encodeInto(field, bytes.subarray(at + 4, at + 4 + 3 * field.length)));
            else bytes.set(field, at + 4);
            bytes[at] = written & 255;
            bytes[at + 1] = (written >>> 8) & 255;
            bytes[at + 2] = (written >>> 16) & 255;
            bytes[at + 3] = (written >>> 24) & 255;
            at += 4 + written;
        }
        return at - start;
    }

    // The module's answer to a call that returned where it starts.
    const answerBytes = (at) => memory().slice(at, at + core.quorvel_answer_length());
    const answerText = (at) => decoder.decode(answerBytes(at));

    function enterInModule(sex, mark, texts) {
        const answer = answerText(core.quorvel_enter(writeRequest([sex, mark, ...texts]))).split("\0");
        if (answer[0] === "message") return { message: answer[1], focus: answer[2] };
        // The results by their boxes' names.
        const shown = {};
        for (let i = 1; i + 1 < answer.length; i += 2) shown[design.resultBoxes[answer[i]]] = answer[i + 1];
        hasResult = true;
        return { results: shown };
    }
    let hasResult = false;  // a scored "Ввод" that a sheet can be made of

    // The day as the sheet gives it, dd.mm.yyyy in local time.
    function today() {
        const now = new Date();
        const two = (n) => String(n).padStart(2, "0");
        return `${two(now.getDate())}.${two(now.getMonth() + 1)}.${now.getFullYear()}`;
    }

    // The result sheet of the last scored entries with the examination's
    // facts: its SVG text, its pages, and the earlier examinations from the
    // open journal it shows (or why it shows none).
    function makeSheet({ code = "", examinedOn = "", form = "", examiner = "", withTexts = true } = {}) {
        const svg = answerText(core.quorvel_sheet(writeRequest([today(), code, examinedOn, form, examiner, withTexts ? "1" : "0"])));
        const pages = core.quorvel_sheet_pages();
        const earlier = core.quorvel_sheet_earlier();
        return { svg, pages, earlier, problem: answerText(core.quorvel_sheet_problem()) };
    }

    // A call of the module on a journal kept as a book (quorvelBooks.open):
    // each part it wants that is not inflated yet is, and the call made
    // again. Resolves with the call's status.
    async function onBook(book, call) {
        journalBook = book;
        try {
            let status;
            while ((status = call()) === 3) await book.inflate(answerText(core.quorvel_answer()), core.quorvel_inflated_limit);
            return status;
        } finally {
            journalBook = null;
        }
    }

    // An answer made of fields as a request's are, each after its length.
    function sizedFields(bytes) {
        const fields = [];
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        for (let at = 0; at + 4 <= bytes.length; at += 4 + view.getUint32(at, true)) fields.push(bytes.subarray(at + 4, at + 4 + view.getUint32(at, true)));
        return fields;
    }

    // The journal the page has open, for the sheets' history: its
    // examinations ({code, examinedOn, sex, typed}), or why it cannot be
    // read. A CSV table or a book.
    async function openJournal(name, bytes) {
        const book = quorvelBooks.isBook(bytes) ? quorvelBooks.open(bytes) : null;
        const status = book
            ? await onBook(book, () => core.quorvel_journal_open_book(writeRequest([name, book.problem, ...book.names])))
            : core.quorvel_journal_open(writeRequest([name, bytes]));
        const answer = answerText(core.quorvel_answer());
        if (status !== 0) return { problem: answer };
        const fields = answer.split("\0");
        const examinations = [];
        const size = 3 + design.entryBoxes.length;
        for (let i = 0; i + size <= fields.length; i += size) {
            examinations.push({ code: fields[i], examinedOn: fields[i + 1], sex: fields[i + 2] === "F" ? "female" : "male", typed: fields.slice(i + 3, i + size) });
        }
        return { examinations };
    }

    // The journal's bytes with the last scored examination's row at their
    // end: a CSV table's, or a book's with its sheet's part changed; for a
    // new journal named as a book, that book.
    async function addToJournal(name, bytes, { code = "", examinedOn = "", form = "", examiner = "" }) {
        const facts = [code, examinedOn, form, examiner];
        const book = quorvelBooks.isBook(bytes) ? quorvelBooks.open(bytes) : null;
        const status = book
            ? await onBook(book, () => core.quorvel_journal_add_book(writeRequest([name, ...facts, book.problem, ...book.names])))
            : core.quorvel_journal_add(writeRequest([name, bytes, ...facts]));
        const answer = answerBytes(core.quorvel_answer());
        if (status === 0 && book) {
            const [part, data] = sizedFields(answer);
            return { bytes: await book.withPart(decoder.decode(part), data) };
        }
        if (status === 4) {
            const fields = sizedFields(answer);
            const entries = [];
            for (let i = 0; i + 1 < fields.length; i += 2) {
                const entryName = decoder.decode(fields[i]);
                entries.push({ name: entryName, data: fields[i + 1], stored: entryName === "mimetype" });
            }
            return { bytes: new Uint8Array(await (await quorvelBooks.archive(entries)).arrayBuffer()) };
        }
        return status === 0 ? { bytes: answer } : { problem: decoder.decode(answer) };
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
        writeFields,
        faultOf,
        decimalMark,
        enter: enterOutcome,
        score,
        makeSheet,
        openJournal,
        addToJournal,
        today,
        get hasResult() { return hasResult; },
        forgetResult() { hasResult = false; },
    });
})();
