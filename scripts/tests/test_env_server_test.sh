#!/usr/bin/env bash
# Checks what scripts/test-env does when Wine's server goes away under a
# Wine program: the run ends within a minute with status 3 and a line that
# names how the server ended, the server's core is kept where the machine's
# core pattern puts it in a file, and no Wine process of the environment is
# left waiting. A run whose server lives ends with the command's status.
# The same holds for the server of a second display lane.
#
# Each case has an environment of its own over a copy-on-write view of the
# test environment's prefix, in a mount namespace of its own, so what a case
# breaks stays its own. Where no such namespace can be made the test is
# skipped (status 77).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
test_env=$here/../test-env
lower=${PHONARO_TESTENV:-/nonexistent}/wineprefix
skipped=77

if [ "${1:-}" != --in-namespace ]; then
  if [ ! -f "$lower/.phonaro-ready" ]; then
    echo "SKIP: no test environment (run under scripts/test-env run <dir> -- ...)"
    exit $skipped
  fi
  if ! unshare -m true 2>/dev/null; then
    echo "SKIP: no mount namespace can be made here"
    exit $skipped
  fi
  exec unshare -m "$0" --in-namespace
fi

work=$(mktemp -d /tmp/test-env-server-test.XXXXXX)
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The processes of a case's Wine prefix (its server, services, programs).
prefix_processes() {  # prefix_processes <prefix>
  grep -lzx "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

cleanup() {
  local env prefix
  for env in "$work"/*/; do
    [ -d "$env/wineprefix" ] || continue
    "$test_env" stop "$env" >/dev/null 2>&1 || true
    for prefix in "${env%/}/wineprefix" "${env%/}"/lane*/wineprefix; do
      [ -d "$prefix" ] || continue
      for pid in $(prefix_processes "$prefix"); do kill -KILL "$pid" 2>/dev/null || true; done
      umount -l "$prefix" 2>/dev/null || true
    done
  done
  umount -l "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if ! mount -t tmpfs tmpfs "$work" 2>/dev/null; then
  echo "SKIP: no file system can be mounted here"
  exit $skipped
fi

# Gives a lane's folder its view of the prefix.
mount_view() {  # mount_view <folder>
  mkdir -p "$1/wineprefix" "$1/layers/upper" "$1/layers/work"
  mount -t overlay overlay \
    -o "lowerdir=$lower,upperdir=$1/layers/upper,workdir=$1/layers/work" "$1/wineprefix"
}

# Makes a case's environment folder with its view of the prefix.
make_env() {  # make_env <name>: prints the folder
  local env=$work/$1
  mount_view "$env"
  echo "$env"
}

wait_until() {  # wait_until <seconds> <command...>
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }
no_processes_of() { [ -z "$(prefix_processes "$1")" ]; }

# Runs a sleeping Wine program in a new environment, on its last display
# lane, sends that lane's server the signal once the program has written
# through it, and checks the run's end. The core-size limit the run starts
# with is the test's own, or 0.
case_server_signal() {  # case_server_signal <name> <signal> own|0 <pattern of the report> [<lanes>]
  local name=$1 signal=$2 limit=$3 report=$4 lanes=${5:-1} env lane run server status since prefix
  env=$(make_env "$name")
  lane=$env
  if [ "$lanes" -gt 1 ]; then
    lane=$env/lane$((lanes - 1))
    mount_view "$lane"
  fi
  local marker=$env/running
  (
    [ "$limit" = own ] || ulimit -c "$limit"
    export PHONARO_DISPLAY_LANES=$lanes
    exec "$test_env" run "$env" -- bash -c 'source "$PHONARO_TESTENV/lanes/$1.sh" && exec wine cmd /c "$0"' \
      "echo.>Z:${marker//\//\\} & ping -n 600 127.0.0.1 >nul" $((lanes - 1))
  ) >"$env/out" 2>&1 &
  run=$!
  if ! wait_until 300 test -e "$marker"; then
    fail "$name: the Wine program did not start within 5 minutes"
    sed 's/^/  /' "$env/out"
    return
  fi
  server=$(cat "$lane/wineserver.pid")
  if ! kill "-$signal" "$server"; then
    fail "$name: the environment's server (pid $server) was gone before the signal"
    sed 's/^/  /' "$env/out" "$lane/wineserver.log"
    return
  fi
  since=$SECONDS
  if ! wait_until 60 ended "$run"; then
    fail "$name: the run still goes on a minute after the server ended"
    sed 's/^/  /' "$env/out"
    return
  fi
  wait "$run" && status=0 || status=$?
  echo "$name: the run ended $((SECONDS - since)) s after the signal, status $status"
  sed 's/^/  /' "$env/out"
  [ "$status" = 3 ] || fail "$name: status $status, not 3"
  grep -Eq "Wine's server \(pid $server\) ($report) while the command ran" "$env/out" ||
    fail "$name: no line names how the server ended"
  for prefix in "$env/wineprefix" "$env"/lane*/wineprefix; do
    [ -d "$prefix" ] || continue
    wait_until 60 no_processes_of "$prefix" ||
      fail "$name: processes of $prefix are left: $(prefix_processes "$prefix" | tr '\n' ' ')"
  done
}

# A run whose server lives: the command's status, and no report of a crash
# (the server's own shutdown after the command is no crash).
case_server_lives() {
  local env run status
  env=$(make_env lives)
  "$test_env" run "$env" -- wine cmd /c "exit 7" >"$env/out" 2>&1 && status=0 || status=$?
  echo "lives: status $status"
  [ "$status" = 7 ] || { fail "lives: status $status, not the command's 7"; sed 's/^/  /' "$env/out"; }
  if grep -q "Wine's server" "$env/out"; then
    fail "lives: a server that lived is reported"
    sed 's/^/  /' "$env/out"
  fi
  wait_until 60 no_processes_of "$env/wineprefix" ||
    fail "lives: processes of the prefix are left: $(prefix_processes "$env/wineprefix" | tr '\n' ' ')"
}

# Where cores may be dumped, this Wine's server dumps its core on SIGSEGV;
# where they may not, it logs that it crashed and aborts.
case_server_signal segv SEGV own "ended on signal SEGV|crashed"
pattern=$(cat /proc/sys/kernel/core_pattern)
if [[ $pattern != '|'* ]] && [ "$(ulimit -H -c)" != 0 ]; then
  [ -s "$work/segv/wineserver.core" ] || fail "segv: no core beside the log (core pattern: $pattern)"
else
  grep -q "the kernel's core pattern: " "$work/segv/out" || fail "segv: the core's place is not said"
fi
case_server_signal segv-no-core SEGV 0 "crashed"
grep -q "^  wineserver crashed" "$work/segv-no-core/out" || fail "segv-no-core: the log's line is not shown"
case_server_signal kill KILL own "ended on signal KILL"
case_server_lives
# The server of a second display lane is watched as lane 0's is.
case_server_signal lane KILL own "ended" 2

[ $failures = 0 ] && echo "all cases passed"
exit $((failures > 0))
