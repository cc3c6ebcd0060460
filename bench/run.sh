#!/usr/bin/env bash
# Runs every benchmark and prints each figure beside the floor it is
# measured against, both measured in this run: bench/run.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "== core work of one \"Ввод\" ($(nproc) cores)"
"$bin/core_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/core.csv" --benchmark_out_format=csv >/dev/null
core_ns() { grep "^\"$1_median\"" "$work/core.csv" | cut -d, -f4; }
convert=$(core_ns BM_ConvertSeventeenNumbers)
enter=$(core_ns BM_EnterCoreWork)
shown=$(core_ns BM_DisplayScore)
printf 'converting the 17 numbers: %8.1f ns\n' "$convert"
printf 'one "Ввод" of core work:   %8.1f ns   ratio %s (goal 2)\n' "$enter" "$(ratio "$enter" "$convert")"
printf 'displayScore alone:        %8.1f ns\n' "$shown"
outcome=$(core_ns BM_EnterOutcome)

echo "== quorvel-score throughput ($(nproc) cores; every tool writes its output to a file)"
cores=$(nproc)
out="$work/out.csv"
since() { awk -v now="$(date +%s.%N)" -v start="$1" 'BEGIN {printf "%.3f\n", now - start}'; }
mb() { awk -v bytes="$1" -v s="$2" 'BEGIN {printf "%.0f", bytes / s / 1e6}'; }
# The median wall time of RUNS runs: run_time RUNS INPUT COMMAND...
run_time() {
    local runs=$1 input=$2
    shift 2
    for _ in $(seq "$runs"); do "$bin/measure" "$input" "$out" "$@" | cut -d' ' -f1; done | median
}
# The peers, pinned in the lockfiles beside their scripts; for the benchmarks only.
peers=()
if command -v node >/dev/null && command -v npm >/dev/null; then
    for peer in duckdb polars; do
        (cd "$(dirname "$0")/$peer" && npm ci --no-audit --no-fund --silent >/dev/null 2>&1) && peers+=("$peer")
    done
fi
# peer_run PEER THREADS INPUT OUTPUT
peer_run() {
    local script
    script="$(dirname "$0")/$1/score.mjs"
    if [ "$1" = polars ]; then
        POLARS_MAX_THREADS=$2 node "$script" "$3" "$4"
    else
        node "$script" "$3" "$4" "$2"
    fi
}
# The median wall time of RUNS runs of a peer: peer_time RUNS PEER THREADS INPUT
peer_time() {
    for _ in $(seq "$1"); do
        start=$(date +%s.%N)
        peer_run "$2" "$3" "$4" "$out"
        since "$start"
    done | median
}
for rows in 1000000 10000000; do
    runs=$([ "$rows" = 1000000 ] && echo 3 || echo 1)
    for kind in whole fractional; do
        table="$work/table.csv"
        "$bin/make_table" "$rows" "$kind" >"$table"
        size=$(stat -c %s "$table")
        copy=$(run_time "$runs" "$table" cat)
        split=$(run_time "$runs" "$table" "$bin/table_echo" --split)
        echo_back=$(run_time "$runs" "$table" "$bin/table_echo")
        one=$(run_time "$runs" "$table" "$bin/quorvel-score" --jobs 1)
        read -r all memory < <("$bin/measure" "$table" "$out" "$bin/quorvel-score" --jobs "$cores")
        goal=$([ "$kind" = whole ] && echo 150 || echo 200)
        echo "$rows rows, $kind entries ($((size / 1000000)) MB):"
        echo "  floors: cat ${copy} s ($(mb "$size" "$copy") MB/s), finding the records ${split} s ($(mb "$size" "$split") MB/s), reading and writing them back ${echo_back} s ($(mb "$size" "$echo_back") MB/s)"
        echo "  quorvel-score --jobs 1: ${one} s, $(mb "$size" "$one") MB/s (goal $goal); $(ratio "$one" "$copy")x cat, $(ratio "$one" "$split")x finding the records, $(ratio "$one" "$echo_back")x reading and writing back"
        echo "  quorvel-score --jobs $cores: ${all} s, $(mb "$size" "$all") MB/s, peak memory ${memory} kB (goal under 65536)"
        for jobs in 32 64; do
            read -r _ memory < <("$bin/measure" "$table" "$out" "$bin/quorvel-score" --jobs "$jobs")
            echo "  quorvel-score --jobs $jobs: peak memory ${memory} kB (goal under 65536)"
        done
        head -10001 "$table" >"$work/head.csv"
        "$bin/quorvel-score" "$work/head.csv" >"$work/ours.csv"
        "$bin/quorvel-score" "$table" >"$work/ours-all.csv"
        for peer in "${peers[@]}"; do
            # The same scores and verdicts on a few rows first, then the time.
            peer_run "$peer" 1 "$work/head.csv" "$work/theirs.csv"
            python3 "$(dirname "$0")/peer_check.py" "$work/ours.csv" "$work/theirs.csv" >/dev/null ||
                { echo "  $peer: its scores differ from quorvel-score's; not timed"; continue; }
            for threads in 1 "$cores"; do
                theirs=$(peer_time "$runs" "$peer" "$threads" "$table")
                ours=$([ "$threads" = 1 ] && echo "$one" || echo "$all")
                # Every row of the timed run's output, in order, against ours.
                checked=$(python3 "$(dirname "$0")/peer_check.py" "$work/ours-all.csv" "$out") ||
                    checked="NOT EQUAL: $checked"
                echo "  $peer on $threads thread(s): ${theirs} s; quorvel-score $(ratio "$theirs" "$ours")x faster (goal 5); $checked"
            done
        done
    done
