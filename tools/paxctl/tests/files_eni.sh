# paxctl eni, map, para-upload and para-download against the virtual controller's bus and axes.
DATA=$3
source "$(dirname "$0")/common.sh" "$1" "$2"

# The bus: a two-axis drive, an 8-in/8-out module, an analog module and an unknown device.
start_sim --listen 127.0.0.1:0 --instant --slave 0xab01:0x20001:0x10:1 --slave 0xab01:0x1f0:0x2a:2 \
  --slave 0xabcdef01:77:0:3 --slave 5:6:1:4
PORT=$(sim_port)
[[ -n $PORT ]] || fail "no port in paxsim's first line: $(head -n 1 "$WORK/sim.out")"
C=(--connect "127.0.0.1:$PORT")

# The ENI file of the virtual bus: the golden bytes, well-formed XML.
expect "^ENI file $WORK/eni.xml written" "${C[@]}" eni "$DATA/catalogue.ini" "$WORK/eni.xml"
cmp -s "$WORK/eni.xml" "$DATA/sim_eni.xml" || fail "eni.xml differs from $DATA/sim_eni.xml"
if command -v xmllint >/dev/null; then
  xmllint --noout "$WORK/eni.xml" || fail "xmllint refused eni.xml"
fi

# The mapping file: own channels and the catalogued slaves'.
expect '^mapping file .*: 4 slaves, 8 axes, 32 inputs, 26 outputs, 6 AD, 3 DA$' "${C[@]}" map \
  "$DATA/catalogue.ini" "$WORK/map.ini"
cmp -s "$WORK/map.ini" "$DATA/sim_map.ini" || fail "map.ini differs from $DATA/sim_map.ini"

# A parameter file read out, a value changed in it, written back, read out again.
expect "^parameters of 6 axes read into $WORK/para.ini" "${C[@]}" para-upload "$WORK/para.ini"
grep -q '^FileValid = 65278$' "$WORK/para.ini" || fail "para.ini has no completion mark"
sed -i 's/^RunVel = 100\.000$/RunVel = 250.500/' "$WORK/para.ini"
sed -i 's/^HomeMode = 0$/HomeMode = 1/; s/^DstpTime = 0\.000$/DstpTime = 0.500/' "$WORK/para.ini"
expect "^parameters of $WORK/para.ini applied to 6 axes" "${C[@]}" para-download "$WORK/para.ini"
ok "${C[@]}" para-upload "$WORK/again.ini"
cmp -s "$WORK/para.ini" "$WORK/again.ini" || fail "a downloaded and uploaded again file differs:
$(diff "$WORK/para.ini" "$WORK/again.ini" | head)"

# A file without the completion mark is refused with 2104.
printf '[ParaAxis0]\nPulseUnit = 2\n' >"$WORK/nomark.ini"
refuse 1 'pax_download_parafile.*2104' "${C[@]}" para-download "$WORK/nomark.ini"
echo "paxctl files_eni: all checks passed"
