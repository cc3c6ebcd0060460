#!/usr/bin/env bash
# The real quorvel-score against what the shell can hand it: a directory as
# the file or as standard input, a closed standard input, a full disk for
# the output, "--" before a file name, command lines it cannot run. Each
# gets exit 2 and one line.
set -uo pipefail
scorer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS PATTERN -- command...: the exit status, and a standard error
# of one line that matches the pattern.
expect() {
    local status=$1 pattern=$2
    shift 3
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    local lines
    lines=$(wc -l <"$work/err")
    local wrong=0
    if [ "$status" -eq 2 ]; then
        grep -q -- "$pattern" "$work/err" && [ "$lines" -eq 1 ] || wrong=1
    else
        [ ! -s "$work/err" ] || wrong=1
    fi
    if [ "$got" -ne "$status" ] || [ "$wrong" -ne 0 ]; then
        echo "FAIL: $* -> exit $got, stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    else
        echo "ok: $* -> exit $got"
    fi
}

printf 'sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\nM;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n' >"$work/table.csv"
cp "$work/table.csv" "$work/-table.csv"
mkdir "$work/folder"

expect 2 "folder: это каталог" -- "$scorer" "$work/folder"
expect 2 "^quorvel-score: -: это каталог" -- bash -c '"$0" <"$1"' "$scorer" "$work/folder"
expect 2 "^quorvel-score: -: не открыт для чтения" -- bash -c '"$0" <&-' "$scorer"
expect 2 "ошибка записи" -- bash -c '"$0" "$1" >/dev/full' "$scorer" "$work/table.csv"
expect 2 "стандартный вывод: ошибка записи" -- bash -c '"$0" --help >/dev/full' "$scorer"
expect 2 "стандартный вывод: ошибка записи" -- bash -c '"$0" --version >/dev/full' "$scorer"
expect 2 "не удаётся открыть" -- "$scorer" "$work/missing.csv"
expect 0 "" -- bash -c 'cd "$1" && "$0" -- -table.csv' "$scorer" "$work"
grep -q "Мужской профиль" "$work/out" || { echo "FAIL: -- then a file: nothing scored"; failures=$((failures + 1)); }
expect 2 "неизвестный параметр -x" -- "$scorer" -x
expect 2 "неизвестный параметр -x (см. quorvel-score --help)" -- "$scorer" -xo out.csv "$work/table.csv"
expect 2 "неизвестный параметр --sheetz" -- "$scorer" --sheetz=a "$work/table.csv"
expect 2 "после --sheets нужно имя файла PDF" -- "$scorer" "$work/table.csv" --sheets
expect 2 "после --sheets нужно имя файла PDF" -- "$scorer" --sheets= "$work/table.csv"
expect 2 "после -o нужно имя файла" -- "$scorer" "$work/table.csv" -o
expect 2 "после --jobs нужно число потоков" -- "$scorer" --jobs= "$work/table.csv"
expect 2 "--jobs ждёт число потоков от 1 до 1024, а не 0" -- "$scorer" --jobs 0 "$work/table.csv"
expect 2 "--jobs ждёт число потоков от 1 до 1024, а не 2x" -- "$scorer" --jobs=2x "$work/table.csv"
expect 2 "можно указать только один файл" -- "$scorer" "$work/table.csv" "$work/table.csv"
expect 2 "--sheet-id действует только вместе с --sheets" -- "$scorer" --sheet-id code "$work/table.csv"
# Options after the file, and a value glued to -o, as the GNU tools take them.
expect 0 "" -- "$scorer" "$work/table.csv" --raw --jobs=2 -o"$work/glued.csv"
grep -q "FM1_raw" "$work/glued.csv" || { echo "FAIL: options after the file not taken"; failures=$((failures + 1)); }

# --help lists every spelling of the sexes that a table may use.
"$scorer" --help >"$work/help"
for word in M male м муж муж. мужской мужчина F female ж жен жен. женский женщина; do
    grep -q -- "[ ,]$word[,.]\|[ ,]$word$" "$work/help" || { echo "FAIL: --help lacks $word"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] || exit 1
echo "faulty streams: all checks passed"
