#!/bin/sh
# Runs inside `unshare -rn`: this namespace stands for the sending machine. Each veth pair
# prlNa/prlNb leads to a namespace of its own standing for another machine (10.N.0.1 here,
# 10.N.0.2 there), where the browser looks for the announcement. No default route anywhere.
# Usage: mdns_veth_network.sh PAIRS LATE PROBE BROWSER OUT_DIR
#   LATE=1 adds the last pair only after the responder has started.
set -eu
pairs=$1 late=$2 probe=$3 browser=$4 out=$5
ip link set lo up

peer_script='
  set -eu
  ip link set lo up
  n=0
  while ! ip link show "prl$0b" >/dev/null 2>&1; do
    n=$((n + 1)); [ "$n" -lt 600 ] || { echo "peer $0: no link prl$0b" >&2; exit 1; }
    sleep 0.05
  done
  ip addr add "10.$0.0.2/24" dev "prl$0b"
  ip link set "prl$0b" up
  exec /usr/bin/python3 "$1" "10.$0.0.2" "$2/peer$0.txt"'

add_pair() {
  unshare -n sh -c "$peer_script" "$1" "$browser" "$out" &
  peer=$!
  # The link may only move once the peer has its own namespace; moved earlier, it would stay
  # here and the peer would wait for it in vain.
  n=0
  while [ "$(readlink "/proc/$peer/ns/net")" = "$(readlink /proc/self/ns/net)" ]; do
    n=$((n + 1)); [ "$n" -lt 600 ] || { echo "peer $1: no namespace of its own" >&2; exit 1; }
    sleep 0.05
  done
  ip link add "prl$1a" type veth peer name "prl$1b"
  ip link set "prl$1b" netns "$peer"
  ip addr add "10.$1.0.1/24" dev "prl$1a"
  ip link set "prl$1a" up
  peers="$peers $peer"
}

peers=""
last=$((pairs - 1))
i=0
while [ "$i" -lt "$pairs" ]; do
  if [ "$i" -lt "$last" ] || [ "$late" = 0 ]; then add_pair "$i"; fi
  i=$((i + 1))
done
"$probe" "STUDIO-PC (Didev)" "$out/stop" &
probe_pid=$!
if [ "$late" = 1 ]; then
  sleep 1.5
  add_pair "$last"
fi
status=0
for p in $peers; do wait "$p" || status=1; done
touch "$out/stop"
wait "$probe_pid" || status=1
exit "$status"
