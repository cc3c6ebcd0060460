#!/usr/bin/env bash
# The rooms' rule, on small projects of two rooms: `below` and `above`,
# which uses it. An include that points down configures; one that points up,
# or a room that uses one declared after it, stops the configuration with
# the line that says so.
set -uo pipefail
rooms=$(cd "$(dirname "$0")/.." && pwd)/Rooms.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# project NAME BELOW_INCLUDES ABOVE_INCLUDES [ORDER]: writes a project whose
# rooms' sources include those headers; ORDER "reversed" declares above first.
project() {
    local dir=$work/$1
    mkdir -p "$dir/below" "$dir/above"
    printf '#pragma once\n' >"$dir/below/below.h"
    printf '#include "below.h"\n%s\nint belowUsed() { return 0; }\n' "$2" >"$dir/below/below.cpp"
    printf '#pragma once\n' >"$dir/above/above.h"
    printf '#include "above.h"\n%s\nint aboveUsed() { return 1; }\n' "$3" >"$dir/above/above.cpp"
    printf 'quorvel_room(below SOURCES below.cpp)\n' >"$dir/below/CMakeLists.txt"
    printf 'quorvel_room(above SOURCES above.cpp USES below)\n' >"$dir/above/CMakeLists.txt"
    local first=below second=above
    [ "${4:-}" = reversed ] && first=above second=below
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(Rooms LANGUAGES CXX)\ninclude(%s)\nadd_subdirectory(%s)\nadd_subdirectory(%s)\n' \
        "$rooms" "$first" "$second" >"$dir/CMakeLists.txt"
}

# expect STATUS PATTERN NAME: configures the project and checks how it ends.
expect() {
    cmake -S "$work/$3" -B "$work/$3/build" >"$work/$3.log" 2>&1
    local got=$?
    if { [ "$1" = ok ] && [ "$got" -ne 0 ]; } || { [ "$1" = refused ] && [ "$got" -eq 0 ]; } ||
        ! grep -q -- "$2" "$work/$3.log"; then
        echo "FAIL: $3 -> exit $got"; cat "$work/$3.log"
        failures=$((failures + 1))
    else
        echo "ok: $3"
    fi
}

project down "" '#include "below.h"'
expect ok "Generating done" down
project up '#include "above.h"' ""
expect refused "below/below.cpp includes above.h of above, a room that below does not use" up
project before "" "" reversed
expect refused "above uses below, which is not a room declared before it" before

[ "$failures" -eq 0 ] || exit 1
echo "rooms: all checks passed"
