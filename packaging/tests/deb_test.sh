#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch folder and runs the
# packaged quorvel-score.
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/quorvel_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}'

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6widgets6 fonts-paratype; do
    grep -q "$library" <<<"$depends" || { echo "FAIL: no dependency on $library"; exit 1; }
done

# lintian's only errors may be the maintainer's missing e-mail address.
findings=$(lintian "$deb" 2>/dev/null || true)
echo "$findings"
errors=$(grep '^E: ' <<<"$findings" |
    grep -v -e ' malformed-contact Maintainer' -e ' bogus-mail-host-in-debian-changelog ' || true)
[ -z "$errors" ] || { echo "FAIL: lintian: $errors"; exit 1; }
for file in ./usr/share/doc/quorvel/copyright ./usr/share/doc/quorvel/changelog.gz \
    ./usr/share/quorvel/quorvel.html; do
    dpkg-deb -c "$deb" | awk '{print $6}' | grep -qx "$file" || { echo "FAIL: no $file"; exit 1; }
done

dpkg-deb -x "$deb" "$scratch/root"
scorer="$scratch/root/usr/bin/quorvel-score"
[ "$("$scorer" --version)" = "quorvel-score $version" ] || { echo "FAIL: --version"; exit 1; }
row=$(printf 'sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\nM;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n' |
    "$scorer" | tail -1)
[ "$row" = "M;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;4;5;5;;;;;;;Мужской профиль;" ] ||
    { echo "FAIL: the packaged scorer wrote: $row"; exit 1; }
echo "deb: the packaged scorer works"

# The packaged scorer finds its result sheets' module where it was installed.
printf 'sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\nM;30;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5;5\n' |
    "$scorer" --sheets "$scratch/sheets.pdf" >/dev/null 2>"$scratch/sheets.err" ||
    { echo "FAIL: the packaged scorer's --sheets: $(cat "$scratch/sheets.err")"; exit 1; }
pdfinfo "$scratch/sheets.pdf" | grep -q '^Pages: *2$' || { echo "FAIL: no sheet from the package"; exit 1; }
