#!/usr/bin/env bash
# quorvel --help and --version answer on standard output and open no window:
# they run with no display at all.
set -uo pipefail
quorvel=$1 version=$2
failures=0
check() {  # check DESCRIPTION COMMAND...: exit 0
    if ! "${@:2}"; then echo "FAIL: $1"; failures=$((failures + 1)); else echo "ok: $1"; fi
}
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$quorvel" --version 2>&1)
check "--version without a display: $out" test "$out" = "quorvel $version"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$quorvel" --help 2>&1)
check "--help without a display" grep -q "^Использование: quorvel \[--help\] \[--version\]" <<<"$out"
check "--help names quorvel-score for tables" grep -q "quorvel-score --help" <<<"$out"
out=$("$quorvel" --version 2>&1 >/dev/full)
status=$?
check "--version onto a full disk: exit $status, $out" test "$status" -eq 2 -a "$out" = "quorvel: стандартный вывод: ошибка записи"
[ "$failures" -eq 0 ] || exit 1
