#!/usr/bin/env bash
# Sharpness of the projector's picture against direct renders of the same page at the same
# size. On a two-monitor Xorg of its own (dummy driver, tests/support/two-monitors.xorg.conf;
# run as root), the program presents each page alone on monitor 1 (1280x1024, chosen in its
# preferences as an operator would); the page's crop on that monitor is measured against
# the program's own --render-first-page-png and pdftoppm at the crop's size. The measure is
# the variance of the Laplacian (build/bench/sharpness); the ratio is projector / direct.
# With --memory it then presents the whole document there and prints the program's resident
# memory once it has opened, and again after 50 turns (25 pages on, then back).
# Builds nothing: scripts/build.sh makes the program and build/bench/sharpness.
#   bench/sharpness.sh [--keep DIR] [--memory] DOC.pdf PAGE...    (pages counted from 1)
#   bench/sharpness.sh --fine-page [...] PAGE...   the document is a page of 7 pt text and hairlines
# With --keep the crops and the direct renders stay in DIR as PNGs, to be looked at.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PRALUNE_BUILD_DIR:-$here/build}"
keep=""
memory=""
fine=""
while [ $# -gt 0 ]; do
    case "$1" in
        --keep) keep="$2"; shift 2 ;;
        --memory) memory=1; shift ;;
        --fine-page) fine=1; shift ;;
        *) break ;;
    esac
done
[ -n "$fine" ] || { doc="${1:-}"; shift || true; }
[ $# -ge 1 ] || { echo "usage: bench/sharpness.sh [--keep DIR] [--memory] DOC.pdf|--fine-page PAGE..." >&2; exit 2; }
for tool in "$build/pralune" "$build/bench/sharpness" "$build/test_programs/x11_grab"; do
    [ -x "$tool" ] || { echo "no $tool: run scripts/build.sh first" >&2; exit 1; }
done
measure="$build/bench/sharpness"
# Monitor 1 of the configuration, and the places of the main window's preferences that
# choose it (the window tests use the same).
projector=(1920 0 1280 1024)

scratch="$(mktemp -d)"
xorg_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$xorg_pid" ] && kill "$xorg_pid" 2>/dev/null && wait "$xorg_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
Xorg -displayfd 3 -config "$here/tests/support/two-monitors.xorg.conf" -noreset -nolisten tcp \
    -logfile "$scratch/xorg.log" 3>"$scratch/display" >/dev/null 2>&1 &
xorg_pid=$!
for _ in $(seq 300); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xorg did not start (see the dummy driver in scripts/setup.sh)" >&2; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"
[ -n "$keep" ] && mkdir -p "$keep"
if [ -n "$fine" ]; then
    doc="$scratch/fine.pdf"
    "$measure" --fine-page "$doc"
fi

# The page's crop on the projector once two grabs in a row measure the same: "W H VARIANCE".
settled_projector() {
    local last="" now
    for _ in $(seq 60); do
        sleep 0.5
        "$build/test_programs/x11_grab" "$scratch/root.png" || continue
        now="$("$measure" "$scratch/root.png" "${projector[@]}" 2>/dev/null)" || continue
        [ "$now" = "$last" ] && { echo "$now"; return 0; }
        last="$now"
    done
    echo "the projector never showed a settled page" >&2
    return 1
}

present() {
    local pdf="$1"
    mkdir -p "$scratch/state"
    PRALUNE_NO_MESSAGE_BOX=1 BRISQUEL_STATE_DIR="$scratch/state" LC_ALL=C.UTF-8 LANGUAGE= \
        "$build/pralune" --pdf "$pdf" >/dev/null 2>&1 &
    program_pid=$!
    local window
    window="$(xdotool search --sync --onlyvisible --pid "$program_pid" --name '^Brisquel' | head -1)"
    xdotool windowmove --sync "$window" 0 0 windowfocus --sync "$window"
    sleep 2
    click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 1; }
    click 1051 57    # Opcoes
    click 995 380    # the monitor combo box
    click 940 421    # "2: ..." (monitor 1)
    click 1051 57    # preferences closed again
    xdotool key F5
    xdotool search --sync --onlyvisible --pid "$program_pid" --name '^Audience' >/dev/null
}

printf "%-5s %-10s %10s %10s %6s %10s %6s\n" page size projector direct ratio pdftoppm ratio
for page in "$@"; do
    qpdf --empty --pages "$doc" "$page" -- "$scratch/page.pdf"
    present "$scratch/page.pdf"
    read -r w h shown < <(settled_projector)
    [ -n "$keep" ] && "$measure" --crop "$scratch/root.png" "${projector[@]}" "$keep/projector_p$page.png" >/dev/null
    kill "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""
    "$build/pralune" --render-first-page-png "$scratch/page.pdf" "$w" "$scratch/direct.png" >/dev/null
    read -r dw dh direct < <("$measure" "$scratch/direct.png")
    [ "$dw" = "$w" ] && [ "$dh" = "$h" ] || echo "note: the direct render is ${dw}x${dh}, the crop ${w}x${h}" >&2
    pdftoppm -png -singlefile -scale-to-x "$w" -scale-to-y "$h" "$scratch/page.pdf" "$scratch/poppler"
    read -r _ _ poppler < <("$measure" "$scratch/poppler.png")
    if [ -n "$keep" ]; then
        cp "$scratch/direct.png" "$keep/direct_p$page.png"
        cp "$scratch/poppler.png" "$keep/pdftoppm_p$page.png"
    fi
    awk -v p="$page" -v s="${w}x${h}" -v a="$shown" -v d="$direct" -v q="$poppler" \
        'BEGIN { printf "%-5s %-10s %10.1f %10.1f %6.2f %10.1f %6.2f\n", p, s, a, d, a / d, q, a / q }'
done

[ -n "$memory" ] || exit 0
rss() { awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$program_pid/status"; }
present "$doc"
settled_projector >/dev/null
echo "resident MB, presenting $(basename "$doc") on monitor 1: after opening $(rss)"
for i in $(seq 50); do
    if [ "$i" -le 25 ]; then xdotool key Right; else xdotool key Left; fi  # 25 pages on and back
    sleep 0.15
done
settled_projector >/dev/null
echo "resident MB after 50 turns $(rss)"
