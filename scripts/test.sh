#!/usr/bin/env bash
# Builds and runs the whole test suite: GCC and Clang with warnings as errors,
# Clang with AddressSanitizer and UndefinedBehaviorSanitizer (a leak or an
# invalid read fails it), a build with the scalar kernel alone, the installed
# tool, its manual pages, plot script and Debian package, the campaign's page
# in a headless chromium, seqmeter-campaign on
# a single-node Slurm cluster of its own, and each fuzz target for a short
# while. Installs what is missing first.
#   bash scripts/test.sh            FUZZ_SECONDS=0 leaves the fuzzing out
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
# Hashes the campaign's inputs, so a changed file is never taken as measured.
pkg-config --exists libxxhash 2>/dev/null || missing+=(libxxhash-dev)
# The campaign's workbook, and the encodes' MD5 its rows carry.
pkg-config --exists xlsxwriter 2>/dev/null || missing+=(libxlsxwriter-dev)
pkg-config --exists libmd 2>/dev/null || missing+=(libmd-dev)
command -v g++ >/dev/null || missing+=(g++)
command -v clang++ >/dev/null || missing+=(clang)
command -v cmake >/dev/null || missing+=(cmake)
command -v pkg-config >/dev/null || missing+=(pkg-config)
for library in libavformat libavcodec libavutil libswscale; do
    pkg-config --exists "$library" 2>/dev/null || missing+=("$library-dev")
done
command -v ninja >/dev/null || missing+=(ninja-build)
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
# Makes the real encodes of the tests, as a black box.
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
# The campaign's distributed engine, tested on a cluster of one node.
command -v slurmctld >/dev/null || missing+=(slurm-wlm)
command -v munged >/dev/null || missing+=(munge)
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
command -v man >/dev/null || missing+=(man-db)
command -v groff >/dev/null || missing+=(groff-base)
# A yardstick for seqmeter-bd's fits, never used by the tools.
/usr/bin/python3 -c 'import scipy' 2>/dev/null || missing+=(python3-scipy)
# Read the campaign's workbook and Markdown back, as black boxes.
/usr/bin/python3 -c 'import openpyxl' 2>/dev/null || missing+=(python3-openpyxl)
/usr/bin/python3 -c 'import markdown' 2>/dev/null || missing+=(python3-markdown)
# The campaign's page, opened in a real browser driven over its DevTools protocol.
command -v chromium >/dev/null || missing+=(chromium)
/usr/bin/python3 -c 'import websocket' 2>/dev/null || missing+=(python3-websocket)
pkg-config --exists zlib 2>/dev/null || missing+=(zlib1g-dev)
# Counts the bytes an encoded file's run reads.
command -v strace >/dev/null || missing+=(strace)
compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || missing+=(libclang-rt-dev)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -q && apt-get install -y -q "${missing[@]}"
fi

# libvmaf, so that its metrics are tested against it and its own command.
source scripts/libvmaf.sh

jobs=$(nproc)
passed=0
failed=0
build_and_test() {
    local name=$1
    shift
    echo "=== $name"
    cmake -S . -B "build/$name" -G Ninja -DSEQMETER_WERROR=ON "$@" >/dev/null
    cmake --build "build/$name" -j "$jobs"
    local status=0
    ctest --test-dir "build/$name" --output-on-failure -j "$jobs" | tee "build/$name/ctest.log" || status=$?
    local summary
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "build/$name/ctest.log" || echo "0 tests failed out of 0")
    local total broken
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    broken=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")
    passed=$((passed + total - broken))
    failed=$((failed + broken))
    [ "$status" -eq 0 ] || failed=$((failed + (broken == 0 ? 1 : 0)))
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1

build_and_test gcc -DCMAKE_CXX_COMPILER=g++ -DSEQMETER_BENCH=ON
echo "=== install"
if bash scripts/install_check.sh build/gcc; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "=== slurm"
if bash scripts/slurm_check.sh build/gcc; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
# The campaign's page in chromium, headless.
if bash scripts/page_check.sh build/gcc; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
build_and_test clang -DCMAKE_CXX_COMPILER=clang++ -DSEQMETER_BENCH=ON
# libvmaf is not built with the sanitizers: its own code and threads stay
# out of the sanitized builds.
build_and_test sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQMETER_SANITIZE=ON \
    -DSEQMETER_VMAF=OFF
# The scalar build also leaves decoding and libvmaf out, so that their
# refusals are tested.
build_and_test scalar -DCMAKE_CXX_COMPILER=g++ -DSEQMETER_SIMD=OFF -DSEQMETER_DECODE=OFF -DSEQMETER_VMAF=OFF
# A data race prints a report on standard error, which every end-to-end
# case compares, and ends the run with status 66.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:suppressions=$PWD/tests/sanitizer/tsan.supp"
build_and_test tsan -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQMETER_TSAN=ON -DSEQMETER_VMAF=OFF

if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
    echo "=== fuzz"
    if bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"; then passed=$((passed + 6)); else failed=$((failed + 1)); fi
fi

echo "suite: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