done
"$bin/make_table" 1000000 whole >"$work/1m-whole.csv"
echo "scaling on 1,000,000 whole-number rows, speed-up against --jobs 1:"
one=$(run_time 3 "$work/1m-whole.csv" "$bin/quorvel-score" --jobs 1)
for jobs in 2 4 8 "$cores"; do
    [ "$jobs" -le "$cores" ] || continue
    t=$(run_time 3 "$work/1m-whole.csv" "$bin/quorvel-score" --jobs "$jobs")
    echo "  --jobs $jobs: ${t} s, $(ratio "$one" "$t")x"
done

echo "== the group report, 1,000,000 whole-number rows, one job"
# Both timed here, one after the other, so that a change in the machine's
# pace between the sections counts against neither.
plain=$(run_time 5 "$work/1m-whole.csv" "$bin/quorvel-score" --jobs 1)
report=$(run_time 5 "$work/1m-whole.csv" "$bin/quorvel-score" --jobs 1 --report "$work/report.svg")
echo "without --report ${plain} s; with --report ${report} s: $(ratio "$report" "$plain")x (goal under 1.2)"
rm -f "$work"/*.csv "$work"/report.svg

echo "== result sheets, at one job and at all"
"$bin/make_table" 1000 mixed >"$work/1k.csv"
plain=$(run_time 3 "$work/1k.csv" "$bin/quorvel-score" --jobs 1)
echo "1,000 rows without --sheets: ${plain} s"
for jobs in 1 "$cores"; do
    sheets=$(for _ in 1 2 3; do
        "$bin/measure" "$work/1k.csv" /dev/null "$bin/quorvel-score" --jobs "$jobs" \
            --sheets "$work/sheets.pdf" --sheet-id id 2>/dev/null | cut -d' ' -f1
    done | median)
    echo "  --jobs $jobs: ${sheets} s, $(awk -v s="$sheets" 'BEGIN {printf "%.0f", 1000 / s}') sheets a second"
done
echo "  (goal 1000 a second on all cores)"
pdf_bytes=$(stat -c %s "$work/sheets.pdf")
echo "  $((pdf_bytes / 1000)) bytes a sheet, fonts embedded once (goal under 12000)"
rm -f "$work"/1k.csv "$work"/sheets.pdf

page_book=()  # a book for the page to score, and quorvel-score's time on it
if command -v soffice >/dev/null; then
    echo "== a workbook of 100,000 rows written by LibreOffice, medians of three runs"
    "$bin/make_table" 100000 whole >"$work/book.csv"
    profile="$work/soffice-profile"
    for kind in xlsx ods; do
        # LibreOffice writes the book (CSV in); its first run also makes its profile.
        soffice "-env:UserInstallation=file://$profile" --headless \
            --infilter="Text - txt - csv (StarCalc):59,34,76,1" --convert-to "$kind" --outdir "$work" \
            "$work/book.csv" >/dev/null 2>&1
        book="$work/book.$kind"
        "$bin/quorvel-score" "$book" -o "$work/scored.$kind" ||
            { echo "  quorvel-score refused book.$kind: not timed"; continue; }
        converted=$(for _ in 1 2 3; do
            rm -rf "$work/csv"
            start=$(date +%s.%N)
            soffice "-env:UserInstallation=file://$profile" --headless --convert-to csv \
                --outdir "$work/csv" "$book" >/dev/null 2>&1
            since "$start"
        done | median)
        echo "book.$kind: $(($(stat -c %s "$book") / 1000)) kB; LibreOffice converting it to CSV: ${converted} s"
        for jobs in 1 "$cores"; do
            read -r ours memory < <(for _ in 1 2 3; do
                "$bin/measure" /dev/null /dev/null "$bin/quorvel-score" --jobs "$jobs" "$book" \
                    -o "$work/scored.$kind"
            done | sort -g | sed -n 2p)
            echo "  quorvel-score --jobs $jobs: ${ours} s, $(ratio "$converted" "$ours")x faster (goal 10)," \
                "peak memory ${memory} kB (goal under 100000)"
        done
        if [ "$kind" = xlsx ]; then
            start=$(date +%s.%N)
            /usr/bin/python3 -c "import openpyxl, sys
for row in openpyxl.load_workbook(sys.argv[1], read_only=True).active.iter_rows(values_only=True): pass" \
                "$book"
            echo "  openpyxl reading it (read-only): $(since "$start") s"
            # Kept for the page's figures below, with quorvel-score's time at all cores.
            mv "$book" "$work/page-book.xlsx"
            page_book=("$work/page-book.xlsx" "$ours")
        fi
    done
    rm -rf "$work"/book.* "$work"/scored.* "$work/csv" "$profile"
fi

if [ -x "$bin/quorvel" ] && command -v Xvfb >/dev/null; then
    echo "== the window's start-up under Xvfb"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
    unset QT_QPA_PLATFORM
    : >"$work/quorvel.runs"
    : >"$work/bare.runs"
    for _ in $(seq 11); do
        "$bin/window_start" "$bin/quorvel" 2>/dev/null >>"$work/quorvel.runs"
        "$bin/window_start" "$bin/bare_window" 2>/dev/null >>"$work/bare.runs"
    done
    q_time=$(cut -d' ' -f1 "$work/quorvel.runs" | median)
    b_time=$(cut -d' ' -f1 "$work/bare.runs" | median)
    q_memory=$(cut -d' ' -f2 "$work/quorvel.runs" | median)
    b_memory=$(cut -d' ' -f2 "$work/bare.runs" | median)
    echo "start to first shown window: bare Qt ${b_time} s, Quorvel ${q_time} s, ratio $(ratio "$q_time" "$b_time") (goal 1.15)"
    echo "peak memory: bare Qt ${b_memory} kB, Quorvel ${q_memory} kB, ratio $(ratio "$q_memory" "$b_memory") (goal 1.15)"
fi

page="$bin/../web/quorvel.html"
if [ -f "$page" ] && command -v chromium >/dev/null; then
    echo "== the web page in headless Chromium"
    "$bin/make_table" 1000000 whole >"$work/page-table.csv"
    native=$(run_time 3 "$work/page-table.csv" "$bin/quorvel-score" --jobs 1)
    if command -v npm >/dev/null; then
        (cd "$(dirname "$0")/duckdb-wasm" && npm ci --no-audit --no-fund --silent >/dev/null 2>&1) || true
    fi
    /usr/bin/python3 "$(dirname "$0")/page_bench.py" "$page" "$outcome" "$work/page-table.csv" "$native" \
        "${page_book[@]}"
fi
