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
        return { part_events: () => -1, book_part: () => {} };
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

    // A table scored in a worker of its own, so that the window keeps
    // answering: the module's own table scorer (quorvel-score's code) reads
    // the file a slice at a time, synchronously, and the scored table comes
    // back as the parts of a Blob. The worker is made from this function's
    // text: a page opened from a file cannot load a worker file.
    function tableWorker() {
        const reader = new FileReaderSync();
        let job = null;
        // Where the worker cannot read the file itself (WebKit, for a page
        // opened from a file), the page hands it over whole.
        self.onmessage = ({ data }) => {
            if (data.whole) {
                score(job, (offset, size) => new Uint8Array(data.whole, offset, Math.min(size, data.whole.byteLength - offset)));
                return;
            }
            job = data;
            const readSlice = (offset, size) => new Uint8Array(reader.readAsArrayBuffer(job.file.slice(offset, offset + size)));
            try {
                if (job.file.size > 0) readSlice(0, 1);
            } catch {
                self.postMessage({ wantsWhole: true });
                return;
            }
            score(job, readSlice);
        };
        // readSlice(offset, size): up to size bytes of the file from offset on.
        function score({ module, file, raw }, readSlice) {
            const encoder = new TextEncoder();
            const decoder = new TextDecoder();
            let exports = null;
            let offset = 0;
            let chunk = new Uint8Array(0);
            let chunkAt = 0;
            let rows = 0;
            let refusedCount = 0;
            const firstRefused = [];
            let parts = [];
            let lastReport = 0;
            const bytes = () => new Uint8Array(exports.memory.buffer);
            const report = (force) => {
                const now = Date.now();
                if (!force && now - lastReport < 100) return;
                lastReport = now;
                self.postMessage({ progress: { read: offset, rows: rows + refusedCount } });
            };
            const host = {
                read_input(at, size) {
                    // The file is read a few megabytes at a time, handed out as asked.
                    if (chunkAt === chunk.length) {
                        if (offset >= file.size) return 0;
                        try {
                            chunk = readSlice(offset, 4 << 20);
                        } catch {
                            return -1;
                        }
                        chunkAt = 0;
                        offset += chunk.length;
                        report(false);
                    }
                    const given = Math.min(size, chunk.length - chunkAt);
                    bytes().set(chunk.subarray(chunkAt, chunkAt + given), at);
                    chunkAt += given;
                    return given;
                },
                write_output(at, size) {
                    // A Blob takes its own copy of the bytes at once.
                    parts.push(new Blob([bytes().subarray(at, at + size)]));
                    // A few parts at a time made into one Blob: the browser keeps it, not this array.
                    if (parts.length >= 16) parts = [new Blob(parts)];
                },
                rows_scored(count) {
                    rows += count;
                },
                row_refused(line, at, length) {
                    ++refusedCount;
                    if (firstRefused.length < 10)
                        firstRefused.push({ line, message: decoder.decode(bytes().subarray(at, at + length)) });
                },
                ...noBooks(),
            };
            const instance = new WebAssembly.Instance(module, { quorvel: host, wasi_snapshot_preview1: systemCalls(() => exports.memory) });
            exports = instance.exports;
            exports._initialize();
            const name = encoder.encode(file.name);
            // The room first: memory that grows leaves older views of it empty.
            const nameAt = exports.quorvel_buffer(name.length);
            bytes().set(name, nameAt);
            let status;
            let message;
            try {
                status = exports.quorvel_score_table(name.length, raw ? 1 : 0);
                const answerAt = exports.quorvel_answer();
                message = decoder.decode(bytes().subarray(answerAt, answerAt + exports.quorvel_answer_length())).trim();
            } catch {
                // The module cannot go on once its memory runs out.
                status = 2;
                message = `${file.name}: недостаточно памяти; строки до этой записаны`;
            }
            report(true);
            self.postMessage({
                done: { status, message, table: new Blob(parts), scored: rows, refused: refusedCount, firstRefused },
            });
        }
    }
    const workerSource = URL.createObjectURL(
        new Blob([`${systemCalls.toString()}\n${noBooks.toString()}\n(${tableWorker.toString()})();`], { type: "text/javascript" }));

    // The table in a new worker; the second argument hears of its progress.
    // Resolves to what quorvel-score would give: {status, message, table,
    // scored, refused, firstRefused}; `cancel()` on the promise ends it.
    function runTable(file, raw, onProgress) {
        let worker = null;
        let settle = null;
        const run = new Promise((resolve, reject) => {
            settle = { resolve, reject };
            compiled.then((module) => {
                if (!settle) return;
                worker = new Worker(workerSource);
                const fail = (message) => {
                    worker.terminate();
                    settle = null;
                    reject(new Error(`quorvel: ${message}`));
                };
                worker.onmessage = ({ data }) => {
                    if (data.wantsWhole && file.size > 512 * 2 ** 20) {
                        fail(design.tableTexts.tooLargeToHold.replace("{name}", file.name));
                    } else if (data.wantsWhole) {
                        file.arrayBuffer().then(
                            (whole) => worker.postMessage({ whole }, [whole]),
                            () => fail(`${file.name}: файл не читается`));
                    }
                    if (data.progress) onProgress(data.progress);
                    if (data.done) {
                        worker.terminate();
                        settle = null;
                        resolve(data.done);
                    }
                };
                worker.onerror = (event) => {
                    event.preventDefault();
                    fail(event.message);
                };
                worker.postMessage({ module, file, raw });
            });
        });
        run.cancel = () => {
            if (worker) worker.terminate();
            if (settle) settle.reject(Object.assign(new Error("quorvel: cancelled"), { cancelled: true }));
            settle = null;
        };
        return run;
    }

    // Workbooks (.xlsx, .ods). The page reads the archive's directory, inflates
    // its XML parts with the browser's DecompressionStream and parses each
    // with DOMParser when the module asks for it; the module's workbook code
    // (quorvel-score's) reads the cells, scores the sheet and writes the
    // parts of the scored book, which the page deflates with
    // CompressionStream into a new archive. DOMParser exists only here, not
    // in a worker, so a book is scored on the page's own thread.
    const book = (() => {
        const crcTable = new Uint32Array(256).map((_, n) => {
            let c = n;
            for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            return c;
        });
        function crc32(bytes) {
            let crc = 0xffffffff;
            for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
            return (crc ^ 0xffffffff) >>> 0;
        }
        // An archive begins with its first entry, or, empty, with its end.
        const isBook = (head) => head.length >= 4 && head[0] === 0x50 && head[1] === 0x4b &&
            ((head[2] === 3 && head[3] === 4) || (head[2] === 5 && head[3] === 6));

        // The archive's entries from its central directory, or why it has none.
        function directory(bytes) {
            const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
            let end = -1;
            for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 65557); --at) {
                if (view.getUint32(at, true) === 0x06054b50) {
                    end = at;
                    break;
                }
            }
            if (end < 0) return { entries: [], problem: "нет оглавления архива" };
            const count = view.getUint16(end + 10, true);
            let at = view.getUint32(end + 16, true);
            const entries = [];
            for (let i = 0; i < count; ++i) {
                if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50)
                    return { entries: [], problem: "оглавление архива повреждено" };
                const nameLength = view.getUint16(at + 28, true);
                const entry = {
                    flags: view.getUint16(at + 8, true),
                    method: view.getUint16(at + 10, true),
                    crc: view.getUint32(at + 16, true),
                    compressedSize: view.getUint32(at + 20, true),
                    size: view.getUint32(at + 24, true),
                    header: view.getUint32(at + 42, true),
                    name: decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
                };
                entries.push(entry);
                at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
            }
            return { entries, problem: "" };
        }

        // An entry's bytes, inflated; or the module's code for why not:
        // -2 inflates too far, -3 encrypted, -5 damaged.
        // limit: the most it may inflate to, as quorvel-score's rule gives it.
        async function inflate(bytes, entry, limit) {
            if (entry.flags & 1) return -3;
            const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
            const header = entry.header;
            if (header + 30 > bytes.length || view.getUint32(header, true) !== 0x04034b50) return -5;
            const start = header + 30 + view.getUint16(header + 26, true) + view.getUint16(header + 28, true);
            if (start + entry.compressedSize > bytes.length) return -5;
            if (entry.size > limit) return -2;
            const data = bytes.subarray(start, start + entry.compressedSize);
            let inflated;
            if (entry.method === 0) {
                inflated = data;
            } else if (entry.method === 8) {
                // Fed a small slice at a time, as it is read: a part that lies
                // about its size is stopped near its declared size in every
                // browser, never inflated whole first.
                const inflater = new DecompressionStream("deflate-raw");
                const writer = inflater.writable.getWriter();
                const reader = inflater.readable.getReader();
                const slice = 16 << 10;
                const feeding = (async () => {
                    for (let at = 0; at < data.length; at += slice) {
                        await writer.ready;
                        await writer.write(data.subarray(at, at + slice));
                    }
                    await writer.close();
                })().catch(() => {});
                const chunks = [];
                let total = 0;
                try {
                    for (;;) {
                        const { done, value } = await reader.read();
                        if (done) break;
                        total += value.length;
                        if (total > entry.size) {
                            reader.cancel().catch(() => {});
                            writer.abort().catch(() => {});
                            return -2;
                        }
                        chunks.push(value);
                    }
                } catch {
                    return -5;
                }
                await feeding;
                inflated = new Uint8Array(total);
                let at = 0;
                for (const chunk of chunks) {
                    inflated.set(chunk, at);
                    at += chunk.length;
                }
            } else {
                return -5;
            }
            return inflated.length === entry.size && crc32(inflated) === entry.crc ? inflated : -5;
        }

        // How deep a part's elements nest, counted from its tags alone.
        function nesting(source) {
            let depth = 0;
            let deepest = 0;
            for (let at = source.indexOf("<"); at >= 0; at = source.indexOf("<", at + 1)) {
                const next = source[at + 1];
                if (next === "/") {
                    --depth;
                } else if (next !== "?" && next !== "!") {
                    const close = source.indexOf(">", at);
                    if (close < 0) break;
                    if (source[close - 1] !== "/") deepest = Math.max(deepest, ++depth);
                }
            }
            return deepest;
        }

        // A part's XML as the module's events; -4 where it is not XML, -6
        // where it nests deeper than the module takes.
        function events(bytes, depthLimit) {
            const source = decoder.decode(bytes);
            if (nesting(source) > depthLimit) return -6;
            const document = new DOMParser().parseFromString(source, "application/xml");
            if (document.doctype || document.getElementsByTagName("parsererror").length > 0) return -4;
            let out = new Uint8Array(Math.max(1024, bytes.length * 2));
            let at = 0;
            const room = (size) => {
                if (at + size <= out.length) return;
                const bigger = new Uint8Array(Math.max(out.length * 2, at + size));
                bigger.set(out.subarray(0, at));
                out = bigger;
            };
            const count = (value) => {
                room(4);
                new DataView(out.buffer).setUint32(at, value, true);
                at += 4;
            };
            const text = (value) => {
                room(4 + value.length * 3);
                const { written } = encoder.encodeInto(value, out.subarray(at + 4));
                count(written);
                at += written;
            };
            const tag = (value) => {
                room(1);
                out[at++] = value;
            };
            const nameOf = (node) => (node.namespaceURI ? `${node.namespaceURI} ${node.localName}` : node.localName);
            const open = (element) => {
                tag(1);
                text(nameOf(element));
                const attributes = [...element.attributes].filter((a) => a.namespaceURI !== "http://www.w3.org/2000/xmlns/");
                count(attributes.length);
                for (const attribute of attributes) {
                    text(nameOf(attribute));
                    text(attribute.value);
                }
            };
            // Walked with a stack of its own, not by recursion: however deep a
            // part nests, the module, not the browser's stack, says how deep is
            // too deep.
            const path = [];
            let node = document.documentElement;
            open(node);
            path.push(node);
            node = node.firstChild;
            while (path.length > 0) {
                if (!node) {
                    const element = path.pop();
                    tag(2);
                    text(nameOf(element));
                    node = element.nextSibling;
                    if (path.length === 0) break;
                } else if (node.nodeType === Node.ELEMENT_NODE) {
                    open(node);
                    path.push(node);
                    node = node.firstChild;
                } else {
                    if (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE) {
                        tag(3);
                        text(node.data);
                    }
                    node = node.nextSibling;
                }
            }
            return out.subarray(0, at);
        }

        async function deflate(bytes) {
            const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate-raw"));
            return new Uint8Array(await new Response(stream).arrayBuffer());
        }

        // The parts in an archive, in their order.
        async function archive(parts) {
            const pieces = [];
            const central = [];
            let offset = 0;
            for (const { name, data, stored } of parts) {
                const path = encoder.encode(name);
                const body = stored ? data : await deflate(data);
                const header = (size, signature) => {
                    const bytes = new Uint8Array(size + path.length);
                    const view = new DataView(bytes.buffer);
                    view.setUint32(0, signature, true);
                    return { bytes, view };
                };
                const fields = (view, at) => {
                    view.setUint16(at, 20, true);  // version needed
                    view.setUint16(at + 2, 0x0800, true);  // names in UTF-8
                    view.setUint16(at + 4, stored ? 0 : 8, true);
                    view.setUint16(at + 6, 0, true);
                    view.setUint16(at + 8, 0x21, true);  // 1980-01-01
                    view.setUint32(at + 10, crc32(data), true);
                    view.setUint32(at + 14, body.length, true);
                    view.setUint32(at + 18, data.length, true);
                    view.setUint16(at + 22, path.length, true);
                };
                const local = header(30, 0x04034b50);
                fields(local.view, 4);
                local.bytes.set(path, 30);
                const entry = header(46, 0x02014b50);
                entry.view.setUint16(4, 20, true);
                fields(entry.view, 6);
                entry.view.setUint32(42, offset, true);
                entry.bytes.set(path, 46);
                central.push(entry.bytes);
                pieces.push(local.bytes, body);
                offset += local.bytes.length + body.length;
            }
            const size = central.reduce((sum, entry) => sum + entry.length, 0);
            const end = new Uint8Array(22);
            const view = new DataView(end.buffer);
            view.setUint32(0, 0x06054b50, true);
            view.setUint16(8, parts.length, true);
            view.setUint16(10, parts.length, true);
            view.setUint32(12, size, true);
            view.setUint32(16, offset, true);
            return new Blob([...pieces, ...central, end], { type: blobType(parts) });
        }
        const blobType = (parts) =>
            parts[0]?.name === "mimetype" ? "application/vnd.oasis.opendocument.spreadsheet"
                : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

        // Scores a book as quorvel-score scores it; resolves as runTable does.
        async function score(file, raw, sheet) {
            const bytes = new Uint8Array(await file.arrayBuffer());
            const { entries, problem } = directory(bytes);
            const parts = new Map();
            const module = await compiled;
            let exports = null;
            const memoryBytes = () => new Uint8Array(exports.memory.buffer);
            const text = (at, length) => decoder.decode(memoryBytes().subarray(at, at + length));
            const written = [];
            const bookParts = [];
            let scored = 0;
            let refused = 0;
            const firstRefused = [];
            const host = {
                read_input: () => -1,
                write_output(at, size) {
                    written.push(memoryBytes().slice(at, at + size));
                },
                rows_scored(count) {
                    scored += count;
                },
                row_refused(line, at, length) {
                    ++refused;
                    if (firstRefused.length < 10) firstRefused.push({ line, message: text(at, length) });
                },
                part_events(at, length) {
                    const part = parts.get(text(at, length));
                    if (part === undefined) return -1;
                    if (typeof part === "number") return part;
                    const list = events(part, exports.quorvel_xml_depth_limit());
                    if (typeof list === "number") return list;
                    // Made room for first: memory that grows leaves older views of it empty.
                    const into = exports.quorvel_events_buffer(list.length);
                    memoryBytes().set(list, into);
                    return list.length;
                },
                book_part(pathAt, pathLength, at, size, stored, isSheet) {
                    const data = isSheet ? new Uint8Array(written.reduce((sum, piece) => sum + piece.length, 0)) : memoryBytes().slice(at, at + size);
                    if (isSheet) {
                        let offset = 0;
                        for (const piece of written) {
                            data.set(piece, offset);
                            offset += piece.length;
                        }
                        written.length = 0;
                    }
                    bookParts.push({ name: text(pathAt, pathLength), data, stored: stored !== 0 });
                },
            };
            const instance = await WebAssembly.instantiate(module, { quorvel: host, wasi_snapshot_preview1: systemCalls(() => exports.memory) });
            exports = instance.exports;
            exports._initialize();
            // Every XML part inflated before the module runs: it asks for them synchronously.
            for (const entry of entries) {
                if (/\.(xml|rels)$/.test(entry.name))
                    parts.set(entry.name, await inflate(bytes, entry, exports.quorvel_inflated_limit(entry.compressedSize)));
            }
            const fields = [file.name, sheet, problem, ...entries.map((entry) => entry.name)].map((field) => encoder.encode(field));
            const length = fields.reduce((sum, field) => sum + 4 + field.length, 0);
            let at = exports.quorvel_buffer(length);
            for (const field of fields) {
                new DataView(exports.memory.buffer).setUint32(at, field.length, true);
                memoryBytes().set(field, at + 4);
                at += 4 + field.length;
            }
            let status;
            let message;
            try {
                status = exports.quorvel_score_workbook(length, raw ? 1 : 0);
                const answerAt = exports.quorvel_answer();
                message = text(answerAt, exports.quorvel_answer_length()).trim();
            } catch {
                status = 2;
                message = `${file.name}: недостаточно памяти; книга не записана`;
            }
            const table = bookParts.length > 0 ? await archive(bookParts) : new Blob([]);
            return { status, message, table, scored, refused, firstRefused };
        }
        return { isBook, score };
    })();

    // A file's first bytes.
    async function head(file) {
        return new Uint8Array(await file.slice(0, 4).arrayBuffer());
    }

    // A book scored as runTable scores a table; `cancel()` drops its outcome.
    function runBook(file, raw) {
        let settle = null;
        const run = new Promise((resolve, reject) => {
            settle = { resolve, reject };
            book.score(file, raw, "").then(
                (outcome) => settle?.resolve(outcome),
                (error) => settle?.reject(error));
        });
        run.cancel = () => {
            settle?.reject(Object.assign(new Error("quorvel: cancelled"), { cancelled: true }));
            settle = null;
        };
        return run;
    }

    // The entry point for embedding and testing: a table (a File or a Blob)
    // scored as `quorvel-score [--raw]` scores it. Rejects with
    // quorvel-score's message where it refuses the file; where it stops part
    // way, the error also carries the rows written before, as error.table.
    async function scoreTable(blob, { raw = false, sheet = "" } = {}) {
        if (!(blob instanceof Blob)) throw new TypeError("quorvel.scoreTable: a File or a Blob is needed");
        const file = blob instanceof File ? blob : new File([blob], "table.csv");
        const outcome = book.isBook(await head(file))
            ? await book.score(file, Boolean(raw), String(sheet))
            : await runTable(file, Boolean(raw), () => {});
        if (outcome.status === 2) {
            throw Object.assign(new Error(outcome.message), { table: outcome.table });
        }
        const messages = outcome.firstRefused.map(({ line, message }) => ({ line, message }));
        // A warning (a last line without its line end) as quorvel-score prints it, or "".
        return { table: outcome.table, scored: outcome.scored, refused: outcome.refused, messages, warning: outcome.message };
    }

    // The table panel: choose or drop a file, watch it scored, save the result.
    const panel = {
        box: byId("tablePanel"),
        file: byId("tableFile"),
        raw: byId("tableRaw"),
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

    async function scoreChosenTable(file) {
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
        const isBook = book.isBook(await head(file));
        const run = isBook ? runBook(file, panel.raw.checked) : runTable(file, panel.raw.checked, ({ read, rows }) => {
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
        if (running) running.run.cancel();
        scoredTable = null;
        panel.box.remove();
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

    // The table panel's controls that take the focus now.
    const panelStops = () =>
        [...panel.box.querySelectorAll("input, button")].filter((element) => !element.closest("[hidden]"));

    // Tab and Shift+Tab walk the keyboard order, the option group one stop,
    // entered at its selected option; past the window's last control comes
    // the table panel, and after the panel the window's first control again.
    function moveFocus(backward) {
        const selected = Object.keys(options).find((name) => options[name].checked);
        const stops = design.keyboardOrder.filter((name) => !(name in options) || name === selected);
        const inPanel = panelStops();
        const panelAt = inPanel.indexOf(document.activeElement);
        if (panelAt >= 0) {
            const next = panelAt + (backward ? -1 : 1);
            if (next >= 0 && next < inPanel.length) {
                inPanel[next].focus();
                return;
            }
        }
        const current = controlOf(document.activeElement);
        const at = panelAt >= 0 ? (backward ? stops.length : -1) : stops.indexOf(current in options ? selected : current);
        if (panelAt < 0 && inPanel.length > 0 && (backward ? at === 0 : at === stops.length - 1)) {
            inPanel[backward ? inPanel.length - 1 : 0].focus();
            return;
        }
        const next =
            at < 0 ? 0 : at >= stops.length ? stops.length - 1 : (at + (backward ? stops.length - 1 : 1)) % stops.length;
        const name = stops[at < 0 && backward ? stops.length - 1 : next];
        // The window never scrolls to show a control, not even the one its
        // panel all but hides.
        (options[name] || byId(name)).focus({ preventScroll: true });
    }

    // Some engines (WebKitGTK) give Shift+Tab no key name: its code and key
    // code still say what it is.
    const isTab = (event) => event.key === "Tab" || event.code === "Tab" || event.keyCode === 9;

    document.addEventListener("keydown", (event) => {
        if (dialog.open || byId("Form1") === null) return;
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

    // The sheet that printing gives now, as SVG text, or null.
    const sheet = () => currentSheet;

    return Object.freeze({ get ready() { return ready; }, score, scoreTable, sheet, decimalMark });
})();
