#!/usr/bin/env bash
# Builds and runs the whole test suite: GCC and Clang with warnings as errors,
# Clang with AddressSanitizer and UndefinedBehaviorSanitizer, and a build with
# the scalar kernel alone. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v g++ >/dev/null || missing+=(g++)
command -v clang++ >/dev/null || missing+=(clang)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -q && apt-get install -y -q "${missing[@]}"
fi

jobs=$(nproc)
build_and_test() {
    local name=$1
    shift
    echo "=== $name"
    cmake -S . -B "build/$name" -G Ninja -DSEQMETER_WERROR=ON "$@" >/dev/null
    cmake --build "build/$name" -j "$jobs"
    ctest --test-dir "build/$name" --output-on-failure -j "$jobs"
}

build_and_test gcc -DCMAKE_CXX_COMPILER=g++ -DSEQMETER_BENCH=ON
build_and_test clang -DCMAKE_CXX_COMPILER=clang++ -DSEQMETER_BENCH=ON
build_and_test sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQMETER_SANITIZE=ON
build_and_test scalar -DCMAKE_CXX_COMPILER=g++ -DSEQMETER_SIMD=OFF
