#!/usr/bin/env bash
# cmake --install into a scratch prefix: every file in its place, and the
# desktop entry and AppStream metadata valid.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix/usr" >/dev/null
id=org.quorvel.Quorvel
for file in \
    usr/bin/quorvel usr/bin/quorvel-score \
    usr/share/man/man1/quorvel-score.1.gz usr/share/man/man1/quorvel.1.gz \
    usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/32x32/apps/$id.png \
    usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/doc/quorvel/copyright usr/share/doc/quorvel/changelog.gz \
    usr/share/quorvel/quorvel.html; do
    [ -e "$prefix/$file" ] || { echo "FAIL: $file was not installed"; exit 1; }
done

[ -n "$(find "$prefix/usr/lib" -path '*/quorvel/quorvel-sheets.so')" ] ||
    { echo "FAIL: the result sheets' module was not installed"; exit 1; }

file "$prefix/usr/share/icons/hicolor/32x32/apps/$id.png" | grep -q "32 x 32" ||
    { echo "FAIL: the 32x32 icon is not 32x32"; exit 1; }
desktop-file-validate "$prefix/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/usr/share/metainfo/$id.metainfo.xml"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$prefix/usr/share/metainfo/$id.metainfo.xml" ||
    { echo "FAIL: the metainfo names no licence"; exit 1; }

# The manual page documents every option the program answers to.
for option in $("$prefix/usr/bin/quorvel-score" --help | grep -o -- '--[a-z]*' | sort -u); do
    zcat "$prefix/usr/share/man/man1/quorvel-score.1.gz" | grep -q -- "\\\\-\\\\-${option#--}" ||
        { echo "FAIL: the manual page does not mention $option"; exit 1; }
done
echo "install: all files in place and valid"
