#!/usr/bin/env bash
# Times the program's render self-test against the same PDFium calls in a plain loop, against
# pdftoppm and against mutool draw: the same first pages (at most 30) at widths 960 and 1920.
#   bench/render_compare.sh PDF [RUNS]      (best of RUNS, default 3; needs a built ./build)
# "in-process" is the time from the library's start to the last page (what the self-test's
# elapsed_ms measures); "wall" is the whole process run, start-up included.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PRALUNE_BUILD_DIR:-$here/build}"
pdf="${1:?usage: bench/render_compare.sh PDF [RUNS]}"
runs="${2:-3}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

now_us() { echo $(( $(date +%s%N) / 1000 )); }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
json_number() { grep -o "\"$1\":[0-9]*" "$2" | cut -d: -f2; }

qa_in="" qa_wall="" loop_in="" loop_wall="" tuned_in="" poppler_wall="" mupdf_wall=""
# The engine reuses the buffers of pages let go (render_engine/page_buffer_pool.h); the loop
# is also timed with an allocator setting that keeps freed blocks mapped, which gives a plain
# loop the same reuse, to show what is left of the program's own cost.
tuned="glibc.malloc.mmap_threshold=134217728:glibc.malloc.trim_threshold=268435456"
pages="" renders=""
for _ in $(seq "$runs"); do
    start=$(now_us)
    "$build/pralune" --qa-render-report "$pdf" "$tmp/qa.json"
    qa_wall=$(min "$qa_wall" $(( $(now_us) - start )))
    qa_in=$(min "$qa_in" $(( $(json_number elapsed_ms "$tmp/qa.json") * 1000 )))
    pages=$(json_number pages "$tmp/qa.json")
    renders=$(json_number renders "$tmp/qa.json")

    start=$(now_us)
    out=$("$build/bench/pdfium_loop" "$build/libpdfium.so" "$pdf")
    loop_wall=$(min "$loop_wall" $(( $(now_us) - start )))
    loop_in=$(min "$loop_in" "$(echo "$out" | sed -n 's/^elapsed_us=\([0-9]*\).*/\1/p')")
    out=$(GLIBC_TUNABLES="$tuned" "$build/bench/pdfium_loop" "$build/libpdfium.so" "$pdf")
    tuned_in=$(min "$tuned_in" "$(echo "$out" | sed -n 's/^elapsed_us=\([0-9]*\).*/\1/p')")
done
last=$(( pages < 30 ? pages : 30 ))

for _ in $(seq "$runs"); do
    rm -f "$tmp"/p-* "$tmp"/m*
    start=$(now_us)
    for w in 960 1920; do
        pdftoppm -q -scale-to-x "$w" -scale-to-y -1 -f 1 -l "$last" "$pdf" "$tmp/p"
    done
    poppler_wall=$(min "$poppler_wall" $(( $(now_us) - start )))

    rm -f "$tmp"/p-* "$tmp"/m*
    start=$(now_us)
    for w in 960 1920; do
        mutool draw -q -c rgb -w "$w" -F pnm -o "$tmp/m%d.pnm" "$pdf" "1-$last" 2>/dev/null
    done
    mupdf_wall=$(min "$mupdf_wall" $(( $(now_us) - start )))
done

awk -v pdf="$pdf" -v pages="$pages" -v renders="$renders" -v runs="$runs" \
    -v qa_in="$qa_in" -v qa_wall="$qa_wall" -v loop_in="$loop_in" -v loop_wall="$loop_wall" -v tuned_in="$tuned_in" \
    -v poppler="$poppler_wall" -v mupdf="$mupdf_wall" 'BEGIN {
    n = renders
    printf "%s: %d pages, %d renders (960 and 1920), best of %d runs\n", pdf, pages, n, runs
    printf "%-22s %16s %12s\n", "", "in-process ms/page", "wall ms/page"
    printf "%-22s %16.2f %12.2f\n", "pralune --qa-render", qa_in / 1000 / n, qa_wall / 1000 / n
    printf "%-22s %16.2f %12.2f\n", "plain PDFium loop", loop_in / 1000 / n, loop_wall / 1000 / n
    printf "%-22s %16.2f %12s\n", "  same allocator", tuned_in / 1000 / n, "-"
    printf "%-22s %16s %12.2f\n", "pdftoppm", "-", poppler / 1000 / n
    printf "%-22s %16s %12.2f\n", "mutool draw", "-", mupdf / 1000 / n
    printf "pralune / plain loop:  %.2fx in-process, %.2fx wall (target at most 1.1x)\n", qa_in / loop_in, qa_wall / loop_wall
    printf "pralune / loop with the same allocator: %.2fx in-process\n", qa_in / tuned_in
    printf "pdftoppm / pralune:    %.2fx wall (target at least 2x)\n", poppler / qa_wall
    printf "mutool draw / pralune: %.2fx wall\n", mupdf / qa_wall
}'
