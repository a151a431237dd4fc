#!/usr/bin/env bash
# Makes the encodes of the encoded-input example in a folder of your choice:
# 30 frames of FFmpeg's testsrc2 pattern in CIF as the original, and x264 and
# x265 encodes of it at four CRFs each, in .mkv. FFmpeg is a tool of the
# example, not of seqmeter, which measures the encodes themselves.
#   bash examples/encoded/make_example.sh FOLDER
set -euo pipefail
folder=$1
mkdir -p "$folder"
cd "$folder"
ff() { ffmpeg -v error -nostdin -y "$@"; }
ff -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 30 -pix_fmt yuv420p org.y4m
for crf in 22 27 32 37; do
    ff -i org.y4m -c:v libx264 -threads 1 -crf "$crf" "x264-$crf.mkv"
    ff -i org.y4m -c:v libx265 -crf "$crf" -x265-params log-level=none:frame-threads=1:pools=none "x265-$crf.mkv"
done
