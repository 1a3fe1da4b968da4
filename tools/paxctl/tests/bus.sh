# paxctl bus against a virtual controller with two slaves on its fieldbus, and with none.
source "$(dirname "$0")/common.sh" "$@"

start_sim --listen 127.0.0.1:0 --slave 0x1A2B:0x3C4D:7:1001 --slave 153:5:0x10000:1002
C=(--connect "127.0.0.1:$(sim_port)")

expect '^bus: 2 slaves$' "${C[@]}" bus
has '^ +0  0x00001a2b  0x00003c4d  0x00000007     1001  INIT$'
has '^ +1  0x00000099  0x00000005  0x00010000     1002  INIT$'

kill "$SIM_PID"
wait "$SIM_PID" 2>/dev/null || true
SIM_PID=
start_sim --listen 127.0.0.1:0
expect '^bus: 0 slaves$' --connect "127.0.0.1:$(sim_port)" bus

# A malformed slave is refused by the virtual controller itself.
set +e
"$PAXSIM" --listen 127.0.0.1:0 --slave 1:2:3 >"$WORK/bad.out" 2>&1
status=$?
set -e
[[ $status -eq 2 ]] || fail "paxsim took --slave 1:2:3 (exit $status)"
grep -q -- '--slave wants VENDOR:PRODUCT:REVISION:STATION' "$WORK/bad.out" || fail "no message for --slave 1:2:3"
