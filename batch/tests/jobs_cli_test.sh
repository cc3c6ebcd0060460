#!/usr/bin/env bash
# The real quorvel-score on a large generated table, with quoted fields,
# refused rows and both sexes: the output is byte for byte the same for any
# number of jobs. Under ThreadSanitizer (make test-thread) this is the run
# that has many blocks in flight at once.
set -euo pipefail
scorer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
    srand(7)
    print "id;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4"
    for (row = 1; row <= 200000; ++row) {
        line = (row % 97 == 0 ? "\"код;" row "\"" : row) ";" (rand() < 0.5 ? "M" : "ж") ";" int(16 + rand() * 35)
        for (f = 0; f < 16; ++f) line = line ";" (rand() < 0.25 ? int(1 + rand() * 9) ",5" : int(1 + rand() * 10))
        if (row % 1013 == 0) line = line ";extra"
        print line
    }
}' >"$work/table.csv"

status=0
"$scorer" --jobs 1 "$work/table.csv" >"$work/one.csv" || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: --jobs 1 exited $status, not 1 (rows refused)"; exit 1; }
for jobs in 2 8 15; do
    status=0
    "$scorer" --jobs "$jobs" "$work/table.csv" >"$work/many.csv" || status=$?
    [ "$status" -eq 1 ] || { echo "FAIL: --jobs $jobs exited $status"; exit 1; }
    cmp "$work/one.csv" "$work/many.csv" || { echo "FAIL: --jobs $jobs differs"; exit 1; }
    echo "ok: --jobs $jobs, $(wc -l <"$work/many.csv") lines as with --jobs 1"
done
