#!/usr/bin/env bash
# Runs each fuzz target for SECONDS seconds, starting from its seed corpus.
# New inputs go to a scratch folder; a crash input is written beside the
# seeds, so it stays as a regression case once the fault is fixed.
set -euo pipefail

bin=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in entry_checks:scoring display_score:scoring score_table:batch workbook:batch; do
    name=${target%%:*}
    corpus="$root/${target##*:}/fuzz/corpus/$name"
    mkdir -p "$scratch/$name"
    echo "== fuzz_$name for ${seconds}s"
    if ! "$bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$corpus/crash-" "$scratch/$name" "$corpus" 2>"$scratch/$name.log"; then
        status=1
        tail -40 "$scratch/$name.log"
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$scratch/$name.log" || true
done
exit $status
