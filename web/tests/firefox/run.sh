#!/usr/bin/env bash
# Installs the pinned driver beside a copy of the Firefox test in the build
# folder (npm ci, from the lockfile), then runs it, and the page's own fonts
# on a computer without PT Sans:
#   run.sh WORK_DIR PAGE CASES
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$1
mkdir -p "$work"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$source_dir/page_test.mjs" \
    "$source_dir/launch.mjs" \
    "$source_dir/fonts_test.mjs" "$source_dir/../without_pt_sans.conf" \
    "$source_dir/../catch_saved.js" "$work/"
cd "$work"
npm ci --no-audit --no-fund --silent
node page_test.mjs "$2" "$3" "$4"
node fonts_test.mjs "$2"
