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
# The sanitizer builds compile at -O1: their code runs the tests once, and -O2 costs far more
# compile time than it saves there.
sanitizer_opt=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG")
case "${1:-}" in
  --sanitize)
    shift
    # g++ 12 reports false maybe-uninitialized warnings inside <regex> under the sanitizers.
    dir="$here/build-asan"
    extra=(-DPRALUNE_BENCH=OFF "${sanitizer_opt[@]}"
           "-DPRALUNE_SANITIZER_FLAGS=-fsanitize=address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer;-Wno-maybe-uninitialized") ;;
  --tsan)
    shift
    dir="$here/build-tsan"
    extra=(-DPRALUNE_BENCH=OFF "${sanitizer_opt[@]}" "-DPRALUNE_SANITIZER_FLAGS=-fsanitize=thread;-fno-omit-frame-pointer") ;;
esac
if [ "$dir" != "$here/build" ]; then
  # setup.sh placed the pinned PDFium build in build/; the other folders take the same file.
  mkdir -p "$dir"
  cmp -s "$here/build/libpdfium.so" "$dir/libpdfium.so" || cp "$here/build/libpdfium.so" "$dir/libpdfium.so"
fi
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${extra[@]}" >/dev/null
cmake --build "$dir" -j "${BUILD_JOBS:-$(nproc)}" "$@"
