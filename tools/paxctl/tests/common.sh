# Helpers of the paxctl end-to-end tests: run the virtual controller on a free local port,
# run paxctl against it with a time limit, and compare what it prints.
# Usage from a test: source common.sh PAXSIM PAXCTL
set -euo pipefail

PAXSIM=$1
PAXCTL=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/paxctl-test-XXXXXX")
SIM_PID=

cleanup() {
  if [[ -n $SIM_PID ]]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -s $WORK/sim.err ]]; then
    echo "--- paxsim stderr:" >&2
    tail -n 20 "$WORK/sim.err" >&2
  fi
  exit 1
}

# start_sim ARGS...: paxsim with ARGS in the background, its output in $WORK/sim.out; waits
# (at most 10 s) until a line matches $SIM_READY (default: a port after a colon).
start_sim() {
  local ready=${SIM_READY:-:[0-9]+}
  "$PAXSIM" "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  for _ in $(seq 100); do
    grep -Eq -- "$ready" "$WORK/sim.out" && return 0
    kill -0 "$SIM_PID" 2>/dev/null || fail "paxsim $* ended before it was ready"
    sleep 0.1
  done
  fail "paxsim $* was not ready within 10 s"
}

# The port of the address in paxsim's first line (the digits after its last colon).
sim_port() {
  head -n 1 "$WORK/sim.out" | sed -nE 's/.*:([0-9]+).*/\1/p'
}

# ctl ARGS...: paxctl ARGS with a 30 s limit; output (stdout and stderr) in $OUT, status in $STATUS.
ctl() {
  set +e
  OUT=$(timeout 30 "$PAXCTL" "$@" 2>&1)
  STATUS=$?
  set -e
}

# ok ARGS...: paxctl must succeed.
ok() {
  ctl "$@"
  [[ $STATUS -eq 0 ]] || fail "paxctl $* exited $STATUS:"$'\n'"$OUT"
}

# has PATTERN: a line of the last paxctl output matches the extended regex.
has() {
  grep -Eq -- "$1" <<<"$OUT" || fail "nothing matches /$1/ in the output of paxctl:"$'\n'"$OUT"
}

# expect PATTERN ARGS...: paxctl must succeed and print a line matching PATTERN.
expect() {
  local pattern=$1
  shift
  ok "$@"
  has "$pattern"
}

# refuse STATUS PATTERN ARGS...: paxctl must exit with STATUS and print a line matching PATTERN.
refuse() {
  local want=$1 pattern=$2
  shift 2
  ctl "$@"
  [[ $STATUS -eq $want ]] || fail "paxctl $* exited $STATUS, not $want:"$'\n'"$OUT"
  has "$pattern"
}

# expect_info MODEL FORMS ARGS...: info over the link ARGS shows firmware id MODEL and the
# extension-card level of the FORMS (newer or older) command forms.
expect_info() {
  local model=$1 forms=$2
  shift 2
  expect '^Controller on ' "$@" info
  has "^  model +firmware id $model "
  has '^  axes +[1-9][0-9]* '
  has "^    ext card +[0-9]+  $forms\$"
}
