#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 30), all at
# once. New inputs go to a scratch folder; the committed seeds stay as they
# are. A finding fails the script and leaves its reproducer in build/fuzz/.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQMETER_VMAF=OFF \
      -DSEQMETER_FUZZ=ON -DSEQMETER_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"

pids=()
targets=(options name_pattern frame_list frame_format csv bitstream)
for target in "${targets[@]}"; do
    scratch="build/fuzz/corpus-$target"
    mkdir -p "$scratch"
    # -close_fd_mask=3: the targets' own messages would drown the fuzzer's.
    build/fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -close_fd_mask=3 -timeout=10 \
        -artifact_prefix="build/fuzz/$target-" "$scratch" "fuzz/corpus/$target" \
        >"build/fuzz/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz_${targets[$i]}: $(grep -E '^Done' "build/fuzz/${targets[$i]}.log")," \
             "$(grep -oE 'exec/s: [0-9]+' "build/fuzz/${targets[$i]}.log" | tail -n 1)"
    else
        failed=1
        echo "fuzz_${targets[$i]}: FOUND A FAULT"
        tail -n 40 "build/fuzz/${targets[$i]}.log"
    fi
done
exit $failed
