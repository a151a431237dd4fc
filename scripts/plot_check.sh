#!/usr/bin/env bash
# Checks seqmeter-plot on small result files, reading its SVG drawings back:
# labels, files of different lengths, identical frames and the y range,
# numbers in other forms, and the refusals.
#   bash scripts/plot_check.sh PLOT
set -euo pipefail
plot=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "plot check: $*" >&2; exit 1; }
# The y axis's tick labels of an SVG drawing, one a line.
ticks() { grep -o '<text> *-\?[0-9.]*</text>' "$1" | sed -E 's/<text> *//; s/<\/text>//'; }

printf '49.899177\n45.128994\n98.130804\n39.900284\n38.121646\n' >"$work/crf23.txt"
printf '41\n41.1\n4.11e1\n' >"$work/crf28.txt"
message=$("$plot" -o "$work/two.svg" "$work/crf23.txt=crf 23" "$work/crf28.txt=crf 28" 2>&1) || fail "two files: $message"
grep -q "crf 23 (mean 54.24 dB)" "$work/two.svg" || fail "the first label is missing"
grep -q "crf 28 (mean 41.07 dB)" "$work/two.svg" || fail "41, 41.1 and 4.11e1 were not read as numbers"
[ "$message" = "seqmeter-plot: the files are not of one length: $work/crf23.txt has 5 lines, $work/crf28.txt has 3 lines" ] ||
    fail "uneven files message: $message"

# 98.130804 is a mark at the top edge, not the top of the scale.
grep -q "identical frames (MSE 0), at the top edge" "$work/two.svg" || fail "no key entry for identical frames"
top=$(ticks "$work/two.svg" | sort -n | tail -n 1)
[ "${top%.*}" -le 52 ] || fail "an identical frame set the scale: top tick $top"
"$plot" -y 30:100 -o "$work/range.svg" "$work/crf23.txt" 2>/dev/null
[ "$(ticks "$work/range.svg" | sort -n | tail -n 1)" = 100 ] || fail "-y did not set the range"

# A name with "=" in it is a file, not a label.
cp "$work/crf28.txt" "$work/q=28.txt"
"$plot" -o "$work/named.svg" "$work/q=28.txt" || fail "a name with = was not drawn"
grep -q "q=28.txt (mean 41.07 dB)" "$work/named.svg" || fail "a name with = lost its label"

printf '40.1\n41 x\n' >"$work/bad.txt"
if message=$("$plot" -o "$work/bad.svg" "$work/bad.txt" 2>&1); then fail "a bad line was drawn"; fi
[ "$message" = "seqmeter-plot: $work/bad.txt:2 is not a value line: 41 x" ] || fail "bad line message: $message"
: >"$work/empty.txt"
if message=$("$plot" -o "$work/bad.svg" "$work/empty.txt" 2>&1); then fail "an empty file was drawn"; fi
[ "$message" = "seqmeter-plot: $work/empty.txt holds no value lines" ] || fail "empty file message: $message"
if message=$("$plot" -y 5:3 "$work/crf23.txt" 2>&1); then fail "a backwards range was taken"; fi
[ "$message" = "seqmeter-plot: -y needs MIN below MAX, not 5:3" ] || fail "range message: $message"
echo "plot check: passed"
