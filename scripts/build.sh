#!/usr/bin/env bash
# Builds seqmeter, seqmeter-bd and the tests (where GoogleTest is found) into
# build/, in Release. Installs what the build needs first where it is
# missing: the compiler, CMake, the header-only nlohmann-json, libxxhash, libxlsxwriter, libmd, and FFmpeg's
# libraries with pkg-config for encoded input, with apt-get as root; without
# root it names the packages to install by hand.
#   bash scripts/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
# Hashes the campaign's inputs, so a changed file is never taken as measured.
pkg-config --exists libxxhash 2>/dev/null || missing+=(libxxhash-dev)
# The campaign's workbook, and the encodes' MD5 its rows carry.
pkg-config --exists xlsxwriter 2>/dev/null || missing+=(libxlsxwriter-dev)
pkg-config --exists libmd 2>/dev/null || missing+=(libmd-dev)
# The campaign's page compresses its per-frame data.
pkg-config --exists zlib 2>/dev/null || missing+=(zlib1g-dev)
command -v c++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v pkg-config >/dev/null || missing+=(pkg-config)
for library in libavformat libavcodec libavutil libswscale; do
    pkg-config --exists "$library" 2>/dev/null || missing+=("$library-dev")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "build: missing ${missing[*]}; install them (Debian: sudo apt-get install ${missing[*]})" >&2
        exit 1
    fi
    apt-get update -q && apt-get install -y -q "${missing[@]}"
fi
# libvmaf (VMAF and libvmaf's other metrics) where the system has it, else
# the one the test script built into build/libvmaf, if it has; Debian has
# no package of it (see README: VMAF).
if ! pkg-config --exists 'libvmaf >= 3.0' 2>/dev/null; then
    built=$(find -L build/libvmaf -name libvmaf.pc -print -quit 2>/dev/null || true)
    if [ -n "$built" ]; then
        PKG_CONFIG_PATH="$(dirname "$built")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
        export PKG_CONFIG_PATH
        echo "build: using the libvmaf the test script built in build/libvmaf"
    else
        echo "build: no libvmaf 3.0 or newer found: -m vmaf and libvmaf's other metrics are refused (see README: VMAF)"
    fi
fi
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"
