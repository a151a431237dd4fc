#!/usr/bin/env bash
# Makes the encodes of the two-encoder example: 30 frames of FFmpeg's testsrc2
# pattern in QCIF, encoded by MPEG-4 part 2 and by x264 at four settings each,
# decoded and measured by seqmeter into one report per encode, and the two
# points files that name them with their rates in kbit/s.
#   bash examples/bd/make_example.sh SEQMETER
set -euo pipefail
seqmeter=$(realpath "$1")
cd "$(dirname "$0")"
# The sequences are made here, beside the reports, so that the reports name
# them as org.y4m and NAME.y4m, relative to this folder; they are removed
# again at the end.
made=()
trap 'rm -f "${made[@]}"' EXIT
ff() { ffmpeg -v error -nostdin -y "$@"; }
made+=(org.y4m)
ff -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 30 -pix_fmt yuv420p org.y4m
seconds=1.2  # 30 frames at 25 a second

encode() {  # NAME SETTING CODEC ARGS...
    local name=$1 setting=$2
    shift 2
    made+=("$name.bit" "$name.y4m")
    ff -i org.y4m "$@" "$name.bit"
    ff -i "$name.bit" -pix_fmt yuv420p -f yuv4mpegpipe -strict -1 "$name.y4m"
    "$seqmeter" -a 0 -b 29 -s org.y4m -r "$name.y4m" -j "$name.json" >/dev/null
    awk -v bytes="$(stat -c %s "$name.bit")" -v s="$seconds" -v r="$name.json" \
        'BEGIN { printf "%.3f %s\n", bytes * 8 / s / 1000, r }' >> "$setting"
}
printf '# MPEG-4 part 2, -q:v 3 6 12 24: kbit/s and the report of each encode\n' > mpeg4.txt
for q in 3 6 12 24; do encode "mpeg4_q$q" mpeg4.txt -c:v mpeg4 -q:v "$q" -f m4v; done
printf '# x264 medium, -crf 14 20 26 32: kbit/s and the report of each encode\n' > x264.txt
for crf in 14 20 26 32; do encode "x264_crf$crf" x264.txt -c:v libx264 -preset medium -crf "$crf" -f h264; done
