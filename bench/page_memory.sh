#!/usr/bin/env bash
# Resident memory while stepping a 36-page deck forward and back three times: first through
# the render worker and page cache alone (build/bench/page_memory, which also writes the
# deck), then in the program's window, keys sent with xdotool, after each pass.
#   DISPLAY=:N bench/page_memory.sh      (needs a built ./build and an X display, e.g. Xvfb)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PRALUNE_BUILD_DIR:-$here/build}"
export PRALUNE_NO_MESSAGE_BOX=1
deck="${TMPDIR:-/tmp}/pralune_page_memory.pdf"

"$build/bench/page_memory"

"$build/pralune" --pdf "$deck" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
win=""
for _ in $(seq 100); do win=$(xdotool search --pid "$pid" 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.1; done
[ -n "$win" ] || { echo "no window" >&2; exit 1; }
sleep 3  # the first page and the pages ahead of it
rss() { awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$pid/status"; }
echo "window: resident MB at the start $(rss)"
for pass in 1 2 3 4 5 6; do
    key=Right
    [ $((pass % 2)) = 0 ] && key=Left
    for _ in $(seq 35); do xdotool key --window "$win" "$key"; sleep 0.15; done
    sleep 1
    echo "window: pass $pass ($key) resident MB $(rss)"
done
