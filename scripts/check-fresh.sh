#!/usr/bin/env bash
# Runs the README's set-up and test command on a fresh Debian 12, as a new user would:
# a minimal system made with debootstrap in a scratch folder (the host's Debian mirror,
# npm registry settings and certificate bundle, nothing else), git and ca-certificates
# added, the project cloned at HEAD, then set-up, build and the README's test command with
# a clean environment. Prints the time of each step and the test result.
#
# Run as root when the set-up or test scripts change (not by CI): it takes several minutes
# and a few GiB in the scratch folder (CHECK_FRESH_DIR, default /var/tmp), removed at the end.
# The system is entered with pivot_root in its own mount and process namespaces, so tests
# that make network namespaces run there too; build and tests also get a network namespace
# of their own with loopback only.
set -euo pipefail

# Inside the namespaces made below: ROOT OWN_NETWORK COMMAND. Enters ROOT and runs COMMAND
# in the clone with only PATH, HOME and TERM.
if [ "${1:-}" = "--enter" ]; then
  root="$2" own_network="$3" command="$4"
  mount --make-rprivate /
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  [ "$own_network" = yes ] && ip link set lo up
  cd "$root"
  mkdir -p .host
  pivot_root . .host
  cd /
  umount -l /.host
  rmdir /.host
  # Not exec: this shell is the namespace's first process, and its end ends every process
  # the tests left behind.
  env -i -C /root/pralune PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    TERM="${TERM:-dumb}" bash -c "$command"
  exit $?
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
self="$here/scripts/check-fresh.sh"
[ "$(id -u)" = 0 ] || { echo "check-fresh: run as root" >&2; exit 1; }

# The Debian mirror the host's apt uses for bookworm.
host_mirror() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    uri="$(awk 'BEGIN { RS = ""; FS = "\n" }
      { u = ""; s = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { split($i, a, /[ \t]+/); u = a[2] }
          if ($i ~ /^Suites:/ && $i ~ /[ \t]bookworm([ \t]|$)/) s = 1
        }
        if (u != "" && s) { print u; exit } }' "$f")"
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
  if [ -r /etc/apt/sources.list ]; then
    uri="$(awk '$1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $(i + 1) == "bookworm") { print $i; exit } }' \
      /etc/apt/sources.list)"
    [ -n "$uri" ] && { echo "$uri"; return; }
  fi
  echo "http://deb.debian.org/debian"
}

# The README's test command: the indented line under its "Run every test" heading.
test_command="$(awk '/^## Run every test/ { on = 1; next } on && /^    [^ ]/ { sub(/^    /, ""); print; exit }' "$here/README.md")"
[ -n "$test_command" ] || { echo "check-fresh: README.md names no test command" >&2; exit 1; }

if ! command -v debootstrap >/dev/null 2>&1; then
  echo "check-fresh: installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

mkdir -p "${CHECK_FRESH_DIR:-/var/tmp}"
work="$(mktemp -d "${CHECK_FRESH_DIR:-/var/tmp}/pralune-fresh.XXXXXX")"
root="$work/root"
logs="$here/build/check-fresh"
mkdir -p "$logs"
cleanup() {
  # Every mount lives in a namespace that ended with its step; refuse to delete through one
  # that did not.
  if findmnt -rn -o TARGET | grep -q -F "$work/"; then
    echo "check-fresh: mounts remain under $work; not removed" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

steps=()
last_log=""
# step NAME LOG COMMAND...: runs it with its output in LOG, prints and records its time.
step() {
  local name="$1" log="$2" start end rc=0
  shift 2
  last_log="$log"
  echo "check-fresh: $name ..."
  start=$(date +%s)
  "$@" >"$log" 2>&1 || rc=$?
  end=$(date +%s)
  local took="$(( (end - start) / 60 )) min $(( (end - start) % 60 )) s"
  steps+=("$(printf '%-12s %s' "$name" "$took")")
  echo "check-fresh: $name took $took$([ "$rc" = 0 ] || echo ", failed with exit code $rc (log: $log)")"
  return "$rc"
}

summary() {
  echo "check-fresh: times"
  printf '  %s\n' "${steps[@]}"
}

base_system() {
  # Its own mount namespace: whatever debootstrap mounts in the tree goes with it.
  unshare --mount debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$(host_mirror)"
  # The host's apt sources, npm's global settings and certificates, in place of the defaults.
  rm -f "$root/etc/apt/sources.list"
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
  find /etc/apt/sources.list.d -maxdepth 1 \( -name '*.list' -o -name '*.sources' \) -exec cp {} "$root/etc/apt/sources.list.d/" \;
  for f in /etc/npmrc /usr/etc/npmrc; do
    [ -f "$f" ] && mkdir -p "$root$(dirname "$f")" && cp "$f" "$root$f"
  done
  cp -L /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
  # Local certificates too, so a later update-ca-certificates makes the same bundle.
  find /usr/local/share/ca-certificates -maxdepth 1 -name '*.crt' -exec cp {} "$root/usr/local/share/ca-certificates/" \;
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

clone() {
  git clone --quiet "$here" "$root/root/pralune"
  git -C "$root/root/pralune" checkout --quiet --detach "$(git -C "$here" rev-parse HEAD)"
}

enter() {  # OWN_NETWORK COMMAND
  local net=()
  [ "$1" = yes ] && net=(--net)
  unshare --mount --pid --fork "${net[@]}" "$self" --enter "$root" "$1" "$2"
}

[ -z "$(git -C "$here" status --porcelain --untracked-files=no)" ] \
  || echo "check-fresh: uncommitted changes are not checked, only HEAD $(git -C "$here" rev-parse --short HEAD)"
echo "check-fresh: scratch folder $work, logs in $logs"

rc=0
step "base system" "$logs/base.log" base_system || rc=$?
[ "$rc" = 0 ] && { step "clone" "$logs/clone.log" clone || rc=$?; }
[ "$rc" = 0 ] && { step "set-up" "$logs/setup.log" enter no ./scripts/setup.sh || rc=$?; }
[ "$rc" = 0 ] && { step "build" "$logs/build.log" enter yes ./scripts/build.sh || rc=$?; }
if [ "$rc" = 0 ]; then
  step "tests" "$logs/test.log" enter yes "$test_command" || rc=$?
  echo "check-fresh: $test_command:"
  sed -n '/tests passed\|tests failed/,$p' "$logs/test.log" | sed 's/^/  /'
fi
[ "$rc" = 0 ] || { echo "check-fresh: last lines of $last_log:"; tail -n 40 "$last_log" | sed 's/^/  /'; }
summary
[ "$rc" = 0 ] && echo "check-fresh: passed" || echo "check-fresh: FAILED"
exit "$rc"
