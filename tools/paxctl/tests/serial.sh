# paxctl over the serial link (the virtual controller's pseudo-terminal), against an older
# model that takes the older command forms.
source "$(dirname "$0")/common.sh" "$@"

SIM_READY='/dev/' start_sim --listen 127.0.0.1:0 --pty --instant --model 260 --levels old
PTY=$(grep -Eo '/dev/[^ ]+' "$WORK/sim.out" | head -n 1)
[[ -c $PTY ]] || fail "paxsim named no pseudo-terminal: $(cat "$WORK/sim.out")"
S=(--serial "$PTY")

expect_info 260 older "${S[@]}"
has "^Controller on serial line $PTY at 115200 baud "
has '^  axes +4 '
expect '^out 3 = 1$' "${S[@]}" out 3 1
expect '^ +0 +idle +5\.0000 ' "${S[@]}" move 0 5 --wait
expect '^ +0 +idle +2\.5000 ' "${S[@]}" move 0 2.5 --abs --wait
ok "${S[@]}" var set g_Serial 1.5
expect '^g_Serial = 1\.5$' "${S[@]}" var get g_Serial
# A transfer over the serial link goes in the smaller serial chunks.
head -c 1000 /dev/urandom >"$WORK/sent.bin"
ok "${S[@]}" download "$WORK/sent.bin" serial_test.bin
ok "${S[@]}" upload serial_test.bin "$WORK/back.bin"
cmp -s "$WORK/sent.bin" "$WORK/back.bin" || fail "the file came back different over the serial link"
