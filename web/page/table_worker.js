// A text table scored in workers of its own, as quorvel-score scores it.
const quorvelTableWorker = (() => {
    const design = quorvelDesign;
    const { compiled, systemCalls, noBooks, writeFields, faultOf } = quorvelCore;

    // A table scored in a worker of its own, so that the window keeps
    // answering: the module's own table scorer (quorvel-score's code) reads
    // the file a slice at a time, and the scored table comes back as the
    // parts of a Blob. Where the table is long and the computer
    // has cores to spare, it cuts the table into blocks that other workers
    // score (see blockWorker), and takes them back in order. The worker is
    // made from this function's text: a page opened from a file cannot load
    // a worker file.
    function tableWorker() {
        // The scored table's bytes, gathered a few megabytes at a time: a
        // browser makes a Blob of small parts far slower than of large
        // ones. Each gathered piece goes into a Blob here, or with a writer
        // (the port of a writerWorker) there, so that this worker only reads
        // and cuts. table() resolves to the Blob of all of them.
        function scoredOutput(writer) {
            const parts = writer ? null : blobParts();
            // bytes a piece of its own buffer, or where there is no writer, any view.
            const send = (bytes) => {
                if (parts) parts.push(bytes);
                else writer.postMessage({ piece: bytes.buffer, length: bytes.length }, [bytes.buffer]);
            };
            let piece = new Uint8Array(4 << 20);
            let filled = 0;
            const seal = () => {
                if (filled === 0) return;
                send(piece.subarray(0, filled));
                if (!parts) piece = new Uint8Array(piece.length);  // the writer took its buffer
                filled = 0;
            };
            return {
                add(bytes) {
                    if (filled + bytes.length > piece.length) seal();
                    if (bytes.length > piece.length) {
                        send(parts ? bytes : bytes.slice());
                        return;
                    }
                    piece.set(bytes, filled);
                    filled += bytes.length;
                },
                table() {
                    seal();
                    if (parts) return Promise.resolve(parts.blob());
                    return new Promise((resolve) => {
                        writer.onmessage = ({ data }) => resolve(data.blob);
                        writer.postMessage({ end: true });
                    });
                },
            };
        }

        const reader = new FileReaderSync();
        let job = null;
        // Where the worker cannot read the file itself (WebKit, for a page
        // opened from a file), the page hands it over whole.
        self.onmessage = ({ data }) => {
            if (data.whole) {
                scoreInWorker(job, (offset, size) => new Uint8Array(data.whole, offset, Math.min(size, data.whole.byteLength - offset)), false);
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
            scoreInWorker(job, readSlice, true);
        };
        // The file a slice at a time, each read with readSlice(offset, size)
        // (up to size bytes from offset on). With ahead, the next few slices
        // are asked for at once with the asynchronous reads, which the
        // browser serves while this worker cuts and takes blocks (arrived()
        // says when one has come); a slice that has not come yet is read
        // at once in its place.
        function sliceReader(file, readSlice, ahead, arrived) {
            const size = 8 << 20;
            const asked = new Map();  // offset: {bytes} once come, {failed} where the read failed
            let askedTo = 0;
            const ask = () => {
                while (ahead && askedTo < file.size && asked.size < 3) {
                    const slice = {};
                    asked.set(askedTo, slice);
                    file.slice(askedTo, askedTo + size).arrayBuffer().then((buffer) => {
                        slice.bytes = new Uint8Array(buffer);
                    }, () => {
                        slice.failed = true;
                    }).then(arrived);
                    askedTo += size;
                }
            };
            return {
                // Whether the slice at offset can be had without waiting for it.
                ready(offset) {
                    const slice = asked.get(offset);
                    return !ahead || offset >= file.size || !slice || Boolean(slice.bytes || slice.failed);
                },
                read(offset) {
                    const slice = asked.get(offset);
                    asked.delete(offset);
                    ask();
                    return slice?.bytes ?? readSlice(offset, size);
                },
            };
        }
        function scoreInWorker({ module, file, raw, wantsReport, groupBy, madeOn, scorers, writer }, readSlice, readsAhead) {
            const decoder = new TextDecoder();
            let exports = null;
            let offset = 0;
            let chunk = new Uint8Array(0);
            let chunkAt = 0;
            let rows = 0;
            let refusedCount = 0;
            const firstRefused = [];
            const output = scoredOutput(writer);
            // Read ahead only where other workers score the blocks: this one
            // waits for them meanwhile.
            const slices = sliceReader(file, readSlice, readsAhead && scorers.length > 0, () => goOn?.());
            let lastReport = 0;
            // How much of the file the rows written so far come from: what
            // has been read, or where blocks are scored elsewhere, what had
            // been read when the last block taken was cut.
            let shownRead = null;
            const bytes = () => new Uint8Array(exports.memory.buffer);
            const report = (force) => {
                const now = Date.now();
                if (!force && now - lastReport < 100) return;
                lastReport = now;
                self.postMessage({ progress: { read: shownRead ?? offset, rows: rows + refusedCount } });
            };
            const host = {
                read_input(at, size) {
                    // The file is read a few megabytes at a time, handed out as asked.
                    let given = 0;
                    while (given < size) {
                        if (chunkAt === chunk.length) {
                            if (offset >= file.size) break;
                            try {
                                chunk = slices.read(offset);
                            } catch {
                                return given > 0 ? given : -1;  // the bytes given, then the failure
                            }
                            chunkAt = 0;
                            offset += chunk.length;
                            if (shownRead === null) report(false);
                        }
                        const taking = Math.min(size - given, chunk.length - chunkAt);
                        bytes().set(chunk.subarray(chunkAt, chunkAt + taking), at + given);
                        chunkAt += taking;
                        given += taking;
                    }
                    return given;
                },
                write_output(at, size) {
                    output.add(bytes().subarray(at, at + size));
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
            const text = (at, length) => decoder.decode(bytes().subarray(at, at + length));
            let finished = false;
            let goOn = null;  // the next step of a table whose blocks other workers score
            const finish = (status, message) => {
                finished = true;
                let summary = null;  // the group report, or why there is none
                if (wantsReport && status !== 2) {
                    const said = text(exports.quorvel_report(), exports.quorvel_report_length());
                    summary = exports.quorvel_report_made() ? { svg: said } : { problem: said };
                }
                report(true);
                output.table().then((table) => self.postMessage({
                    done: { status, message, table, scored: rows, refused: refusedCount, firstRefused, summary },
                }));
            };
            // What a call of the module gives; null where it stopped on a
            // fault: the module says whether its memory ran out and the
            // first line whose rows the page was not given.
            const guarded = (call) => {
                try {
                    return call();
                } catch (error) {
                    finish(2, `${file.name}:${exports.quorvel_first_line_unsent()}: ${faultOf(error, exports)}; строки до этой записаны`);
                    return null;
                }
            };
            // A step of the run: its exit status, or -1 to go on.
            const step = (call) => {
                const status = guarded(call);
                if (status !== null && status !== -1) finish(status, text(exports.quorvel_answer(), exports.quorvel_answer_length()).trim());
                return status;
            };
            const length = writeFields(exports, [file.name, groupBy, madeOn]);
            if (scorers.length === 0) {
                step(() => exports.quorvel_score_table(length, raw ? 1 : 0, wantsReport ? 1 : 0));
                return;
            }
            // The blocks scored by the other workers, a few each in flight,
            // and taken back in table order.
            if (step(() => exports.quorvel_table_start(length, raw ? 1 : 0, wantsReport ? 1 : 0)) !== -1) return;
            const form = moduleAnswer(exports);
            for (const port of scorers) port.postMessage({ form });
            const came = new Map();  // block index: what its worker answered
            const readWhenCut = new Map();  // block index: the file's bytes read when it was cut
            shownRead = 0;
            const busy = scorers.map(() => 0);
            let handedOut = 0;
            let taken = 0;
            let allHandedOut = false;
            goOn = () => {
                while (!finished && came.has(taken)) {
                    const { scored, fault } = came.get(taken);
                    came.delete(taken);
                    shownRead = readWhenCut.get(taken);
                    readWhenCut.delete(taken++);
                    report(false);
                    step(() => (scored ? exports.quorvel_table_take(intoModule(exports, scored)) : exports.quorvel_table_fault(intoModule(exports, new TextEncoder().encode(fault).buffer))));
                }
                // The next block cut only once there is text enough for it without waiting for a read.
                const readable = () => chunk.length - chunkAt >= 1 << 20 || slices.ready(offset);
                while (!finished && !allHandedOut && handedOut - taken < 3 * scorers.length && readable()) {
                    const more = guarded(() => exports.quorvel_table_next_block());
                    if (more === null) return;
                    if (more === 0) {
                        allHandedOut = true;
                        break;
                    }
                    const block = moduleAnswer(exports);
                    const idlest = busy.indexOf(Math.min(...busy));
                    ++busy[idlest];
                    readWhenCut.set(handedOut, offset);
                    scorers[idlest].postMessage({ index: handedOut++, block }, [block]);
                }
                if (!finished && allHandedOut && taken === handedOut) step(() => exports.quorvel_table_finish());
            };
            scorers.forEach((port, which) => {
                port.onmessage = ({ data }) => {
                    --busy[which];
                    came.set(data.index, data);
                    goOn();
                };
            });
            goOn();
        }
    }

    // The bytes of a buffer written into an instance's request buffer: their length.
    function intoModule(exports, buffer) {
        const at = exports.quorvel_buffer(buffer.byteLength);  // which may grow the memory
        new Uint8Array(exports.memory.buffer).set(new Uint8Array(buffer), at);
        return buffer.byteLength;
    }

    // An instance's answer, as a buffer of its own.
    function moduleAnswer(exports) {
        const at = exports.quorvel_answer();
        return new Uint8Array(exports.memory.buffer).slice(at, at + exports.quorvel_answer_length()).buffer;
    }

    // The parts of a Blob, a piece at a time: a few at a time made into one
    // Blob, so that the browser keeps them, not this array.
    function blobParts() {
        let parts = [];
        return {
            push(bytes) {
                parts.push(new Blob([bytes]));
                if (parts.length >= 16) parts = [new Blob(parts)];
            },
            blob: () => new Blob(parts),
        };
    }

    // A worker that makes the Blob of a scored table from the pieces the
    // reading worker sends it.
    function writerWorker() {
        self.onmessage = ({ data: { port } }) => {
            const parts = blobParts();
            port.onmessage = ({ data }) => {
                if (data.piece) parts.push(new Uint8Array(data.piece, 0, data.length));
                else port.postMessage({ blob: parts.blob() });
            };
        };
    }

    // A worker that scores the blocks of a table another worker reads: each
    // with its module's own block scorer, made from the table's form.
    function blockWorker() {
        self.onmessage = ({ data: { module, port } }) => {
            let exports = null;
            const unused = () => { throw new Error("quorvel: a block worker reads and writes no file"); };
            const host = { read_input: unused, write_output: unused, rows_scored: unused, row_refused: unused, ...noBooks() };
            exports = new WebAssembly.Instance(module, { quorvel: host, wasi_snapshot_preview1: systemCalls(() => exports.memory) }).exports;
            exports._initialize();
            let broken = null;  // why no more blocks can be scored here
            port.onmessage = ({ data }) => {
                // A form or a block that does not read leaves the answer
                // empty, which the reading worker's module refuses in its words.
                if (data.form) {
                    exports.quorvel_block_form(intoModule(exports, data.form));
                } else if (broken) {
                    port.postMessage({ index: data.index, fault: broken });
                } else {
                    try {
                        const scored = exports.quorvel_score_block(intoModule(exports, data.block)) ? moduleAnswer(exports) : new ArrayBuffer(0);
                        port.postMessage({ index: data.index, scored }, [scored]);
                    } catch (error) {
                        // An instance that failed cannot go on.
                        broken = faultOf(error, exports);
                        port.postMessage({ index: data.index, fault: broken });
                    }
                }
            };
        };
    }

    const sourceOf = (worker) => URL.createObjectURL(new Blob([
        [systemCalls, noBooks, writeFields, faultOf, intoModule, moduleAnswer, blobParts].map(String).join("\n"), `\n(${worker})();`], { type: "text/javascript" }));
    const workerSource = sourceOf(tableWorker);
    const blockWorkerSource = sourceOf(blockWorker);
    const writerWorkerSource = sourceOf(writerWorker);
    // The table's blocks go to other workers where it has several of them
    // (the module cuts it in blocks of a quarter to a whole megabyte) and
    // the computer has cores to spare: one for each core beside the reading
    // worker's, at most 4. The reading worker, which reads, cuts and takes
    // every block, sets the pace: more than 4 only slow it (a million rows
    // take longer with 8 than with 3 or 4).
    const scorersFor = (size) => Math.max(0, Math.min(4, (navigator.hardwareConcurrency || 1) - 1, Math.floor(size / (1 << 20))));

    // The table in a new worker; the second argument hears of its progress.
    // Resolves to what quorvel-score would give: {status, message, table,
    // scored, refused, firstRefused}, and with { report: true, groupBy }
    // the group report as summary ({svg} or {problem}); `cancel()` on the
    // promise ends it.
    function runTable(file, raw, onProgress, { report = false, groupBy = "" } = {}) {
        let workers = [];  // the reading one first, then those scoring its blocks
        let settle = null;
        const stop = () => {
            for (const worker of workers) worker.terminate();
            workers = [];
            settle = null;
        };
        const run = new Promise((resolve, reject) => {
            settle = { resolve, reject };
            compiled.then((module) => {
                if (!settle) return;
                const fail = (message) => {
                    stop();
                    reject(new Error(`quorvel: ${message}`));
                };
                const failed = (event) => {
                    event.preventDefault();
                    fail(event.message);
                };
                const worker = new Worker(workerSource);
                workers = [worker];
                // A worker of that source, and the port the reading worker speaks to it by.
                const helper = (source, message) => {
                    const helping = new Worker(source);
                    const channel = new MessageChannel();
                    helping.onerror = failed;
                    helping.postMessage({ ...message, port: channel.port1 }, [channel.port1]);
                    workers.push(helping);
                    return channel.port2;
                };
                const scorers = Array.from({ length: scorersFor(file.size) }, () => helper(blockWorkerSource, { module }));
                const writer = scorers.length > 0 ? helper(writerWorkerSource, {}) : null;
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
                        const { resolve: done } = settle;
                        stop();
                        done(data.done);
                    }
                };
                worker.onerror = failed;
                const ports = writer ? [...scorers, writer] : [];
                worker.postMessage({ module, file, raw, wantsReport: report, groupBy, madeOn: quorvelCore.today(), scorers, writer }, ports);
            });
        });
        run.cancel = () => {
            if (settle) settle.reject(Object.assign(new Error("quorvel: cancelled"), { cancelled: true }));
            stop();
        };
        return run;
    }

    return Object.freeze({ run: runTable });
})();
