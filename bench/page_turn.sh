#!/usr/bin/env bash
# Page-turn and pointer-move frame times in the program's real windows (build/bench/page_turn),
# on a display of its own: one 3840x1080 screen that the bench takes as two 1920x1080
# monitors, the main window on the left one, the audience window on the right one. Before it,
# build/bench/window_limit times the same two windows with one textured quad each (the
# stack's limit); the medians are printed side by side at the end.
# With --xorg (first) the display is instead the two-monitor desktop of the window tests: Xorg
# with the dummy driver (tests/support/two-monitors.xorg.conf; may need root) and openbox, the
# audience window full screen on the second monitor; the stack's limit is not run there
# (build/bench/key_to_pixels times that desktop from outside, beside MIT-SHM's own limit).
# Builds nothing: scripts/build.sh (or `ninja -C build page_turn`) makes the program.
#   bench/page_turn.sh [--xorg] [--turns N] [--pages N] [--moves N] [--pdf FILE]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PRALUNE_BUILD_DIR:-$here/build}"
[ -x "$build/bench/page_turn" ] || { echo "no $build/bench/page_turn: run scripts/build.sh first" >&2; exit 1; }

xorg=0
if [ "${1:-}" = --xorg ]; then xorg=1; shift; fi

scratch="$(mktemp -d)"
server_pid=""
openbox_pid=""
cleanup() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
# The server picks a free display and names it once it listens.
if [ "$xorg" = 1 ]; then
    Xorg -config "$here/tests/support/two-monitors.xorg.conf" -displayfd 3 -noreset -nolisten tcp \
        -logfile "$scratch/xorg.log" 3>"$scratch/display" >/dev/null 2>&1 &
else
    Xvfb -displayfd 3 -screen 0 3840x1080x24 -noreset -nolisten tcp \
        3>"$scratch/display" 2>/dev/null &
fi
server_pid=$!
for _ in $(seq 300); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "the X server did not start" >&2; exit 1; }
mkdir "$scratch/state"
display=":$(head -1 "$scratch/display")"
if [ "$xorg" = 1 ]; then
    DISPLAY="$display" openbox --sm-disable >/dev/null 2>&1 &
    openbox_pid=$!
    for _ in $(seq 300); do
        DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    DISPLAY="$display" PRALUNE_NO_MESSAGE_BOX=1 BRISQUEL_STATE_DIR="$scratch/state" \
        "$build/bench/page_turn" "$@"
    exit $?
fi
# The stack's own limit for the two windows first, on the same display.
limit=""
if [ -x "$build/bench/window_limit" ]; then
    DISPLAY="$display" "$build/bench/window_limit" | tee "$scratch/limit.txt"
    limit="$scratch/limit.txt"
fi
DISPLAY="$display" PRALUNE_NO_MESSAGE_BOX=1 BRISQUEL_STATE_DIR="$scratch/state" \
    "$build/bench/page_turn" --split-screen "$@" | tee "$scratch/turns.txt"
[ -n "$limit" ] || exit 0

# Medians side by side: the program's against the limit's frame of both windows.
median_of() { awk -v what="$1" 'index($0, what) { for (i = 1; i < NF; ++i) if ($i == "median") { print $(i + 1); exit } }' "$2"; }
limit_of() { awk -v what="$1" 'index($0, what) { print $NF; exit }' "$limit"; }
both="$(limit_of "frame of both windows")"
main_limit="$(limit_of "main window draw and swap")"
echo
echo "side by side, medians in ms                  program    limit  ratio"
row() {
    [ -n "$2" ] && [ -n "$3" ] || return 0
    awk -v what="$1" -v p="$2" -v l="$3" 'BEGIN { printf "  %-42s %7.1f  %7.1f  %5.2f\n", what, p, l, (l > 0 ? p / l : 0) }'
}
row "key to the audience's picture" "$(median_of "key press to the audience window's new picture" "$scratch/turns.txt")" "$both"
row "key to the audience's picture, cached page" "$(median_of "key press to the audience window's new picture, cached page" "$scratch/turns.txt")" "$both"
row "laser: whole frame, both windows" "$(median_of "whole frame, both windows" "$scratch/turns.txt")" "$both"
row "key to the main window's picture" "$(median_of "key press to the main window's new picture" "$scratch/turns.txt")" "$main_limit"
