#!/usr/bin/env bash
# Builds and runs the program: ./scripts/run.sh --pdf samples/welcome.pdf
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only the program and the window module it loads; scripts/test.sh builds the rest.
"$here/scripts/build.sh" --target pralune pralune_window >/dev/null
exec "$here/build/pralune" "$@"
