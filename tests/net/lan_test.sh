#!/usr/bin/env bash
# A LAN of three machines made of network namespaces joined by a bridge: one
# hosts a race, two search the network by broadcast, find it under its
# server number and join it. Everything runs inside a network namespace of
# its own (unshare), so no datagram can reach the machine's real network.
# Exits 77 (skipped) where namespaces cannot be made.
#   lan_test.sh <lan_probe>
set -u
probe=$1
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/skip.sh"
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! command -v unshare >/dev/null; then
  skip "needs root, ip and unshare"
fi
if ! unshare --net --mount --propagation private true 2>/dev/null; then
  skip "machine lacks: network namespaces (unshare --net fails)"
fi

exec unshare --net --mount --propagation private bash -s "$probe" "$here" <<'INNER'
set -u
probe=$1
. "$2/skip.sh"
port=25989
# The namespaces' names live in a private /run, so nothing is left behind.
mount -t tmpfs none /run || skip "machine lacks: a private /run in a mount namespace"
mkdir -p /run/netns
ip netns add lan || skip "machine lacks: named network namespaces"
ip -n lan link add br0 type bridge && ip -n lan link set br0 up || skip "machine lacks: bridge devices"
for i in 1 2 3; do
  ip netns add host$i
  ip -n lan link add port$i type veth peer name eth0 netns host$i || skip "machine lacks: veth devices"
  ip -n lan link set port$i master br0
  ip -n lan link set port$i up
  ip -n host$i addr add 10.77.0.$i/24 brd + dev eth0
  ip -n host$i link set eth0 up
  ip -n host$i link set lo up
done

out=$(mktemp -d)
ip netns exec host1 "$probe" server $port 4711 20 >"$out/server" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q hosting "$out/server" && break; sleep 0.1; done
ip netns exec host2 "$probe" client $port 10 >"$out/client2" 2>&1 &
c2=$!
ip netns exec host3 "$probe" client $port 10 >"$out/client3" 2>&1 &
c3=$!
wait $c2; r2=$?
wait $c3; r3=$?
kill $server 2>/dev/null; wait $server 2>/dev/null

failed=0
for c in client2 client3; do
  echo "--- $c"; cat "$out/$c"
  [ "$(grep -c '^found ' "$out/$c")" = 1 ] && grep -q '^found 4711$' "$out/$c" || { echo "FAIL: $c did not find exactly the one server 4711"; failed=1; }
  grep -q '^joined as player [01]$' "$out/$c" || { echo "FAIL: $c did not join"; failed=1; }
done
[ $r2 = 0 ] && [ $r3 = 0 ] || failed=1
players=$(grep -h '^joined as player' "$out/client2" "$out/client3" | sort | tr '\n' ' ')
[ "$players" = "joined as player 0 joined as player 1 " ] || { echo "FAIL: players $players"; failed=1; }

# This namespace, the only way out, has nothing but a loopback interface that
# was never brought up: nothing left the namespaces the test made.
links=$(ip -o link show | awk -F': ' '{print $2}' | tr '\n' ' ')
[ "$links" = "lo " ] || { echo "FAIL: unexpected interfaces: $links"; failed=1; }
rm -rf "$out"
exit $failed
INNER
