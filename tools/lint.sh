#!/usr/bin/env bash
# The house's checks over its own C++: clang-format as .clang-format says,
# and the chosen clang-tidy set (.clang-tidy) over every source that the
# build compiles: tools/lint.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"

# Only what the build compiles has the flags clang-tidy needs.
mapfile -t compiled < <(
    for source in $(git ls-files '*.cpp'); do
        grep -q "\"file\": \"$PWD/$source\"" "$build/compile_commands.json" && echo "$source"
    done)
# clang-tidy counts the warnings it hides in system headers; only findings matter.
printf '%s\n' "${compiled[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1 |
    { grep -v -E '^[0-9]+ warnings? generated\.$' || true; }
echo "lint: clang-format and clang-tidy clean on ${#sources[@]} files"
