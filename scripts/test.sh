#!/usr/bin/env bash
# Builds and runs every test. Window tests run on a private Xvfb display started here; the
# desktop tests start their own Xorg (two monitors, with and without openbox; it may need root) and
# are reported skipped, with the reason, where Xorg cannot start.
#   --sanitize  every test under AddressSanitizer + UndefinedBehaviorSanitizer with leak
#               checking (build-asan/)
#   --tsan      the tests that run threads, under ThreadSanitizer (build-tsan/)
# Other arguments go to ctest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode=""
case "${1:-}" in --sanitize|--tsan) mode="$1"; shift ;; esac
# The suites whose code runs on more than one thread: channels, workers, the thumbnail
# helper, the senders, the update check, the controller, the PDFium locks and the
# presenter picture; and the test binaries that hold them.
tsan_suites=(Channel RenderWorker RenderWorkerSequence ThumbnailWorker ThumbnailHelper DeadWorker Prefetch
             Controller ControllerClose NdiSenderTest NdiRuntimeStart OmtSender OmtBroadcast OmtAnnounce
             UpdateCheck UpdateFetch CheckUpdates ChildProcessSleep PdfiumEngineTest PdfiumBinding
             ComposePresenterFeed TriangleResize LanczosResize OmtFeed)
tsan_binaries=(test_core test_outputs test_update test_ui)
if [ "$mode" = --tsan ]; then
  "$here/scripts/build.sh" --tsan --target "${tsan_binaries[@]}"
else
  "$here/scripts/build.sh" $mode
fi

# Error boxes go to standard error in tests: nobody is there to close them.
export PRALUNE_NO_MESSAGE_BOX=1
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
  # The server picks a free display and names it once it listens, so test runs of other
  # checkouts never take the same one. -noreset: a server that resets when its last client
  # leaves drops a client that connects at that moment.
  named="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$named" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 600); do
    [ -s "$named" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$named" ]; then
    echo "test: Xvfb did not start (scripts/setup.sh installs it)" >&2
    rm -f "$named"
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$named")"
  rm -f "$named"
fi

dir="$here/build"
filter=()
sanitizers="$here/tests/sanitizers"
case "$mode" in
  --sanitize)
    dir="$here/build-asan"
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
    # Mesa unloads its driver when the display closes, and a leak report then cannot name
    # it; loaded up front it stays, and what it keeps stays reachable.
    mesa_driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
    if [ -e "$mesa_driver" ]; then
      export LD_PRELOAD="$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}"
      ASAN_OPTIONS+=":verify_asan_link_order=0"
    fi
    ;;
  --tsan)
    dir="$here/build-tsan"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitizers/tsan.supp"
    # A parameterised suite's tests are named PREFIX/Suite.Test/N.
    suites="$(IFS='|'; echo "${tsan_suites[*]}")"
    filter=(-R "^([A-Za-z0-9_]+/)?($suites)\\.")
    # A suite that no built binary registers would pass by running nothing.
    registered="$(cd "$dir" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')"
    missing=()
    for suite in "${tsan_suites[@]}"; do
      grep -Eq "^([A-Za-z0-9_]+/)?$suite\\." <<<"$registered" || missing+=("$suite")
    done
    if [ ${#missing[@]} -gt 0 ]; then
      echo "test: no test registered for the threaded suites: ${missing[*]} (binaries: ${tsan_binaries[*]})" >&2
      exit 1
    fi
    ;;
esac
cd "$dir"
ctest --output-on-failure -j "${TEST_JOBS:-$(nproc)}" "${filter[@]}" "$@"
