#!/usr/bin/env bash
# A playlist thumbnail (the program started as its own helper, first page at 360 px, PNG
# written and read back) against pdftoppm and mutool draw on the same PDF.
#   bench/thumbnail_compare.sh [PDF]      (default samples/welcome.pdf; needs a built ./build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PRALUNE_BUILD_DIR:-$here/build}"
export PRALUNE_BENCH_PDF="${1:-$here/samples/welcome.pdf}"
export PRALUNE_NO_MESSAGE_BOX=1

# The machine's load drifts: short runs, interleaved; the best and the median of each.
"$build/bench/pralune_bench" --benchmark_filter='^BM_Thumbnail' --benchmark_min_time=0.3 \
    --benchmark_repetitions="${REPETITIONS:-12}" --benchmark_enable_random_interleaving=true \
    --benchmark_format=csv 2>/dev/null |
awk -F, -v pdf="$PRALUNE_BENCH_PDF" '
    /^"BM_Thumbnail/ {
        gsub(/"/, "", $1); split($1, part, "/"); name = part[1]
        if ($1 ~ /_median$/) { median[name] = $3 }
        else if ($1 !~ /_(mean|stddev|cv)$/ && (!(name in best) || $3 < best[name])) { best[name] = $3 }
    }
    END {
        j = "BM_ThumbnailJob"; p = "BM_ThumbnailPdftoppm"; m = "BM_ThumbnailMutoolDraw"
        if (!(j in best) || !(p in best) || !(m in best)) { print "a benchmark did not run" > "/dev/stderr"; exit 1 }
        printf "%s, first page at 360 px, wall time per picture\n", pdf
        printf "%-24s %9s %9s\n", "", "best ms", "median ms"
        printf "%-24s %9.1f %9.1f\n", "pralune thumbnail job", best[j], median[j]
        printf "%-24s %9.1f %9.1f\n", "pdftoppm -png", best[p], median[p]
        printf "%-24s %9.1f %9.1f\n", "mutool draw", best[m], median[m]
        printf "pralune / pdftoppm:    %.2fx best, %.2fx median (target at most 0.4x)\n", best[j] / best[p], median[j] / median[p]
        printf "pralune / mutool draw: %.2fx best, %.2fx median (target at most 0.8x)\n", best[j] / best[m], median[j] / median[m]
    }'
