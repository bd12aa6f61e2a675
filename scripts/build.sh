#!/usr/bin/env bash
# Set-up, then build build/pralune and the tests; other arguments go to the build tool
# (run.sh passes --target to build the program alone).
#   --sanitize  (first) AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   --tsan      (first) ThreadSanitizer build in build-tsan/
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"

dir="$here/build"
extra=()
case "${1:-}" in
  --sanitize)
    shift
    # g++ 12 reports false maybe-uninitialized warnings inside <regex> under the sanitizers.
    dir="$here/build-asan"
    extra=(-DPRALUNE_BENCH=OFF
           "-DPRALUNE_SANITIZER_FLAGS=-fsanitize=address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer;-Wno-maybe-uninitialized") ;;
  --tsan)
    shift
    dir="$here/build-tsan"
    extra=(-DPRALUNE_BENCH=OFF "-DPRALUNE_SANITIZER_FLAGS=-fsanitize=thread;-fno-omit-frame-pointer") ;;
esac
if [ "$dir" != "$here/build" ]; then
  # setup.sh placed the pinned PDFium build in build/; the other folders take the same file.
  mkdir -p "$dir"
  cmp -s "$here/build/libpdfium.so" "$dir/libpdfium.so" || cp "$here/build/libpdfium.so" "$dir/libpdfium.so"
fi
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${extra[@]}" >/dev/null
cmake --build "$dir" -j "${BUILD_JOBS:-$(nproc)}" "$@"
