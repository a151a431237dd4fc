#!/usr/bin/env python3
"""Writes fuzz_bitstream's seeds from real encodes made by FFmpeg: a codec
byte (0 H.264, 1 HEVC, 2 AV1, 3 VP9), the container's configuration with a
two-byte length, then each packet with a two-byte length, as ffprobe gives
them.
    python3 fuzz/make_bitstream_seeds.py OUT_FOLDER
"""
import os
import re
import subprocess
import sys
import tempfile

ENCODES = [
    ("h264", 0, "mkv", "-c:v libx264 -bf 3 -g 4 -x264-params scenecut=0"),
    ("h264_open", 0, "mkv", "-c:v libx264 -bf 3 -g 4 -x264-params scenecut=0:open-gop=1"),
    ("h264_annexb", 0, "ts", "-c:v libx264 -bf 2 -g 4"),
    ("hevc_open", 1, "mkv", "-c:v libx265 -x265-params log-level=none:keyint=4:min-keyint=4:bframes=2"),
    ("hevc_closed", 1, "mkv", "-c:v libx265 -x265-params log-level=none:keyint=4:min-keyint=4:open-gop=0"),
    ("av1", 2, "ivf", "-c:v libsvtav1 -preset 12 -g 4 -svtav1-params lp=1"),
    ("vp9", 3, "webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 4"),
]


def hex_dump_bytes(text):
    """The bytes of ffprobe's hex dump lines ("00000000: 0164 001e ...  text")."""
    data = bytearray()
    for line in text.splitlines():
        match = re.match(r"^[0-9a-f]{8}: ((?:[0-9a-f]{2,4} ?)+)", line.strip())
        if match:
            data += bytes.fromhex(match.group(1).replace(" ", ""))
    return bytes(data)


def sections(output, name):
    return re.findall(r"\[" + name + r"\](.*?)\[/" + name + r"\]", output, re.S)


def framed(codec, extradata, packets):
    out = bytearray([codec, len(extradata) & 0xFF, len(extradata) >> 8]) + extradata
    for packet in packets:
        out += bytes([len(packet) & 0xFF, len(packet) >> 8]) + packet
    return bytes(out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for name, codec, extension, options in ENCODES:
            encode = os.path.join(scratch, name + "." + extension)
            subprocess.run(f"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x64:rate=25 -frames:v 10 "
                           f"-pix_fmt yuv420p {options} {encode}", shell=True, check=True)
            probe = lambda what: subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", what,
                                                 "-show_data", encode], capture_output=True, text=True,
                                                check=True).stdout
            stream = sections(probe("-show_streams"), "STREAM")[0]
            extradata = hex_dump_bytes(stream.split("extradata=", 1)[1]) if "extradata=" in stream else b""
            packets = [hex_dump_bytes(p.split("data=", 1)[1]) for p in sections(probe("-show_packets"), "PACKET")]
            packets = [p for p in packets if len(p) < 65536]
            with open(os.path.join(folder, name), "wb") as seed:
                seed.write(framed(codec, extradata, packets))


if __name__ == "__main__":
    main()
