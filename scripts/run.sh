#!/usr/bin/env bash
# Builds and runs the program: ./scripts/run.sh --pdf samples/welcome.pdf
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh" >/dev/null
exec "$here/build/pralune" "$@"
