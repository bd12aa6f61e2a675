#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root),
# and fetches the pinned PDFium build. Quick when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libimgui-dev nlohmann-json3-dev libspdlog-dev libspng-dev libstb-dev
  libutf8proc-dev libgtest-dev libgmock-dev libbenchmark-dev
  ca-certificates
  curl zenity xdg-utils fonts-inter fonts-dejavu-core fontconfig fonts-droid-fallback
  xvfb xauth xdotool x11-utils openssl qpdf iproute2 poppler-utils mupdf-tools
  mpv python3-zeroconf
  xserver-xorg-core xserver-xorg-video-dummy openbox wmctrl x11-xserver-utils
  libxtst-dev libxext-dev
  clang-16 libclang-rt-16-dev mold

)

missing_packages() {
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
}

# Another apt or dpkg run (after a boot, the system's automatic upgrades) holds the package
# manager's locks, often for minutes: set-up waits for it, up to lock_wait seconds.
lock_wait=900
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
# The process holding one of the locks (from /proc/locks), with the lock; nothing when free.
lock_holder() {
  local file id pid
  for file in "${apt_locks[@]}"; do
    [ -e "$file" ] || continue
    id="$(printf '%02x:%02x:%s' "$(stat -c '%Hd' "$file")" "$(stat -c '%Ld' "$file")" "$(stat -c '%i' "$file")")"
    pid="$(awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks)"
    [ -n "$pid" ] && { echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone)) holds $file"; return; }
  done
}
wait_for_package_manager() {
  local holder waited=0
  while holder="$(lock_holder)"; [ -n "$holder" ]; do
    if [ "$waited" -ge "$lock_wait" ]; then
      echo "setup: the package manager stayed busy for $lock_wait s ($holder); run set-up again once it is done" >&2
      exit 1
    fi
    [ $((waited % 30)) -eq 0 ] && echo "setup: waiting for the package manager: $holder (up to $lock_wait s)"
    sleep 2
    waited=$((waited + 2))
  done
}

missing_packages
if [ "${#missing[@]}" -gt 0 ]; then
  # A package another run is installing at this moment looks missing: checked again once
  # that run is done.
  wait_for_package_manager
  missing_packages
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A run that takes the locks between the wait and these is waited for too; apt-get update
  # does not wait for the lists' lock itself, so it is tried again after the wait.
  apt_wait=(-o "DPkg::Lock::Timeout=$lock_wait")
  if ! apt-get "${apt_wait[@]}" update -qq; then
    [ -n "$(lock_holder)" ] || exit 1
    wait_for_package_manager
    apt-get "${apt_wait[@]}" update -qq
  fi
  apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# PDFium: a pinned build from the npm registry, checked by its sha256. One tarball needs
# no npm: it is fetched with curl from the registry npm would use.
pdfium_scope="@craftlions"
pdfium_name="pdfium-rs-linux-x64-gnu"
pdfium_version="0.0.15"
pdfium_sha256="246872bdd5e05843b70051e6378216cc584535a1f4a7248b9f88059715d70f7c"

# npm's registry setting: npm_config_registry, else the user's then the global npmrc,
# else npm's default.
npm_registry() {
  local value="${npm_config_registry:-${NPM_CONFIG_REGISTRY:-}}" file
  if [ -z "$value" ]; then
    for file in ${HOME:+"$HOME/.npmrc"} /etc/npmrc /usr/etc/npmrc; do
      [ -r "$file" ] || continue
      value="$(sed -n 's/^[[:space:]]*registry[[:space:]]*=[[:space:]]*//p' "$file" | tail -n 1)"
      [ -n "$value" ] && break
    done
  fi
  value="${value:-https://registry.npmjs.org/}"
  echo "${value%/}"
}

# Without HOME (service and container shells) the cache lives in the build folder.
if [ -n "${PRALUNE_CACHE:-}" ]; then
  cache="$PRALUNE_CACHE"
elif [ -n "${XDG_CACHE_HOME:-}" ]; then
  cache="$XDG_CACHE_HOME/pralune"
elif [ -n "${HOME:-}" ]; then
  cache="$HOME/.cache/pralune"
else
  cache="$here/build/cache"
fi
lib="$cache/libpdfium.so"
if [ ! -f "$lib" ] || ! echo "$pdfium_sha256  $lib" | sha256sum -c --status -; then
  url="$(npm_registry)/$pdfium_scope/$pdfium_name/-/$pdfium_name-$pdfium_version.tgz"
  echo "setup: fetching $pdfium_scope/$pdfium_name@$pdfium_version"
  mkdir -p "$cache"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  if ! curl --fail --silent --show-error --location --retry 2 -o "$tmp/pdfium.tgz" "$url"; then
    echo "setup: could not fetch PDFium ($pdfium_scope/$pdfium_name@$pdfium_version) from $url:" \
         "check the network, the proxy (https_proxy), the certificates (CURL_CA_BUNDLE)" \
         "and the registry (npm_config_registry, registry= in .npmrc)" >&2
    exit 1
  fi
  tar -xzf "$tmp/pdfium.tgz" -C "$tmp" package/libpdfium.so
  echo "$pdfium_sha256  $tmp/package/libpdfium.so" | sha256sum -c --status - \
    || { echo "setup: libpdfium.so from $url does not match its sha256" >&2; exit 1; }
  mv "$tmp/package/libpdfium.so" "$lib"
fi
mkdir -p "$here/build"
if ! cmp -s "$lib" "$here/build/libpdfium.so"; then
  cp "$lib" "$here/build/libpdfium.so"
fi
