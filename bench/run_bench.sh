#!/usr/bin/env bash
# Whole-run benchmark: seqmeter against the floor (each frame pair read whole
# with fread, nothing else) and against reading the same blocks seqmeter
# reads with no measuring, on 1920x1080 x 300 and 3840x2160 x 60 luma
# sequences in the page cache, timed in alternation; then seqmeter's peak
# resident size on those, on a sparse frame pair of more than 2 GiB, and on
# a run of 100000 positions that writes a JSON report.
#   bash bench/run_bench.sh [RUNS]        (default 9 runs of each program)
# The sequences are made once in $SEQMETER_BENCH_DATA (default /tmp/seqmeter-bench, about 2.3 GB).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
data=${SEQMETER_BENCH_DATA:-/tmp/seqmeter-bench}

missing=()
[ -x /usr/bin/time ] || missing+=(time)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ ${#missing[@]} -eq 0 ] || { apt-get update -q && apt-get install -y -q "${missing[@]}"; }
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEQMETER_BENCH=ON -DSEQMETER_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
bin=build/release
tools=build/release/bench

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

for shape in 1920x1080x300 3840x2160x60; do
    IFS=x read -r width height frames <<<"$shape"
    folder="$data/$shape"
    if [ ! -f "$folder/rec$(printf %03d $((frames - 1))).y" ]; then
        mkdir -p "$folder"
        "$tools/make_sequence" "$folder" "$width" "$height" "$frames"
    fi
    cat "$folder"/*.y >/dev/null   # into the page cache
    seqmeter=("$bin/seqmeter" -a 0 -b $((frames - 1)) -s "$folder/org%03d.y" -r "$folder/rec%03d.y")
    floor_times=()
    blocks_times=()
    seqmeter_times=()
    for ((run = 0; run < runs; ++run)); do
        start=$(now_ns); "$tools/floor" "$folder" "$frames"; floor_times+=($(($(now_ns) - start)))
        start=$(now_ns); "${seqmeter[@]}" >/dev/null; seqmeter_times+=($(($(now_ns) - start)))
        start=$(now_ns); "$tools/floor" "$folder" "$frames" 262144; blocks_times+=($(($(now_ns) - start)))
    done
    ms() { printf '%s\n' "$@" | median | awk '{ printf "%.1f", $1 / 1e6 }'; }
    floor_ms=$(ms "${floor_times[@]}")
    blocks_ms=$(ms "${blocks_times[@]}")
    seqmeter_ms=$(ms "${seqmeter_times[@]}")
    ratio() { awk -v s="$1" -v f="$floor_ms" 'BEGIN { printf "%.2f", s / f }'; }
    echo "$shape, medians of $runs: floor ${floor_ms} ms; seqmeter ${seqmeter_ms} ms, ratio $(ratio "$seqmeter_ms");" \
         "blocks read, no kernel ${blocks_ms} ms, ratio $(ratio "$blocks_ms");" \
         "seqmeter peak RSS $(peak_kib "${seqmeter[@]}") KiB"
done

sparse="$data/sparse"
mkdir -p "$sparse"
truncate -s 2200000000 "$sparse/org.y" "$sparse/rec.y"
echo "one 2.2 GB frame pair (sparse): seqmeter peak RSS" \
     "$(peak_kib "$bin/seqmeter" -a 0 -b 0 -s "$sparse/org.y" -r "$sparse/rec.y") KiB"

# The report is written as frames come: memory must not grow with positions.
printf 'x' > "$data/tiny.y"
echo "100000 positions of a 1-byte frame with -j: seqmeter peak RSS" \
     "$(peak_kib "$bin/seqmeter" -a 0 -b 99999 -s "$data/tiny.y" -r "$data/tiny.y" -j "$data/report.json") KiB" \
     "(report $(stat -c %s "$data/report.json") bytes); without -j" \
     "$(peak_kib "$bin/seqmeter" -a 0 -b 99999 -s "$data/tiny.y" -r "$data/tiny.y") KiB"
