#!/usr/bin/env bash
# Starts the network peers of the socket tests on loopback, runs a command
# with their addresses in its environment, and stops them again.
#
#   run-with-peers.sh <work dir> -- <command...>
#
# Peers: two HTTPS proxies (tinyproxy, one open and one with Basic
# authentication), two SOCKS servers (danted, one open for SOCKS4 and SOCKS5
# and one asking SOCKS5 for user and password), and two DNS servers
# (dnsmasq): the "system" one, which the command's resolver configuration
# names, and the "operator" one that the system one gives the address of.
# Each DNS server listens on port 53 of an address of its own in 127/8,
# because the system's DNS interface cannot name a port.
#
# The command runs in a mount namespace of its own in which /etc/resolv.conf
# names the system DNS server, so no lookup of the tests leaves the machine
# (a test may rewrite $PHONARO_NET_PEERS_DIR/resolv.conf in place to point
# it elsewhere), with a Wine server of its own (in-test-namespace.sh). Where
# that namespace cannot be made, PHONARO_NET_NO_SYSTEM_DNS=1 tells the tests
# to leave the system resolver alone.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 <work dir> -- <command...>" >&2; exit 2; }
work=$1; shift
[ "$1" = "--" ] && shift
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)

# The peers' process ids, one a line (the starters run in subshells).
pids=$work/peers.pids
: >"$pids"
cleanup() {
  local pid
  for pid in $(cat "$pids"); do kill "$pid" 2>/dev/null || true; done
  for pid in $(cat "$pids"); do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
# A time-out of the test ends the script through its clean-up too.
trap 'exit 143' TERM INT

say() { printf 'run-with-peers: %s\n' "$*" >&2; }

# Waits until something listens on the TCP port of 127.0.0.1.
wait_listening() {  # wait_listening <port> <pid>
  for _ in $(seq 100); do
    kill -0 "$2" 2>/dev/null || return 1
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  return 1
}

# Keeps a server just started in the background once it listens on its
# port: records its pid for the clean-up and prints the port. A server that
# does not come up is stopped.
keep_if_listening() {  # keep_if_listening <port> <pid>
  if wait_listening "$1" "$2"; then
    echo "$2" >>"$pids"
    echo "$1"
    return 0
  fi
  kill "$2" 2>/dev/null || true
  return 1
}

random_port() { echo $((20000 + RANDOM % 40000)); }
random_octet() { echo $((2 + RANDOM % 252)); }

# Credentials of this run only.
user=phonaro
password=$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')

# --- DNS servers -------------------------------------------------------------
# A Wine program's name server beside the tests (the whole-program WAN
# test's) holds port 53 on every loopback address while it runs, so a start
# that finds the port taken is tried again for up to six minutes; any other
# failure is tried five times.
start_dns() {  # start_dns <name> <records file> <extra line>
  local name=$1 records=$2 extra=$3 failures=0 waits=0 address conf
  while [ "$failures" -lt 5 ] && [ "$waits" -lt 360 ]; do
    address=127.$(random_octet).$(random_octet).$(random_octet)
    conf=$work/$name.conf
    {
      echo "no-resolv"; echo "no-hosts"; echo "no-poll"; echo "bind-interfaces"
      echo "listen-address=$address"; echo "port=53"; echo "local-ttl=60"
      echo "log-queries"; echo "log-facility=$work/$name.log"
      echo "pid-file=$work/$name.pid"
      echo "$extra"
      cat "$records"
    } >"$conf"
    if dnsmasq --conf-file="$conf" 2>"$work/$name.err"; then
      cat "$work/$name.pid" >>"$pids"
      echo "$address"
      return 0
    fi
    if grep -q "Address already in use" "$work/$name.err"; then
      waits=$((waits + 1))
      sleep 1
    else
      failures=$((failures + 1))
    fi
  done
  say "dnsmasq ($name) did not start: $(cat "$work/$name.err")"
  return 1
}

operator_dns=$(start_dns operator-dns "$here/operator-dns.conf" "")
system_dns=$(start_dns system-dns "$here/system-dns.conf" "host-record=dns.phonaro.test,$operator_dns")

# --- HTTPS proxies -----------------------------------------------------------
start_tinyproxy() {  # start_tinyproxy <name> <auth line>
  local name=$1 auth=$2 try port
  for try in 1 2 3 4 5; do
    port=$(random_port)
    cat >"$work/$name.conf" <<CONF
Port $port
Listen 127.0.0.1
Timeout 60
LogFile "$work/$name.log"
LogLevel Info
MaxClients 100
Allow 127.0.0.0/8
ConnectPort 443
$auth
CONF
    tinyproxy -d -c "$work/$name.conf" >>"$work/$name.out" 2>&1 &
    keep_if_listening "$port" $! && return 0
  done
  say "tinyproxy ($name) did not start"
  return 1
}

http_proxy_port=$(start_tinyproxy tinyproxy-open "")
http_proxy_auth_port=$(start_tinyproxy tinyproxy-auth "BasicAuth $user $password")

# --- SOCKS servers -----------------------------------------------------------
# The user of the authenticating server exists only in the server's own view
# of the password files.
cp /etc/passwd "$work/passwd"
echo "$user:x:4242:4242::/nonexistent:/usr/sbin/nologin" >>"$work/passwd"
{ cat /etc/shadow 2>/dev/null || true
  echo "$user:$(perl -e 'print crypt($ARGV[0], "\$6\$" . $ARGV[1] . "\$")' "$password" "$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"):19000:0:99999:7:::"
} >"$work/shadow"
chmod 600 "$work/shadow"

start_danted() {  # start_danted <name> <socks method>
  local name=$1 method=$2 try port
  for try in 1 2 3 4 5; do
    port=$(random_port)
    cat >"$work/$name.conf" <<CONF
logoutput: $work/$name.log
internal: 127.0.0.1 port = $port
external: 127.0.0.1
clientmethod: none
socksmethod: $method
user.privileged: root
user.unprivileged: root
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }
socks block { from: 0.0.0.0/0 to: 127.0.0.3/32 log: error }
socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect }
CONF
    unshare -m sh -c 'mount --bind "$1/passwd" /etc/passwd && mount --bind "$1/shadow" /etc/shadow &&
                      exec danted -f "$1/$2.conf"' sh "$work" "$name" >>"$work/$name.out" 2>&1 &
    keep_if_listening "$port" $! && return 0
  done
  say "danted ($name) did not start: $(tail -3 "$work/$name.log" 2>/dev/null)"
  return 1
}

