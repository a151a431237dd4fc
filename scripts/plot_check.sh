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
# A result file of two metrics: -m tells them, -c picks one's column, and
# the axis and label follow the metric drawn.
printf '40.0 41.0 42.0 40.5 0.950000 0.960000 0.970000 0.955000\n41.0 42.0 43.0 41.5 0.940000 0.950000 0.960000 0.945000\n' >"$work/both.txt"
"$plot" -m psnr,ssim -c ssim:y -o "$work/ssim.svg" "$work/both.txt" || fail "ssim:y was not drawn"
grep -q "both.txt (Y, mean 0.945000)" "$work/ssim.svg" || fail "ssim:y did not draw SSIM's Y column"
grep -q "<text>SSIM</text>" "$work/ssim.svg" || fail "the SSIM axis is not labelled SSIM"
# Only the drawing's own words: the temporary folder's random name may hold "dB".
if grep -Eq ' dB\)|\(dB\)' "$work/ssim.svg"; then fail "an SSIM drawing speaks of dB"; fi
"$plot" -m psnr,ssim -c all -o "$work/psnr.svg" "$work/both.txt" || fail "psnr's all was not drawn"
grep -q "both.txt (all, mean 41.00 dB)" "$work/psnr.svg" || fail "-c all did not draw PSNR's all column"
"$plot" -m ssim,psnr -c psnr:2 -o "$work/second.svg" "$work/both.txt" || fail "psnr:2 was not drawn"
# Read as ssim,psnr, the second metric's U column holds 0.96 and 0.95.
grep -Eq "both.txt \(U, mean 0.9[56] dB\)" "$work/second.svg" || fail "psnr:2 of ssim,psnr is not the second PSNR column"
for refused in "-m psnr -c ssim:y|-c names metric ssim, which -m psnr does not hold" \
               "-m psnr,psnr|-m names psnr twice" \
               "-m psnr,vmaf2|-m takes psnr, ssim, msssim, vmaf, vmaf_neg, psnr_hvs, ciede2000, cambi, ctc or several as a comma list, not psnr,vmaf2"; do
    words=${refused%%|*}
    expected=${refused#*|}
    # shellcheck disable=SC2086
    if message=$("$plot" $words -o "$work/bad.svg" "$work/both.txt" 2>&1); then fail "$words was taken"; fi
    [ "$message" = "seqmeter-plot: $expected" ] || fail "$words message: $message"
done
if message=$("$plot" -c ssim:y -o "$work/bad.svg" "$work/both.txt" 2>&1); then fail "ssim:y taken from a PSNR file"; fi
[ "$message" = "seqmeter-plot: -c names metric ssim, which -m psnr does not hold" ] || fail "no -m message: $message"
if message=$("$plot" -m psnr,ssim -o "$work/bad.svg" "$work/crf23.txt" 2>&1); then fail "one column taken for two metrics"; fi
[ "$message" = "seqmeter-plot: $work/crf23.txt has 1 columns, which the 2 metrics of -m psnr,ssim cannot share" ] ||
    fail "columns message: $message"
# MS-SSIM of CIF is the luma alone: psnr,msssim lines have 4 + 1 columns.
printf '40.0 41.0 42.0 40.5 0.991000\n41.0 42.0 43.0 41.5 0.993000\n' >"$work/cif.txt"
"$plot" -m psnr,msssim -c msssim:y -o "$work/msssim.svg" "$work/cif.txt" || fail "msssim:y was not drawn"
grep -q "cif.txt (Y, mean 0.992000)" "$work/msssim.svg" || fail "msssim:y did not draw the fifth column"
grep -q "<text>MS-SSIM</text>" "$work/msssim.svg" || fail "the MS-SSIM axis is not labelled MS-SSIM"
"$plot" -m msssim,psnr -c psnr:v -o "$work/after.svg" "$work/both.txt" || fail "psnr:v after msssim was not drawn"
grep -Eq "both.txt \(V, mean 0.9[56] dB\)" "$work/after.svg" || fail "psnr:v after four msssim columns is not column 7"
# A report holds its own metrics, MS-SSIM among them.
printf '%s\n' '{"version":"1.0.0","columns":["y"],"metrics":["msssim"],"format":null,"frames":[' \
    '{"position":0,"psnr":{"y":40.0},"msssim":{"y":0.98}},' '{"position":1,"psnr":{"y":41.0},"msssim":{"y":0.99}}' \
    '],"summary":{"frames":2,"psnr":{"mean":{"y":40.5},"global":{"y":40.4}},"msssim":{"mean":{"y":0.985}}}}' >"$work/r.json"
"$plot" -c msssim:y -o "$work/report.svg" "$work/r.json" || fail "a report's MS-SSIM was not drawn"
grep -q "r.json (Y, mean 0.985000)" "$work/report.svg" || fail "a report's MS-SSIM mean is missing"
# libvmaf's columns follow seqmeter's own, in -m's order: these lines are
# seqmeter -m vmaf,psnr_hvs,ssim,cambi's (SSIM's four, VMAF, PSNR-HVS's
# four, CAMBI).
printf '%s\n' '0.938889 0.961551 0.981828 0.949823 73.744204 31.783366 37.178692 38.175788 32.479887 0.753105' \
    '0.933718 0.955009 0.967346 0.942872 72.625185 30.556635 35.038264 33.837000 31.098911 1.000558' >"$work/vmaf.txt"
for drawn in "vmaf|vmaf.txt (mean 73.184695)|VMAF" "psnr_hvs:all|vmaf.txt (all, mean 31.79 dB)|PSNR-HVS (dB)" \
             "cambi|vmaf.txt (mean 0.876831)|CAMBI" "ssim:v|vmaf.txt (V, mean 0.974587)|SSIM"; do
    IFS='|' read -r c label axis <<<"$drawn"
    "$plot" -m vmaf,psnr_hvs,ssim,cambi -c "$c" -o "$work/vmaf.svg" "$work/vmaf.txt" || fail "-c $c was not drawn"
    grep -qF "$label" "$work/vmaf.svg" || fail "-c $c did not draw its column: no $label"
    grep -qF "<text>$axis</text>" "$work/vmaf.svg" || fail "-c $c: the axis is not $axis"
done
if message=$("$plot" -m vmaf,psnr_hvs,ssim,cambi -c vmaf:u -o "$work/bad.svg" "$work/vmaf.txt" 2>&1); then fail "vmaf:u was drawn"; fi
[ "$message" = "seqmeter-plot: $work/vmaf.txt has no column u" ] || fail "vmaf:u message: $message"
# -m ctc puts PSNR's columns in the lines.
cut -d' ' -f1-4 "$work/both.txt" >"$work/ctc.txt"
"$plot" -m ctc -c all -o "$work/ctc.svg" "$work/ctc.txt" || fail "-m ctc's PSNR was not drawn"
grep -q "ctc.txt (all, mean 41.00 dB)" "$work/ctc.svg" || fail "-m ctc did not draw PSNR's columns"
# In a report, the test conditions' set names vmaf too, inside its own
# object: the frame's own vmaf is drawn.
printf '%s\n' '{"version":"1.0.0","columns":["y"],"metrics":["psnr","ctc","vmaf"],"format":null,"frames":[' \
    '{"position":0,"psnr":{"y":40.0},"ctc":{"psnr_y":40.0,"vmaf":10.0},"vmaf":80.0},' \
    '{"position":1,"psnr":{"y":41.0},"ctc":{"psnr_y":41.0,"vmaf":11.0},"vmaf":82.0}' \
    '],"summary":{"frames":2,"psnr":{"mean":{"y":40.5},"global":{"y":40.4}},"ctc":{"mean":{"vmaf":10.5}},"vmaf":{"mean":81.0,"harmonic_mean":80.9,"min":80.0,"max":82.0}}}' >"$work/v.json"
"$plot" -c vmaf -o "$work/v.svg" "$work/v.json" || fail "a report's VMAF was not drawn"
grep -q "v.json (mean 81.000000)" "$work/v.svg" || fail "a report's VMAF mean is not the summary's"
ticks "$work/v.svg" | sort -n | tail -n 1 | awk '{ exit !($1 >= 80) }' || fail "a report's VMAF drew the set's vmaf"
# Without -m, a column number or all of a file wider than one metric's
# columns is refused rather than drawn under the wrong axis.
printf '40.0 41.0 42.0 40.5 0.950000 0.960000 0.970000 0.955000 0.990000 0.991000 0.992000 0.991500\n' >"$work/three.txt"
for c in 5 all; do
    if message=$("$plot" -c "$c" -o "$work/bad.svg" "$work/three.txt" 2>&1); then fail "-c $c without -m was drawn"; fi
    [ "$message" = "seqmeter-plot: $work/three.txt has 12 columns, more than one metric has: name the metrics of the run that wrote it with -m, such as -m psnr,ssim" ] ||
        fail "-c $c without -m message: $message"
done
# An output that cannot be written says so in one line.
if message=$("$plot" -o "$work/missing/out.png" "$work/crf28.txt" 2>&1); then fail "an unwritable output passed"; fi
[ "$message" = "seqmeter-plot: cannot write $work/missing/out.png" ] || fail "unwritable output message: $message"
# Help and version on standard output, status 0.
for word in -h --help; do
    "$plot" "$word" | grep -q "^seqmeter-plot: draws" || fail "$word printed no help"
done
[ "$("$plot" --version)" = "seqmeter-plot 1.0.0" ] || fail "--version"
# The key stays clear of the data and the axes: under the frame axis's
# label for up to three series, right of the plot from four on.
at() { grep -B1 "$2" "$1" | grep -o 'translate([0-9.]*,[0-9.]*)' | head -n 1 | tr -d 'translate()'; }
for n in 1 2 3 4 5; do cp "$work/crf28.txt" "$work/s$n.txt"; done
"$plot" -o "$work/three.svg" "$work/s1.txt" "$work/s2.txt" "$work/s3.txt" 2>/dev/null
"$plot" -o "$work/five.svg" "$work/s1.txt" "$work/s2.txt" "$work/s3.txt" "$work/s4.txt" "$work/s5.txt" 2>/dev/null
IFS=, read -r _ label_y < <(at "$work/three.svg" "frame position")
IFS=, read -r _ key_y < <(at "$work/three.svg" "s1.txt (mean")
awk -v k="$key_y" -v l="$label_y" 'BEGIN { exit !(k > l + 5) }' || fail "three series: the key ($key_y) is not under the axis label ($label_y)"
IFS=, read -r label_x _ < <(at "$work/five.svg" "frame position")
IFS=, read -r key_x _ < <(at "$work/five.svg" "s1.txt (mean")
tick_x=$(grep -B1 '<text> 2</text>' "$work/five.svg" | grep -o 'translate([0-9.]*' | tr -d 'translate(' | sort -n | tail -n 1)
awk -v k="$key_x" -v t="${tick_x:-0}" 'BEGIN { exit !(k > t + 100) }' || fail "five series: the key ($key_x) is not right of the plot ($tick_x)"
# Identical 10-bit frames under the scaled peak print 110.172003: a mark
# with -p scaled, or where a report's settings name that peak, and an
# ordinary value otherwise.
printf '60.172003\n110.172003\n61.000000\n' >"$work/scaled.txt"
"$plot" -p scaled -o "$work/scaled.svg" "$work/scaled.txt" || fail "-p scaled was not drawn"
grep -q "identical frames (MSE 0), at the top edge" "$work/scaled.svg" || fail "-p scaled: no mark for 110.172003"
"$plot" -o "$work/unscaled.svg" "$work/scaled.txt" || fail "a result file without -p was not drawn"
if grep -q "identical frames" "$work/unscaled.svg"; then fail "without -p, 110.172003 was taken for an identical frame"; fi
printf '%s\n' '{"version":"1.0.0","columns":["y"],"metrics":["psnr"],"format":{"bit_depth":10},"settings":{"peak":"scaled"},"frames":[' \
    '{"position":0,"psnr":{"y":60.0}},' '{"position":1,"psnr":{"y":110.172003}}' \
    '],"summary":{"frames":2,"psnr":{"mean":{"y":85.0},"global":{"y":63.0}}}}' >"$work/scaled.json"
"$plot" -o "$work/scaled-report.svg" "$work/scaled.json" || fail "a scaled report was not drawn"
grep -q "identical frames (MSE 0), at the top edge" "$work/scaled-report.svg" || fail "a scaled report: no mark"
if message=$("$plot" -p 1020 -o "$work/bad.svg" "$work/scaled.txt" 2>&1); then fail "-p 1020 was taken"; fi
[ "$message" = "seqmeter-plot: -p takes max or scaled, not 1020" ] || fail "-p message: $message"
echo "plot check: passed"
