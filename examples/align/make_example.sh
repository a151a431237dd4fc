#!/usr/bin/env bash
# Makes the material of the alignment example in a folder of your choice:
# 60 frames of FFmpeg's testsrc2 pattern at 320x240 as the original, encoded
# by x264 and decoded, and the decoded sequence as a faulty pipeline would
# deliver it: starting at original 2, original 20 dropped, original 40 shown
# twice. The decoded sequence itself stays, as decoded.yuv. FFmpeg is a tool
# of the example, not of seqmeter.
#   bash examples/align/make_example.sh FOLDER
set -euo pipefail
folder=$1
mkdir -p "$folder"
cd "$folder"
ff() { ffmpeg -v error -nostdin -y "$@"; }
ff -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 60 -pix_fmt yuv420p -f rawvideo org.yuv
ff -f rawvideo -s 320x240 -pix_fmt yuv420p -i org.yuv -c:v libx264 -threads 1 -preset veryfast -crf 30 enc.mkv
ff -i enc.mkv -f rawvideo -pix_fmt yuv420p decoded.yuv
frame=$((320 * 240 * 3 / 2))
: > dec.yuv
for k in $(seq 2 59); do
    [ "$k" -eq 20 ] && continue
    copies=1
    [ "$k" -eq 40 ] && copies=2
    for _ in $(seq "$copies"); do
        dd if=decoded.yuv bs="$frame" skip="$k" count=1 status=none >> dec.yuv
    done
done
rm enc.mkv
