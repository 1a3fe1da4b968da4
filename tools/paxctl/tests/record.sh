# paxctl record: samples of a moving axis land in CSV with one column pair per chosen axis,
# the positions climb to the target, and wrong axis lists are refused before recording.
source "$(dirname "$0")/common.sh" "$@"

start_sim --listen 127.0.0.1:0
C=(--connect "127.0.0.1:$(sim_port)")

# The recording runs first; the move starts while it samples.
timeout 30 "$PAXCTL" "${C[@]}" record 0,1 --ms 20 --for 2.5 -o "$WORK/rec.csv" 2>"$WORK/rec.err" &
REC=$!
for _ in $(seq 100); do [[ -s $WORK/rec.csv ]] && break; sleep 0.05; done
ok "${C[@]}" move 1 20
wait $REC || fail "record failed: $(cat "$WORK/rec.err")"
head -n 1 "$WORK/rec.csv" | grep -qx 'time_s,command0,speed0,command1,speed1' ||
  fail "header: $(head -n 1 "$WORK/rec.csv")"
rows=$(($(wc -l <"$WORK/rec.csv") - 1))
((rows >= 50 && rows <= 130)) || fail "$rows samples in 2.5 s at 20 ms (125 due)"
# Axis 1's position never goes back and ends at the target; some sample saw it moving.
awk -F, 'NR > 1 { if ($4 < last - 1e-9) bad = 1; last = $4; if ($5 != 0) moved = 1 }
         END { exit !(bad == 0 && moved == 1 && last > 19.999 && last < 20.001) }' "$WORK/rec.csv" ||
  fail "axis 1 not recorded moving to 20:"$'\n'"$(cat "$WORK/rec.csv")"

ok "${C[@]}" record all --ms 50 --for 0.2 -o -
has '^time_s,command0,speed0,command1,speed1,command2,'
refuse 1 'axis 9 does not exist' "${C[@]}" record 0,9 --for 1 -o "$WORK/x.csv"
refuse 2 'AXES names axis 0 twice' "${C[@]}" record 0,0 --for 1 -o "$WORK/x.csv"
refuse 2 'usage: paxctl record' "${C[@]}" record 0 --for 1
refuse 2 -- '--ms must be' "${C[@]}" record 0 --ms 1 -o "$WORK/x.csv"
echo "record: all checks passed"