socks_port=$(start_danted danted-open none)
socks_auth_port=$(start_danted danted-auth username)

# Nothing the tests ask for may go through a proxy of the caller's.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

# Wine's error messages go to the test's output, so a program that dies
# without a word of its own still leaves a trace in the test log.
export WINEDEBUG=-all,err+all

export PHONARO_NET_PEERS_DIR=$work
export PHONARO_NET_SYSTEM_DNS=$system_dns
export PHONARO_NET_OPERATOR_DNS=$operator_dns
export PHONARO_NET_HTTP_PROXY_PORT=$http_proxy_port
export PHONARO_NET_HTTP_PROXY_AUTH_PORT=$http_proxy_auth_port
export PHONARO_NET_SOCKS_PORT=$socks_port
export PHONARO_NET_SOCKS_AUTH_PORT=$socks_auth_port
export PHONARO_NET_PROXY_USER=$user
export PHONARO_NET_PROXY_PASSWORD=$password
# A target that the SOCKS servers refuse by rule.
export PHONARO_NET_BLOCKED_TARGET=127.0.0.3

echo "nameserver $system_dns" >"$work/resolv.conf"
echo "options timeout:1 attempts:1" >>"$work/resolv.conf"
if unshare -m sh -c 'mount --bind "$1" /etc/resolv.conf' sh "$work/resolv.conf" 2>/dev/null; then
  set +e
  unshare -m "$here/in-test-namespace.sh" "$work" "$work/resolv.conf" -- "$@"
  status=$?
else
  say "no mount namespace: the system resolver stays untouched"
  export PHONARO_NET_NO_SYSTEM_DNS=1
  set +e
  "$@"
  status=$?
fi
exit $status
