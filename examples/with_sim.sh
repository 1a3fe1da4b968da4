#!/usr/bin/env bash
# Runs a program against a virtual controller on a free local port: starts paxsim, appends
# its address (127.0.0.1:PORT) to the program's arguments, and stops paxsim afterwards.
# Usage: with_sim.sh PAXSIM [PAXSIM-OPTIONS...] -- PROGRAM [ARGS...]
set -euo pipefail

PAXSIM=$1
shift
SIM_ARGS=()
while [[ $# -gt 0 && $1 != -- ]]; do
  SIM_ARGS+=("$1")
  shift
done
[[ $# -gt 1 ]] || { echo "usage: with_sim.sh PAXSIM [OPTIONS...] -- PROGRAM [ARGS...]" >&2; exit 2; }
shift

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pax-example-XXXXXX")
SIM_PID=
cleanup() {
  if [[ -n $SIM_PID ]]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

"$PAXSIM" --listen 127.0.0.1:0 "${SIM_ARGS[@]}" >"$WORK/sim.out" 2>"$WORK/sim.err" &
SIM_PID=$!
PORT=
for _ in $(seq 100); do
  PORT=$(head -n 1 "$WORK/sim.out" | sed -nE 's/^listening on .*:([0-9]+)$/\1/p')
  [[ -n $PORT ]] && break
  kill -0 "$SIM_PID" 2>/dev/null || { cat "$WORK/sim.err" >&2; echo "paxsim ended early" >&2; exit 1; }
  sleep 0.1
done
[[ -n $PORT ]] || { echo "paxsim was not ready within 10 s" >&2; exit 1; }

set +e
timeout 60 "$@" "127.0.0.1:$PORT"
status=$?
set -e
[[ $status -eq 0 ]] || tail -n 20 "$WORK/sim.err" >&2
exit $status
