#!/usr/bin/env bash
# Builds the fuzz targets (clang-16, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for SECONDS (default 60) from its seeds in tests/fuzz/seeds/.
#   scripts/fuzz.sh [SECONDS] [NAME...]     e.g. scripts/fuzz.sh 30 dns_message
# Inputs found go to build-fuzz/corpus/NAME/, an input that breaks a target to
# build-fuzz/findings/ (replay: build-fuzz/fuzz/NAME_fuzz FILE). Fails when any target fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
"$here/scripts/setup.sh"

dir="$here/build-fuzz"
mkdir -p "$dir"
cmp -s "$here/build/libpdfium.so" "$dir/libpdfium.so" || cp "$here/build/libpdfium.so" "$dir/libpdfium.so"
# libstdc++ 12 offers <expected> only to a compiler that announces the final C++20 concepts;
# clang 16 announces an older revision but compiles what <expected> uses.
CC=clang-16 CXX=clang++-16 cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPRALUNE_TESTS=OFF -DPRALUNE_BENCH=OFF -DPRALUNE_FUZZ=ON \
  "-DCMAKE_CXX_FLAGS=-D__cpp_concepts=202002L -Wno-macro-redefined -Wno-unknown-warning-option" \
  "-DPRALUNE_SANITIZER_FLAGS=-fsanitize=fuzzer-no-link,address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$dir" -j "${BUILD_JOBS:-$(nproc)}" --target pralune_fuzzers

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for seeds in "$here"/tests/fuzz/seeds/*/; do names+=("$(basename "$seeds")"); done
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for name in "${names[@]}"; do
  mkdir -p "$dir/corpus/$name" "$dir/findings"
  log="$dir/fuzz-$name.log"
  echo "fuzz: $name for ${seconds}s"
  if ! "$dir/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$dir/findings/$name-" "$dir/corpus/$name" "$here/tests/fuzz/seeds/$name" >"$log" 2>&1; then
    tail -n 60 "$log"
    failed+=("$name")
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | sed "s/^/fuzz: $name /" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $dir/findings/)" >&2
  exit 1
fi
