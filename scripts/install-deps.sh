#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quorvel need.
# Only missing packages are installed; `apt-get update` runs once, and only
# when something is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev locales clang-format clang-tidy
  qt6-base-dev qt6-qpa-plugins
  # Qt's own texts (print dialog, file questions, context menus) in Russian.
  qt6-translations-l10n
  fonts-paratype fonts-liberation
  # The page carries PT Sans, subset and made WOFF2 at build time.
  python3-fonttools python3-brotli
  xvfb xdotool xclip x11-utils x11-apps netpbm libx11-dev openbox
  dpkg-dev file desktop-file-utils appstream lintian
  # Result sheets read back from PDF in the tests.
  poppler-utils
  # Workbooks: libzip and expat read and write them; LibreOffice, openpyxl
  # and libxlsxwriter write and read them back in the tests.
  libzip-dev libexpat1-dev libreoffice-calc-nogui python3-openpyxl libxlsxwriter-dev
  # Further writers of the books the tests score: Gnumeric's ssconvert, pandas
  # (with odfpy for .ods); npm's xlsx and exceljs come pinned in a lockfile.
  gnumeric python3-pandas python3-odf
  # The page generator writes its data as JSON.
  nlohmann-json3-dev
  # The web page: the core for wasm32-wasi, and Chromium, Firefox ESR and
  # WebKitGTK to test it in.
  wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 lld-14
  # zlib deflates the module that the page carries.
  zlib1g-dev
  chromium chromium-driver python3-selenium firefox-esr webkit2gtk-driver
  # WebKitGTK's own print operation, from Python, for the printed sheet.
  gir1.2-webkit2-4.1 python3-gi
)

# The locales that the window tests run under, besides C.UTF-8.
locales=(en_US.UTF-8 ru_RU.UTF-8 de_DE.UTF-8)

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg -s "$package" >/dev/null 2>&1; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# `locale -a` spells them in lower case without the dash: ru_RU.utf8.
missing_locales=()
for name in "${locales[@]}"; do
  spelled="${name%%.*}.utf8"
  if ! locale -a 2>/dev/null | grep -qx "$spelled"; then
    missing_locales+=("$name")
  fi
done
if [ ${#missing_locales[@]} -gt 0 ]; then
  echo "Generating locales: ${missing_locales[*]}"
  for name in "${missing_locales[@]}"; do
    if ! grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$name UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${sudo[@]}" locale-gen
fi
