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

echo "== quorvel-score throughput"
"$bin/make_table" 1000000 >"$work/1m.csv"
"$bin/make_table" 10000 >"$work/10k.csv"
: >"$work/score.times"
: >"$work/echo.times"
for _ in 1 2 3 4 5; do
    "$bin/measure" "$work/1m.csv" /dev/null "$bin/quorvel-score" | cut -d' ' -f1 >>"$work/score.times"
    "$bin/measure" "$work/1m.csv" /dev/null "$bin/table_echo" | cut -d' ' -f1 >>"$work/echo.times"
done
score=$(median <"$work/score.times")
floor=$(median <"$work/echo.times")
echo "1,000,000 rows: read and write back ${floor} s, scored ${score} s, ratio $(ratio "$score" "$floor") (goal 3)"
memory_10k=$("$bin/measure" "$work/10k.csv" /dev/null "$bin/quorvel-score" | cut -d' ' -f2)
memory_1m=$("$bin/measure" "$work/1m.csv" /dev/null "$bin/quorvel-score" | cut -d' ' -f2)
echo "peak memory: 10,000 rows ${memory_10k} kB, 1,000,000 rows ${memory_1m} kB, ratio $(ratio "$memory_1m" "$memory_10k") (flat: 1)"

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
