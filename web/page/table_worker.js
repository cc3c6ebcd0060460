// A text table scored in a worker of its own, as quorvel-score scores it.
const quorvelTableWorker = (() => {
    const design = quorvelDesign;
    const { compiled, systemCalls, noBooks, writeFields, faultOf } = quorvelCore;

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
                scoreInWorker(job, (offset, size) => new Uint8Array(data.whole, offset, Math.min(size, data.whole.byteLength - offset)));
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
            scoreInWorker(job, readSlice);
        };
        // readSlice(offset, size): up to size bytes of the file from offset on.
        function scoreInWorker({ module, file, raw, wantsReport, groupBy, madeOn }, readSlice) {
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
            let status;
            let message;
            let summary = null;  // the group report, or why there is none
            const text = (at, length) => decoder.decode(bytes().subarray(at, at + length));
            try {
                const length = writeFields(exports, [file.name, groupBy, madeOn]);
                status = exports.quorvel_score_table(length, raw ? 1 : 0, wantsReport ? 1 : 0);
                message = text(exports.quorvel_answer(), exports.quorvel_answer_length()).trim();
                if (wantsReport && status !== 2) {
                    const said = text(exports.quorvel_report(), exports.quorvel_report_length());
                    summary = exports.quorvel_report_made() ? { svg: said } : { problem: said };
                }
            } catch (error) {
                // The module stops where it fails: it says whether its memory
                // ran out and the first line whose rows the page was not given.
                status = 2;
                message = `${file.name}:${exports.quorvel_first_line_unsent()}: ${faultOf(error, exports)}; строки до этой записаны`;
            }
            report(true);
            self.postMessage({
                done: { status, message, table: new Blob(parts), scored: rows, refused: refusedCount, firstRefused, summary },
            });
        }
    }
    const workerSource = URL.createObjectURL(
        new Blob([`${systemCalls.toString()}\n${noBooks.toString()}\n${writeFields.toString()}\n${faultOf.toString()}\n(${tableWorker.toString()})();`], { type: "text/javascript" }));

    // The table in a new worker; the second argument hears of its progress.
    // Resolves to what quorvel-score would give: {status, message, table,
    // scored, refused, firstRefused}, and with { report: true, groupBy }
    // the group report as summary ({svg} or {problem}); `cancel()` on the
    // promise ends it.
    function runTable(file, raw, onProgress, { report = false, groupBy = "" } = {}) {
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
                worker.postMessage({ module, file, raw, wantsReport: report, groupBy, madeOn: quorvelCore.today() });
            });
        });
        run.cancel = () => {
            if (worker) worker.terminate();
            if (settle) settle.reject(Object.assign(new Error("quorvel: cancelled"), { cancelled: true }));
            settle = null;
        };
        return run;
    }

    return Object.freeze({ run: runTable });
})();
