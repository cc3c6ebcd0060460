// Workbooks (.xlsx, .ods) scored in the page as quorvel-score scores them.
// The books' code is a function of the core's pieces it uses, so that a
// worker made from its text runs it too: a book is scored there, and the
// window keeps answering however long the book.
function quorvelBooksOf(quorvelCore) {
    const { compiled, systemCalls, writeFields } = quorvelCore;
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();

    // The page reads the archive's directory and inflates, with the
    // browser's DecompressionStream, the parts the module asks for; the
    // module's workbook code (quorvel-score's) parses them itself, reads the
    // cells, scores the sheet and writes the sheet's part edited, which the
    // page deflates with CompressionStream into the archive beside every
    // other entry of the book, copied as it is stored. A journal's book is
    // small: the module asks for its parts synchronously, and a part it asks
    // for before it is inflated stops the call, which is made again once it is.
    // CRC-32 eight bytes a step ("slicing by eight"): table k holds the
    // CRC of a byte followed by k zero bytes.
    const crcTables = new Uint32Array(8 * 256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTables[n] = c;
    }
    for (let n = 0; n < 256; ++n) {
        for (let k = 1; k < 8; ++k) {
            const before = crcTables[(k - 1) * 256 + n];
            crcTables[k * 256 + n] = (before >>> 8) ^ crcTables[before & 0xff];
        }
    }
    // The CRC of bytes, or of what came before them (whose CRC is crc) and them.
    function crc32(bytes, crc = 0) {
        const t = crcTables;
        let c = ~crc;
        let i = 0;
        for (const n = bytes.length - 8; i <= n; i += 8) {
            const low = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
            c = t[1792 + (low & 0xff)] ^ t[1536 + ((low >>> 8) & 0xff)] ^ t[1280 + ((low >>> 16) & 0xff)] ^
                t[1024 + (low >>> 24)] ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
        }
        for (; i < bytes.length; ++i) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
        return ~c >>> 0;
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

    // An entry's bytes, inflated, handed to take(piece) as they come until
    // it resolves false; resolves 0, or the module's code for why not:
    // -2 inflates too far, -3 encrypted, -5 damaged. limit: the most it may
    // inflate to, as quorvel-score's rule gives it. A part read to its end
    // is checked against its size and its CRC there, as the command line
    // checks it.
    async function inflatePieces(bytes, entry, limit, take) {
        if (entry.flags & 1) return -3;
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        const header = entry.header;
        if (header + 30 > bytes.length || view.getUint32(header, true) !== 0x04034b50) return -5;
        const start = header + 30 + view.getUint16(header + 26, true) + view.getUint16(header + 28, true);
        if (start + entry.compressedSize > bytes.length) return -5;
        if (entry.size > limit) return -2;
        if (entry.method === 0 && entry.compressedSize !== entry.size) return -5;
        const data = bytes.subarray(start, start + entry.compressedSize);
        let total = 0;
        let crc = 0;
        // false: the piece went past the entry's size, or no more is wanted.
        const taken = async (piece) => {
            total += piece.length;
            if (total > entry.size) return false;
            crc = crc32(piece, crc);
            return take(piece);
        };
        const slice = 256 << 10;
        if (entry.method === 0) {
            for (let at = 0; at < data.length; at += slice) {
                if (!(await taken(data.subarray(at, at + slice)))) return total > entry.size ? -2 : 0;
            }
        } else if (entry.method === 8) {
            // Fed a small slice at a time, as it is read: a part that lies
            // about its size is stopped near its declared size in every
            // browser, never inflated whole first.
            const inflater = new DecompressionStream("deflate-raw");
            const writer = inflater.writable.getWriter();
            const reader = inflater.readable.getReader();
            const feeding = (async () => {
                for (let at = 0; at < data.length; at += 16 << 10) {
                    await writer.ready;
                    await writer.write(data.subarray(at, at + (16 << 10)));
                }
                await writer.close();
            })().catch(() => {});
            for (;;) {
                let read;
                try {
                    read = await reader.read();
                } catch {
                    return -5;
                }
                if (read.done) break;
                if (!(await taken(read.value))) {
                    reader.cancel().catch(() => {});
                    writer.abort().catch(() => {});
                    return total > entry.size ? -2 : 0;
                }
            }
            await feeding;
        } else {
            return -5;
        }
        return total === entry.size && crc === entry.crc ? 0 : -5;
    }

    // An entry's bytes, inflated whole; or the module's code for why not.
    async function inflate(bytes, entry, limit) {
        const pieces = [];
        const code = await inflatePieces(bytes, entry, limit, (piece) => pieces.push(piece) > 0);
        return code === 0 ? joinedPieces(pieces) : code;
    }

    // Pieces of bytes as one: the one itself, or a copy of them all.
    function joinedPieces(pieces) {
        if (pieces.length === 1) return pieces[0];
        const joined = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
        let at = 0;
        for (const piece of pieces) {
            joined.set(piece, at);
            at += piece.length;
        }
        return joined;
    }

    async function deflate(bytes) {
        const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate-raw"));
        return new Uint8Array(await new Response(stream).arrayBuffer());
    }

    // An entry's bytes as the archive stores them.
    function storedBytes(bytes, entry) {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        const start = entry.header + 30 + view.getUint16(entry.header + 26, true) + view.getUint16(entry.header + 28, true);
        return bytes.subarray(start, start + entry.compressedSize);
    }

    // The entry as the book in bytes stores it, for a new archive to copy.
    const copiedEntry = (bytes, entry) => ({ name: entry.name, copied: { ...entry, body: storedBytes(bytes, entry) } });

    // The parts in an archive, in their order: each new one deflated (or,
    // { stored }, kept as it is), each of the others ({ copied }) as the
    // book read stores it.
    async function archive(parts) {
        const pieces = [];
        const central = [];
        let offset = 0;
        for (const { name, data, copied, stored } of parts) {
            const path = encoder.encode(name);
            const body = copied ? copied.body : stored ? data : await deflate(data);
            const method = copied ? copied.method : stored ? 0 : 8;
            const crc = copied ? copied.crc : crc32(data);
            const size = copied ? copied.size : data.length;
            const bodySize = body instanceof Blob ? body.size : body.length;
            const header = (size, signature) => {
                const bytes = new Uint8Array(size + path.length);
                const view = new DataView(bytes.buffer);
                view.setUint32(0, signature, true);
                return { bytes, view };
            };
            const fields = (view, at) => {
                view.setUint16(at, 20, true);  // version needed
                view.setUint16(at + 2, 0x0800, true);  // names in UTF-8
                view.setUint16(at + 4, method, true);
                view.setUint16(at + 6, 0, true);
                view.setUint16(at + 8, 0x21, true);  // 1980-01-01
                view.setUint32(at + 10, crc, true);
                view.setUint32(at + 14, bodySize, true);
                view.setUint32(at + 18, size, true);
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
            offset += local.bytes.length + bodySize;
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

    // A book's archive as the module reads it: its directory, and the parts
    // inflated so far, handed to the module a piece at a time.
    function openBook(bytes) {
        const { entries, problem } = directory(bytes);
        const parts = new Map();
        return {
            entries,
            problem,
            names: entries.map((entry) => entry.name),
            // The module's import part_bytes for an instance whose memory memoryBytes gives.
            partBytes: (memoryBytes) => (pathAt, pathLength, offset, at, size) => {
                const name = decoder.decode(memoryBytes().subarray(pathAt, pathAt + pathLength));
                const part = parts.get(name);
                if (part === undefined) return entries.some((entry) => entry.name === name) ? -7 : -1;
                if (typeof part === "number") return part;
                const piece = part.subarray(offset, offset + size);
                memoryBytes().set(piece, at);
                return piece.length;
            },
            // Inflates the part the module asked for; limitOf gives the most
            // a part of a compressed size may inflate to.
            async inflate(name, limitOf) {
                const entry = entries.find((candidate) => candidate.name === name);
                parts.set(name, await inflate(bytes, entry, limitOf(entry.compressedSize)));
            },
            // The book with one part's bytes changed, every other entry as stored.
            async withPart(name, data) {
                const blob = await archive(entries.map((entry) => (entry.name === name ? { name, data } : copiedEntry(bytes, entry))));
                return new Uint8Array(await blob.arrayBuffer());
            },
        };
    }

    // The sheet's part as the module writes it, deflated as it comes: the
    // module's pieces gathered while it runs, then written on (waiting for
    // the stream to take them) between its calls.
    function deflatingPart() {
        const compressor = new CompressionStream("deflate-raw");
        const writer = compressor.writable.getWriter();
        const body = new Response(compressor.readable).blob();
        body.catch(() => {});
        let pending = [];
        let crc = 0;
        let size = 0;
        return {
            add(piece) {
                pending.push(piece);
            },
            async drain() {
                if (pending.length === 0) return;
                const joined = joinedPieces(pending);
                pending = [];
                crc = crc32(joined, crc);
                size += joined.length;
                await writer.ready;
                await writer.write(joined);
            },
            // The part as an archive copies a stored entry.
            async stored() {
                await this.drain();
                await writer.close();
                return { method: 8, crc, size, body: await body };
            },
            drop() {
                writer.abort().catch(() => {});
            },
        };
    }

    // The same, deflated in another worker, at the other end of port: the
    // pieces are sent on as they come (waiting only while more than a few
    // megabytes are not yet taken there), so that the book's worker scores
    // while the other deflates.
    function deflatingElsewhere(port) {
        let pending = [];
        let untaken = 0;
        let wake = null;  // resolves a wait for the other worker to catch up
        let stored = null;
        port.onmessage = ({ data }) => {
            if (data.taken) untaken -= data.taken;
            if (data.stored) stored(data.stored);
            wake?.();
        };
        const send = (message) => port.postMessage(message, message.piece ? [message.piece.buffer] : []);
        return {
            add(piece) {
                pending.push(piece);
            },
            async drain() {
                if (pending.length > 0) {
                    const piece = joinedPieces(pending);
                    pending = [];
                    untaken += piece.length;
                    send({ piece });
                }
                while (untaken > (4 << 20)) await new Promise((resolve) => (wake = resolve));
            },
            async stored() {
                await this.drain();
                const part = new Promise((resolve) => (stored = resolve));
                send({ end: true });
                return part;
            },
            drop() {
                port.close();
            },
        };
    }

    // The other worker's side of deflatingElsewhere: the pieces from port
    // deflated in turn, and the part sent back as deflatingPart's stored() gives it.
    function deflateFor(port) {
        const part = deflatingPart();
        let turn = Promise.resolve();
        port.onmessage = ({ data }) => {
            turn = turn.then(async () => {
                if (data.end) {
                    port.postMessage({ stored: await part.stored() });
                    return;
                }
                part.add(data.piece);
                await part.drain();
                port.postMessage({ taken: data.piece.length });
            });
        };
    }

    // Scores a book, the bytes of the file of that name, as quorvel-score
    // scores it; resolves as quorvelTableWorker.run does. The module asks
    // for one part at a time; the page inflates it and hands it over a piece
    // at a time, so that neither the parts nor the sheet written are ever
    // held whole.
    // deflatePort: where another worker deflates the sheet's part, if one does.
    async function scoreBook(name, bytes, raw, sheet, { report = false, groupBy = "" } = {}, deflatePort = null) {
        const { entries, problem } = directory(bytes);
        const module = await compiled;
        let exports = null;
        const memoryBytes = () => new Uint8Array(exports.memory.buffer);
        const text = (at, length) => decoder.decode(memoryBytes().subarray(at, at + length));
        const written = deflatePort ? deflatingElsewhere(deflatePort) : deflatingPart();
        const bookParts = [];
        let sheetPart = null;
        let scored = 0;
        let refused = 0;
        const firstRefused = [];
        const host = {
            read_input: () => -1,
            write_output(at, size) {
                written.add(memoryBytes().slice(at, at + size));
            },
            rows_scored(count) {
                scored += count;
            },
            row_refused(line, at, length) {
                ++refused;
                if (firstRefused.length < 10) firstRefused.push({ line, message: text(at, length) });
            },
            part_bytes: () => -1,
            book_part(pathAt, pathLength, isSheet) {
                const entry = entries[bookParts.length];
                bookParts.push(isSheet ? (sheetPart = { name: text(pathAt, pathLength) }) : copiedEntry(bytes, entry));
            },
        };
        const instance = await WebAssembly.instantiate(module, { quorvel: host, wasi_snapshot_preview1: systemCalls(() => exports.memory) });
        exports = instance.exports;
        exports._initialize();
        const length = writeFields(exports, [name, sheet, problem, groupBy, quorvelCore.today(), ...entries.map((entry) => entry.name)]);
        // Hands the part the module asked for over; its next answer.
        const handOver = async (path) => {
            const entry = entries.find((candidate) => candidate.name === path);
            const code = entry === undefined ? -1 : await inflatePieces(bytes, entry, exports.quorvel_inflated_limit(entry.compressedSize), async (piece) => {
                const at = exports.quorvel_buffer(piece.length);  // which may grow the memory
                memoryBytes().set(piece, at);
                const more = exports.quorvel_book_piece(piece.length) === 1;
                await written.drain();
                return more;
            });
            const status = exports.quorvel_book_part_read(code);
            await written.drain();
            return status;
        };
        let status;
        let message;
        try {
            // Status 3: the module wants the part its answer names.
            status = exports.quorvel_score_workbook(length, raw ? 1 : 0, report ? 1 : 0);
            while (status === 3) status = await handOver(text(exports.quorvel_answer(), exports.quorvel_answer_length()));
            message = text(exports.quorvel_answer(), exports.quorvel_answer_length()).trim();
        } catch (error) {
            status = 2;
            message = `${name}: ${quorvelCore.faultOf(error, exports)}; книга не записана`;
        }
        if (sheetPart) sheetPart.copied = await written.stored();
        else written.drop();
        const table = bookParts.length > 0 ? await archive(bookParts) : new Blob([]);
        let summary = null;
        if (report && status !== 2) {
            const said = text(exports.quorvel_report(), exports.quorvel_report_length());
            summary = exports.quorvel_report_made() ? { svg: said } : { problem: said };
        }
        // The sheets the user sees, for the panel to offer; "" ends each.
        let sheets = [];
        try {
            sheets = text(exports.quorvel_book_sheets(), exports.quorvel_book_sheets_length()).split("\0").slice(0, -1);
        } catch {
            // An instance that ran out of memory offers none.
        }
        return { status, message, table, scored, refused, firstRefused, sheets, sheet: sheet || sheets[0] || "", summary };
    }

    // A file's first bytes.
    async function head(file) {
        return new Uint8Array(await file.slice(0, 4).arrayBuffer());
    }

    // A worker's side of runBook: the book's bytes in, its outcome out. The
    // worker is made from this function's text and those it names. Where a
    // worker cannot read blobs (WebKit, for a page opened from a file), whose
    // streams inflate and deflate the parts, it says so and the page scores
    // the book itself.
    // The same script runs the worker that deflates the book's sheet part
    // for it, sent the port to the book's worker ({ deflateFor }).
    function bookWorker() {
        self.onmessage = async ({ data: { module, name, bytes, raw, sheet, wanted, madeOn, deflateFor, port } }) => {
            const books = quorvelBooksOf({ compiled: Promise.resolve(module), systemCalls, writeFields, faultOf, today: () => madeOn });
            if (deflateFor) {
                books.deflateFor(deflateFor);
                return;
            }
            try {
                await new Blob([new Uint8Array(1)]).arrayBuffer();
            } catch {
                self.postMessage({ cannotRead: true, bytes }, [bytes]);
                return;
            }
            try {
                self.postMessage({ done: await books.score(name, new Uint8Array(bytes), raw, sheet, wanted, port) });
            } catch (error) {
                self.postMessage({ failed: error.message });
            }
        };
    }

    // The worker's script, made the first time a book is scored.
    let bookWorkerSource = null;

    // A book scored in a worker of its own as quorvelTableWorker.run scores a
    // table, a second worker deflating its sheet's part meanwhile: the page
    // reads the file and hands its bytes over; `cancel()`
    // ends the worker, or drops the outcome of a book the page scores itself.
    function runBook(file, raw, sheet, wanted) {
        let worker = null;
        let deflater = null;
        let settle = null;
        const finish = (outcome, error) => {
            worker?.terminate();
            deflater?.terminate();
            if (settle) (error ? settle.reject(error) : settle.resolve(outcome));
            settle = null;
        };
        const run = new Promise((resolve, reject) => {
            settle = { resolve, reject };
            Promise.all([compiled, file.arrayBuffer()]).then(([module, bytes]) => {
                if (!settle) return;
                if (!bookWorkerSource) {
                    const source = [quorvelCore.systemCalls, quorvelCore.writeFields, quorvelCore.faultOf, quorvelBooksOf]
                        .map((code) => code.toString()).join("\n");
                    bookWorkerSource = URL.createObjectURL(new Blob([`${source}\n(${bookWorker.toString()})();`], { type: "text/javascript" }));
                }
                worker = new Worker(bookWorkerSource);
                deflater = new Worker(bookWorkerSource);
                const channel = new MessageChannel();
                deflater.postMessage({ deflateFor: channel.port2 }, [channel.port2]);
                worker.onmessage = ({ data }) => {
                    if (data.cannotRead) {
                        worker.terminate();
                        deflater.terminate();
                        worker = deflater = null;
                        scoreBook(file.name, new Uint8Array(data.bytes), raw, sheet, wanted).then(
                            (outcome) => finish(outcome, null), (error) => finish(null, error));
                        return;
                    }
                    finish(data.done, data.failed === undefined ? null : new Error(data.failed));
                };
                worker.onerror = (event) => {
                    event.preventDefault();
                    finish(null, new Error(`quorvel: ${event.message}`));
                };
                worker.postMessage({ module, name: file.name, bytes, raw, sheet, wanted, madeOn: quorvelCore.today(), port: channel.port1 },
                    [bytes, channel.port1]);
            }, (error) => finish(null, error));
        });
        run.cancel = () => finish(null, Object.assign(new Error("quorvel: cancelled"), { cancelled: true }));
        return run;
    }

    return Object.freeze({ isBook, open: openBook, archive, score: scoreBook, run: runBook, head, deflateFor });
}
const quorvelBooks = quorvelBooksOf(quorvelCore);
