#!/usr/bin/env bash
# Page-turn and pointer-move frame times in the program's real windows (build/bench/page_turn),
# on a display of its own: one 3840x1080 screen that the bench takes as two 1920x1080
# monitors, the main window on the left one, the audience window on the right one.
# Builds nothing: scripts/build.sh (or `ninja -C build page_turn`) makes the program.
#   bench/page_turn.sh [--turns N] [--pages N] [--moves N] [--pdf FILE]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PRALUNE_BUILD_DIR:-$here/build}"
[ -x "$build/bench/page_turn" ] || { echo "no $build/bench/page_turn: run scripts/build.sh first" >&2; exit 1; }

scratch="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
# The server picks a free display and names it once it listens.
Xvfb -displayfd 3 -screen 0 3840x1080x24 -nolisten tcp \
    3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }

mkdir "$scratch/state"
DISPLAY=":$(head -1 "$scratch/display")" PRALUNE_NO_MESSAGE_BOX=1 BRISQUEL_STATE_DIR="$scratch/state" \
    "$build/bench/page_turn" --split-screen "$@"
