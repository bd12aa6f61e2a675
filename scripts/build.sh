#!/usr/bin/env bash
# Set-up, then build build/pralune and the tests; arguments go to the build tool
# (run.sh passes --target to build the program alone).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$here/build" -j "$(nproc)" "$@"
