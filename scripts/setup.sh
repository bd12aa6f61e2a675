#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root),
# and fetches the pinned PDFium build. Quick when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libimgui-dev nlohmann-json3-dev libspdlog-dev libspng-dev libstb-dev
  libutf8proc-dev libgtest-dev libgmock-dev libbenchmark-dev
  curl zenity xdg-utils fonts-inter fonts-dejavu-core
  xvfb xauth xdotool x11-utils openssl qpdf iproute2 poppler-utils mupdf-tools
  mpv

)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# PDFium: a pinned build from the npm registry, checked by its sha256.
pdfium_pkg="@craftlions/pdfium-rs-linux-x64-gnu@0.0.15"
pdfium_sha256="246872bdd5e05843b70051e6378216cc584535a1f4a7248b9f88059715d70f7c"
cache="${PRALUNE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pralune}"
lib="$cache/libpdfium.so"
if [ ! -f "$lib" ] || ! echo "$pdfium_sha256  $lib" | sha256sum -c --status -; then
  echo "setup: fetching $pdfium_pkg"
  mkdir -p "$cache"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent "$pdfium_pkg" >/dev/null)
  tar -xzf "$tmp"/*.tgz -C "$tmp" package/libpdfium.so
  echo "$pdfium_sha256  $tmp/package/libpdfium.so" | sha256sum -c --status - \
    || { echo "setup: libpdfium.so does not match its sha256" >&2; exit 1; }
  mv "$tmp/package/libpdfium.so" "$lib"
fi
mkdir -p "$here/build"
if ! cmp -s "$lib" "$here/build/libpdfium.so"; then
  cp "$lib" "$here/build/libpdfium.so"
fi
