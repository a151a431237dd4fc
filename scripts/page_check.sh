#!/usr/bin/env bash
# Checks seqmeter-campaign page in Debian's chromium, headless, through the
# DevTools protocol (scripts/page_driver.py): a small campaign encoded with
# FFmpeg's libx264, one of whose sequences has no overlap, measured again
# with a broken encode among them; every cell, curve, point and frame of
# its page against table.json and the reports, no console error and no
# network request. Installs chromium and python3-websocket where missing.
#   bash scripts/page_check.sh BUILD [SCREENSHOT_PREFIX]
set -euo pipefail
build=$(realpath "$1")
shots=${2:+$(realpath -m "$2")}
fail() { echo "page check: $*" >&2; exit 1; }
missing=()
command -v chromium >/dev/null || missing+=(chromium)
/usr/bin/python3 -c 'import websocket' 2>/dev/null || missing+=(python3-websocket)
[ ${#missing[@]} -eq 0 ] || { apt-get update -q && apt-get install -y -q "${missing[@]}"; } >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
campaign="$build/seqmeter-campaign"
cd "$work"
mkdir orig
for sequence in bars:testsrc2 mandel:mandelbrot far:testsrc; do
    ffmpeg -nostdin -v error -y -f lavfi -i "${sequence#*:}=size=320x180:rate=30" -frames:v 20 -pix_fmt yuv420p \
        "orig/${sequence%%:*}.y4m"
done
# A category whose name would end or blind the page's script were it
# pasted in raw: a comment's and a script's openings, an ampersand and
# U+2028.
category=$'natural <!--<script>&\u2028'
printf 'sequence,original,category\nbars,orig/bars.y4m,synthetic\nmandel,orig/mandel.y4m,synthetic\nfar,orig/far.y4m,%s\n' "$category" >seqs.csv
# The tested config encodes far 12 CRF steps coarser: no overlap.
cat >x264.sh <<'X264'
#!/bin/sh
crf=$2
[ "$1" = far ] && [ "$5" = medium ] && crf=$(($2 + 12))
exec ffmpeg -nostdin -v error -i "$3" -c:v libx264 -preset "$5" -crf "$crf" -threads 1 -y "$4"
X264
encoder="sh $work/x264.sh {sequence} {point} {original} {output}"
# A third config whose encoder fails: its cells n/a, its failures shown
# with the encoder's own last words.
printf 'config,encoder,points\nfast,%s ultrafast,20 24 28 32\nslow,%s medium,20 24 28 32\nbroken,%s\n' \
    "$encoder" "$encoder" "sh -c 'echo no such preset >&2; exit 3',20 24" >configs.csv
"$campaign" encode -m psnr,ssim -J 8 seqs.csv configs.csv out >/dev/null 2>&1 && fail "the broken config's encodes were made"
[ -s out/table.csv ] || fail "the campaign's encode made no table"
"$campaign" page out || fail "page failed"
[ -s out/index.html ] || fail "no index.html"
/usr/bin/python3 "$here/page_driver.py" out ${shots:+"$shots"} || fail "the page of the campaign is not its table and reports"
# The same encodes and a broken one: its failure and its cells' reasons shown.
head -c 5000 /dev/urandom >broken.mkv
{ cat out/manifest.csv; echo "bars,slow,../orig/bars.y4m,../broken.mkv,,,synthetic,,99"; } >out/with-broken.csv
"$campaign" run -m psnr,ssim out/with-broken.csv broken >/dev/null 2>&1 && fail "a broken encode was measured"
"$campaign" table broken >/dev/null 2>&1 || fail "the table of a campaign with a failure failed"
"$campaign" page broken || fail "page of a campaign with a failure failed"
/usr/bin/python3 "$here/page_driver.py" broken || fail "the page of a campaign with a failure is not its table and reports"
grep -q 'failed: ../broken.mkv' broken/table.json || fail "the broken encode is not a failed cell of the table"
# A ladder: each configuration's hull bold, its rungs thin, its hull points
# naming their rung, and the table at the hulls.
head -n 3 configs.csv >ladder.csv
"$campaign" encode -L 1,2 -J 8 seqs.csv ladder.csv ladder >/dev/null 2>&1 || fail "the ladder campaign failed"
"$campaign" page ladder || fail "page of a ladder failed"
/usr/bin/python3 "$here/page_driver.py" ladder || fail "the page of a ladder is not its table and reports"
echo "page check: passed"
