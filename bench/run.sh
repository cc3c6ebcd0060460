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

echo "== quorvel-score throughput ($(nproc) cores)"
cores=$(nproc)
since() { awk -v now="$(date +%s.%N)" -v start="$1" 'BEGIN {printf "%.3f\n", now - start}'; }
mb() { awk -v bytes="$1" -v s="$2" 'BEGIN {printf "%.0f", bytes / s / 1e6}'; }
# The median wall time of three runs: run_time INPUT COMMAND...
run_time() {
    local input=$1
    shift
    for _ in 1 2 3; do "$bin/measure" "$input" /dev/null "$@" | cut -d' ' -f1; done | median
}
duckdb_dir="$(dirname "$0")/duckdb"
have_duckdb=false
if command -v node >/dev/null && command -v npm >/dev/null; then
    # Pinned in the lockfile beside the script; for the benchmarks only.
    (cd "$duckdb_dir" && npm ci --no-audit --no-fund --silent >/dev/null 2>&1) && have_duckdb=true
fi
for kind in whole fractional; do
    "$bin/make_table" 1000000 "$kind" >"$work/1m-$kind.csv"
    size=$(stat -c %s "$work/1m-$kind.csv")
    floor=$(run_time "$work/1m-$kind.csv" "$bin/table_echo")
    one=$(run_time "$work/1m-$kind.csv" "$bin/quorvel-score" --jobs 1)
    all=$(run_time "$work/1m-$kind.csv" "$bin/quorvel-score" --jobs "$cores")
    echo "1,000,000 rows, $kind entries ($((size / 1000000)) MB):"
    echo "  read and write back: ${floor} s, $(mb "$size" "$floor") MB/s (goal 300)"
    echo "  quorvel-score --jobs 1: ${one} s, ratio $(ratio "$one" "$floor") to the floor"
    echo "  quorvel-score --jobs $cores: ${all} s"
    if $have_duckdb; then
        for threads in 1 "$cores"; do
            duck=$(for _ in 1 2 3; do
                start=$(date +%s.%N)
                node "$duckdb_dir/score.mjs" "$work/1m-$kind.csv" "$work/duck.csv" "$threads"
                since "$start"
            done | median)
            ours=$([ "$threads" = 1 ] && echo "$one" || echo "$all")
            echo "  DuckDB on $threads thread(s): ${duck} s; quorvel-score $(ratio "$duck" "$ours")x faster (goal 4)"
        done
    fi
done
echo "scaling on 1,000,000 whole-number rows, speed-up against --jobs 1:"
one=$(run_time "$work/1m-whole.csv" "$bin/quorvel-score" --jobs 1)
for jobs in 2 4 8 "$cores"; do
    [ "$jobs" -le "$cores" ] || continue
    t=$(run_time "$work/1m-whole.csv" "$bin/quorvel-score" --jobs "$jobs")
    echo "  --jobs $jobs: ${t} s, $(ratio "$one" "$t")x"
done
"$bin/make_table" 10000000 whole >"$work/10m.csv"
size=$(stat -c %s "$work/10m.csv")
floor=$("$bin/measure" "$work/10m.csv" /dev/null "$bin/table_echo" | cut -d' ' -f1)
echo "10,000,000 rows ($((size / 1000000)) MB): read and write back ${floor} s, $(mb "$size" "$floor") MB/s"
for jobs in 1 "$cores"; do
    read -r t memory < <("$bin/measure" "$work/10m.csv" /dev/null "$bin/quorvel-score" --jobs "$jobs")
    echo "  quorvel-score --jobs $jobs: ${t} s, peak memory ${memory} kB (goal under 65536)"
done
memory_1m=$("$bin/measure" "$work/1m-whole.csv" /dev/null "$bin/quorvel-score" --jobs "$cores" | cut -d' ' -f2)
echo "  peak memory at 1,000,000 rows, --jobs $cores: ${memory_1m} kB"
if $have_duckdb; then
    start=$(date +%s.%N)
    node "$duckdb_dir/score.mjs" "$work/10m.csv" "$work/duck.csv" "$cores"
    echo "  DuckDB on $cores threads: $(since "$start") s"
fi
rm -f "$work"/*.csv

echo "== result sheets, one core"
"$bin/make_table" 1000 mixed >"$work/1k.csv"
plain=$(run_time "$work/1k.csv" "$bin/quorvel-score" --jobs 1)
sheets=$(for _ in 1 2 3; do
    "$bin/measure" "$work/1k.csv" /dev/null "$bin/quorvel-score" --jobs 1 \
        --sheets "$work/sheets.pdf" --sheet-id id 2>/dev/null | cut -d' ' -f1
done | median)
pdf_bytes=$(stat -c %s "$work/sheets.pdf")
echo "1,000 rows: without --sheets ${plain} s; with --sheets ${sheets} s"
echo "  $(awk -v s="$sheets" 'BEGIN {printf "%.0f", 1000 / s}') sheets a second (goal 200)"
echo "  $((pdf_bytes / 1000)) bytes a sheet, fonts embedded once (goal under 60000)"
rm -f "$work"/1k.csv "$work"/sheets.pdf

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
    /usr/bin/python3 "$(dirname "$0")/page_bench.py" "$page" "$outcome"
fi
