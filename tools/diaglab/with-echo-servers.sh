#!/usr/bin/env bash
# Runs a command beside the WAN probe servers of udp_echo_servers.py (one
# that loses nothing, one that loses one probe in ten after a delay of 2 ms,
# one that loses everything), with their addresses in PHONARO_WAN_ECHO_SERVERS
# ("address/loss/delay" items joined with ","), and beside the DNS server of
# dns_responder.py, whose address is in PHONARO_WAN_DNS_SERVER: it gives the
# name wanquality.phonaro.test the texts 1-0.dead, 2-0.lossy and
# 3-0.lossless (each .phonaro.test) and those names the servers' addresses.
# It stops them all afterwards.
#
#   with-echo-servers.sh <work dir> -- <command...>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1; shift
[ "$1" = "--" ] && shift
rm -rf "$work" && mkdir -p "$work"
ready=$work/echo-servers.ready

python3 "$here/udp_echo_servers.py" "$ready" 0 10/2 100 >"$work/echo-servers.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
trap 'exit 143' TERM INT
for _ in $(seq 600); do
  [ -f "$ready" ] && break
  kill -0 $pid 2>/dev/null || { cat "$work/echo-servers.log" >&2; exit 1; }
  sleep 0.1
done
[ -f "$ready" ] || { echo "with-echo-servers: the servers did not start" >&2; exit 1; }
PHONARO_WAN_ECHO_SERVERS=$(paste -sd, "$ready")
export PHONARO_WAN_ECHO_SERVERS

address_of() { grep "/$1/" "$ready" | cut -d/ -f1; }
dns_ready=$work/dns.ready
python3 "$here/dns_responder.py" "$dns_ready" wanquality.phonaro.test \
  "1-0.dead.phonaro.test=$(address_of 100)" "2-0.lossy.phonaro.test=$(address_of 10)" \
  "3-0.lossless.phonaro.test=$(address_of 0)" >"$work/dns.log" 2>&1 &
dns_pid=$!
trap 'kill $pid $dns_pid 2>/dev/null || true; wait $pid $dns_pid 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  [ -f "$dns_ready" ] && break
  kill -0 $dns_pid 2>/dev/null || { cat "$work/dns.log" >&2; exit 1; }
  sleep 0.1
done
[ -f "$dns_ready" ] || { echo "with-echo-servers: the DNS server did not start" >&2; exit 1; }
PHONARO_WAN_DNS_SERVER=$(cat "$dns_ready")
export PHONARO_WAN_DNS_SERVER
set +e
"$@"
