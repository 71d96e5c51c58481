#!/usr/bin/env bash
# Runs a command beside the WAN probe servers of udp_echo_servers.py (one
# that loses nothing, one that loses one probe in ten after a delay of 2 ms,
# one that loses everything), with their addresses in PHONARO_WAN_ECHO_SERVERS
# ("address/loss/delay" items joined with ","), and stops them afterwards.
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
set +e
"$@"
