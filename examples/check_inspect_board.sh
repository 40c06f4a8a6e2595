#!/bin/sh
# Runs the example host on the board it draws itself: every drawn flaw must get
# a report of a fitting kind (missing copper for an open, a nick or a pin-hole,
# extra copper for a short or a protrusion) near where it was drawn, no report
# may lie away from the drawn flaws, and both pictures must be written. Files
# it cannot read, or of different sizes, must give a one-line message naming
# the file and exit status 1.
# Usage: check_inspect_board.sh path/to/inspect_board
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

"$program" >"$work/out" || fail "the run on its own board exited with status $?"
cat "$work/out"

awk '
BEGIN {
    split("1 3 4 9 15 17 18 24 26 180 200 201 221", m, " ")
    for (i in m) family[m[i]] = "missing"
    split("2 8 14 16 19 23 25 190 210 211 220", e, " ")
    for (i in e) family[e[i]] = "extra"
    wanted["open"] = wanted["nick"] = wanted["pin-hole"] = "missing"
    wanted["short"] = wanted["protrusion"] = "extra"
    near = 10  # pixels in x and in y
}
# The first point "(x, y)" of a line into px, py.
function point(line) {
    match(line, /\(-?[0-9]+, -?[0-9]+\)/)
    split(substr(line, RSTART + 1, RLENGTH - 2), xy, ", ")
    px = xy[1] + 0
    py = xy[2] + 0
}
function nearby(i, j) {
    return fx[i] - rx[j] <= near && rx[j] - fx[i] <= near &&
           fy[i] - ry[j] <= near && ry[j] - fy[i] <= near
}
$1 == "drawn" { point($0); kind[++flaws] = $2; fx[flaws] = px; fy[flaws] = py; next }
/^Flaw reports:/ { listing = 1; next }
listing && /^[0-9]+ flaw reports?$/ { total = $1; listing = 0; next }
listing && $1 ~ /^[0-9]+$/ {
    point($0); code[++reports] = $1; rx[reports] = px; ry[reports] = py; next
}
END {
    bad = 0
    for (k in wanted) {
        seen = 0
        for (i = 1; i <= flaws; i++) seen += kind[i] == k
        if (!seen) { print "no " k " drawn"; bad = 1 }
    }
    if (total != reports) { print "total " total " for " reports " report lines"; bad = 1 }
    for (i = 1; i <= flaws; i++) {
        found = 0
        for (j = 1; j <= reports; j++)
            found += nearby(i, j) && family[code[j]] == wanted[kind[i]]
        if (!found) {
            print "no report of " wanted[kind[i]] " copper near the " kind[i] \
                  " at (" fx[i] ", " fy[i] ")"
            bad = 1
        }
    }
    for (j = 1; j <= reports; j++) {
        found = 0
        for (i = 1; i <= flaws; i++) found += nearby(i, j)
        if (!found) {
            print "code " code[j] " at (" rx[j] ", " ry[j] ") lies near no drawn flaw"
            bad = 1
        }
    }
    exit bad
}' "$work/out" >"$work/verdict" || fail "$(cat "$work/verdict")"

# The pictures, where the program says it wrote them.
test_png=$(sed -n 's/^Wrote the test image to //p' "$work/out")
overlay_png=$(sed -n 's/^and the reports marked on it to //p' "$work/out")
for picture in "$test_png" "$overlay_png"; do
    [ -n "$picture" ] && [ -f "$picture" ] || fail "picture '$picture' not written"
    [ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$picture is no PNG file"
done

# Files: it reads its own test image, as CAD and as test image.
"$program" "$test_png" "$test_png" >"$work/files" ||
    fail "reading two PNG files exited with status $?"
tail -n 1 "$work/files" | grep -Eq '^[0-9]+ flaw reports?$' || fail "no total for two PNG files"

# Files it must refuse: one line on stderr naming the file, status 1, nothing on stdout.
printf 'not an image\n' >"$work/garbage.png"
printf 'P5\n2 2\n255\n\001\002\003\004' >"$work/small.pgm"
refuse() {
    expected=$1
    shift
    status=0
    "$program" "$@" >"$work/refused.out" 2>"$work/refused.err" || status=$?
    [ "$status" -eq 1 ] || fail "$* exited with status $status, not 1"
    [ ! -s "$work/refused.out" ] || fail "$* printed: $(cat "$work/refused.out")"
    [ "$(wc -l <"$work/refused.err")" -eq 1 ] || fail "$* said: $(cat "$work/refused.err")"
    grep -qF "$expected" "$work/refused.err" ||
        fail "$* did not name $expected: $(cat "$work/refused.err")"
    cat "$work/refused.err"
}
refuse "$work/absent.png" "$work/absent.png" "$test_png"
refuse "$work/garbage.png" "$test_png" "$work/garbage.png"
refuse "$work/small.pgm" "$work/small.pgm" "$test_png"
echo "passed"
