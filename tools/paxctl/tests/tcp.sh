# paxctl commands against the virtual controller over TCP on a free local port.
source "$(dirname "$0")/common.sh" "$@"

start_sim --listen 127.0.0.1:0 --instant
PORT=$(sim_port)
[[ -n $PORT ]] || fail "no port in paxsim's first line: $(head -n 1 "$WORK/sim.out")"
C=(--connect "127.0.0.1:$PORT")

# Board start-up and the card summary of the default model.
expect_info 1542 newer "${C[@]}"
has "^Controller on TCP 127\.0\.0\.1:$PORT "

# --trace lets the library's trace lines through; without it only the tool speaks.
expect 'pax_board_init:ConnectNo:0,type:2, pconnectstring:127\.0\.0\.1:' "${C[@]}" --trace in 0
ok "${C[@]}" in 0
[[ $OUT == "in 0 = 0" ]] || fail "without --trace, in 0 printed more than its line:"$'\n'"$OUT"

# Outputs keep what was written; inputs read as levels.
expect '^out 2 = 1$' "${C[@]}" out 2 1
expect '^out 2 = 1$' "${C[@]}" out 2
expect '^out 2 = 0$' "${C[@]}" out 2 0
# The virtual controller's SIM_IN<n> variables stand for the wiring on its inputs.
ok "${C[@]}" var set SIM_IN4 1
expect '^in 4 = 1$' "${C[@]}" in 4
ok "${C[@]}" var set SIM_IN4 0
expect '^in 4 = 0$' "${C[@]}" in 4

# Variables: one value and several.
expect '^g_PaxctlTest <- 3\.25$' "${C[@]}" var set g_PaxctlTest 3.25
expect '^g_PaxctlTest = 3\.25$' "${C[@]}" var get g_PaxctlTest
expect '^g_PaxctlList <- -1 0\.5 7$' "${C[@]}" var set g_PaxctlList -1 0.5 7
expect '^g_PaxctlList = -1 0\.5 7$' "${C[@]}" var get g_PaxctlList

# Raw settings: whole, negative and float values come back with the same bytes.
expect '^setting 300\[1\] <- 12345$' "${C[@]}" setting set 300 1 12345
expect '^setting 300\[1\] = 12345 \(0x00003039\)$' "${C[@]}" setting get 300 1
ok "${C[@]}" setting set 300 2 -2
expect '^setting 300\[2\] = 4294967294 \(0xfffffffe\)$' "${C[@]}" setting get 300 2
ok "${C[@]}" setting set 300 3 2.5 --float
expect '^setting 300\[3\] = 1075838976 \(0x40200000, as float 2\.5\)$' "${C[@]}" setting get 300 3 --float

# A relative and an absolute move, waited for, then the status of that axis and of all.
expect '^ +0 +idle +25\.0000 ' "${C[@]}" move 0 25 --wait
expect '^ +0 +idle +25\.0000 ' "${C[@]}" status 0
expect '^ +1 +idle +-7\.5000 ' "${C[@]}" move 1 -7.5 --abs --wait
expect '^ +1 +idle +-7\.5000 ' "${C[@]}" status
has '^ +0 +idle +25\.0000 '
expect '^axis 0: decelerating to a stop$' "${C[@]}" stop 0
expect '^all axes: stopped at once$' "${C[@]}" stop --now

# A velocity move runs until stopped.
expect '^axis 2: jogging in direction \+' "${C[@]}" jog 2 +
expect '^ +2 +moving ' "${C[@]}" status 2
refuse 1 '^paxctl: pax_pmove_unit\(0, 2, 5, 0\) returned 4: the axis is not stopped' "${C[@]}" move 2 5
ok "${C[@]}" stop 2 --now
expect '^ +2 +idle ' "${C[@]}" status 2

# Download and upload round trip of a file that takes several packets.
head -c 7000 /dev/urandom >"$WORK/sent.bin"
expect '^downloaded .*sent\.bin \(7000 bytes\) as "paxctl_test\.bin"' "${C[@]}" download "$WORK/sent.bin" paxctl_test.bin
expect '^uploaded "paxctl_test\.bin" into .*back\.bin \(7000 bytes\)' "${C[@]}" upload paxctl_test.bin "$WORK/back.bin"
cmp -s "$WORK/sent.bin" "$WORK/back.bin" || fail "the uploaded file differs from the downloaded one"
has 'upload .*100%'

# A bounded watch: two frames with the axis table and the IO rows.
expect '^paxctl watch: .*frame 2$' "${C[@]}" watch --count 2 --interval 50
has '^inputs +0-'
has '^outputs +0-'

# Failures name the call, its code and the code's meaning, and exit 1.
refuse 1 '^paxctl: pax_write_outbit\(0, 60000, 1\) returned 2: bad argument' "${C[@]}" out 60000 1
refuse 1 '^paxctl: pax_read_var_ex\(0, "g_NeverWritten"\) returned 2: ' "${C[@]}" var get g_NeverWritten

# Failures a new user meets say what is wrong in their own terms.
refuse 1 '^paxctl: the controller has no file "no_such_file"' "${C[@]}" upload no_such_file "$WORK/none.bin"
[[ ! -e $WORK/none.bin ]] || fail "a failed upload left a host file"
refuse 1 '^paxctl: connection refused at 127\.0\.0\.1:1: ' --connect 127.0.0.1:1 info
for address in localhost:$PORT 127.0.0:$PORT 127.0.0.1:0 127.0.0.1:port; do
  refuse 2 "^paxctl: --connect must be a dotted IPv4 address, a\.b\.c\.d \(port 502\) or a\.b\.c\.d:port .*not \"$address\"" \
    --connect "$address" info
done
for command in "move 99 10" "jog 6 +" "stop 6" "status 6"; do
  # shellcheck disable=SC2086
  refuse 1 '^paxctl: axis (99|6) does not exist: the controller has 6 axes \(0 to 5\) and no extension module$' \
    "${C[@]}" $command
done

# With an extension module the numbers above the controller's axes are the module's.
kill "$SIM_PID"
wait "$SIM_PID" 2>/dev/null || true
start_sim --listen 127.0.0.1:0 --instant --ext-module
C=(--connect "127.0.0.1:$(sim_port)")
expect '^axis 7: move by 5 started$' "${C[@]}" move 7 5
refuse 1 '^paxctl: axis 106 does not exist: the controller has 6 axes \(0 to 5\), the extension module axes 6 to 105$' \
  "${C[@]}" move 106 5
