# paxctl path: the drawings are well-formed XML (xmllint, when installed), the drawn path of a
# known rectangle is exactly the generator's lines, CSV and SVG show the same segments, and
# wrong shapes are refused. No controller is involved.
source "$(dirname "$0")/common.sh" "$@"

if command -v xmllint >/dev/null; then
  well_formed() { xmllint --noout "$1" || fail "$1 is not well-formed XML"; }
  # The d attribute of the drawn path.
  drawn() { xmllint --xpath 'string(//*[local-name()="path"][@id="path"]/@d)' "$1"; }
else
  echo "xmllint not found (Debian: libxml2-utils): well-formedness is not checked" >&2
  well_formed() { :; }
  drawn() { sed -nE 's/.*<path id="path"[^>]* d="([^"]*)".*/\1/p' "$1"; }
fi

# The path of a CSV listing of lines as SVG path data: the start as M, each line as L.
csv_as_path() {
  awk -F, '$1 == "start" { printf "M %s %s", $2, $3 } $1 == "line" { printf " L %s %s", $2, $3 }' "$1"
}

# The worked raster: rows along the base line to (10, 0), across by 2, back, across, out to T.
ok path rect --mark 10,0 --target 10,4 --count 3 --mode 0 -o "$WORK/rect.svg"
well_formed "$WORK/rect.svg"
[[ $(drawn "$WORK/rect.svg") == "M 0 0 L 10 0 L 10 2 L 0 2 L 0 4 L 10 4" ]] ||
  fail "rectangle drawn as '$(drawn "$WORK/rect.svg")'"
grep -q '<circle id="start" cx="0" cy="0"' "$WORK/rect.svg" || fail "the start is not marked at 0,0"
grep -q '<rect id="end" x="9\.9' "$WORK/rect.svg" || fail "the end is not marked at 10,4"

# The same rectangle from another start, absolute, as a spiral: SVG and CSV agree point by point.
ok path rect --start 1,1 --mark 11,1 --target 11,5 --abs --count 3 --mode 1 --csv -o "$WORK/spiral.csv"
[[ $(grep -c '^line,' "$WORK/spiral.csv") -eq 12 ]] || fail "a 3-turn spiral must have 12 lines"
ok path rect --start 1,1 --mark 11,1 --target 11,5 --abs --count 3 --mode 1 -o "$WORK/spiral.svg"
well_formed "$WORK/spiral.svg"
[[ $(drawn "$WORK/spiral.svg") == "$(csv_as_path "$WORK/spiral.csv")" ]] ||
  fail "spiral drawn as '$(drawn "$WORK/spiral.svg")', listed as '$(csv_as_path "$WORK/spiral.csv")'"
grep -q '^line,11,1,,$' "$WORK/spiral.csv" || fail "the spiral does not start along the base line"

# The half-circle spiral draws arcs and ends at its target.
ok path spiral --target 10,0 --circle 2 -o "$WORK/helix.svg"
well_formed "$WORK/helix.svg"
[[ $(drawn "$WORK/helix.svg") == "M 0 0 A 2.5 2.5 0 0 0 5 0 A 5 5 0 0 0 -5 0 A 7.5 7.5 0 0 0 10 0" ]] ||
  fail "spiral drawn as '$(drawn "$WORK/helix.svg")'"
ok path spiral --target 10,0 --circle 2 --csv
has '^arc,-5,0,0,0$'

# A B-spline from a CSV of control points, with a header line and a comment.
printf 'x,y\n# four points\n0,0\n10,10\n20,0\n30,10\n' >"$WORK/points.csv"
ok path bspline "$WORK/points.csv" --steps 4 -o "$WORK/spline.svg"
well_formed "$WORK/spline.svg"
grep -q '<polyline id="control"[^>]* points="0,0 10,10 20,0 30,10"' "$WORK/spline.svg" ||
  fail "the control polygon is not drawn"
ok path bspline "$WORK/points.csv" --steps 4 --csv
[[ $(grep -c '^line,' <<<"$OUT") -eq 21 ]] || fail "4 points and 4 steps must give 21 lines"
has '^line,30,10,,$'

# Shapes that cannot be drawn.
refuse 2 'path takes rect, spiral or bspline' path circle
refuse 2 'the rectangle has no extent' path rect --mark 10,0 --target 20,0 --count 3
refuse 2 'path rect needs --target' path rect --mark 10,0
refuse 2 '--circle has no meaning for path rect' path rect --mark 10,0 --target 10,4 --circle 2
refuse 2 '--start and --target must differ' path spiral --target 0,0
refuse 2 'needs at least 3 control points' path bspline <(printf '0,0\n1,1\n')
printf '0,0\n1,1\nthree,3\n' >"$WORK/bad.csv"
refuse 2 'bad.csv line 3 must be' path bspline "$WORK/bad.csv"
refuse 2 'cannot read' path bspline "$WORK/missing.csv"
echo "paxctl path: ok"
