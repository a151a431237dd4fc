#!/usr/bin/env bash
# Whole-run benchmark. Each case runs its commands in turn, A B A B ...,
# RUNS times each, and prints medians of wall time, CPU time and peak
# resident size, with the ratios that matter; the CPU is named first.
#   1. luma sequences in the page cache: seqmeter against the floor (each frame
#      pair read whole with fread, nothing else) and against reading the same
#      blocks seqmeter reads with no measuring, 1920x1080 x 300 and 3840x2160 x 60;
#   2. 1920x1080 yuv420p x 300 in one file: -f per plane against the
#      whole-file mode on the same bytes as frame files, and against FFmpeg's
#      psnr filter; then the same in yuv420p10le, and as YUV4MPEG2; -m ssim
#      against FFmpeg's ssim filter, and -m psnr,ssim against -m psnr;
#   2b. from a decoder: the same sequence encoded once with libx264, then its
#      decoder's output piped into seqmeter, against FFmpeg's psnr filter
#      reading the encode and the original itself, and against decoding to a
#      file first and measuring that;
#   3. cold: each file dropped from the page cache before every run, the
#      1080p 4:2:0 frame files against the floor, and the one-file sequence
#      against cat of the two files;
#   4. peak resident size: a sparse frame pair of more than 2 GiB, 100000
#      positions with a JSON report, and 10 million positions against 1000
#      (about half a minute);
#   5. threads: the 1080p 4:2:0 cases at -t 8 against -t 1 and against
#      FFmpeg's filters; the frame files at -t 8 against 8 plain readers of
#      them; cold, against the one-reader floor; peaks at -t 8;
#   6. MS-SSIM on the same sequence: against -m ssim, at -t 8 against -t 1,
#      and the peak at 1, 2 and 8 threads (medians of 3: a run takes seconds);
#   7. seqmeter-align on the same sequence, window 30, at one thread and
#      at -t 8, and at -t 8 with the reconstruction on standard input,
#      against seqmeter -a 0 -b -1 measuring the same files at one thread,
#      and the peaks;
#   8. encoded files measured directly: testsrc2 at 1920x1080 x 300, an x264
#      medium CRF 23 .mkv and a libsvtav1 .ivf, at -t 8 against decoding
#      alone (ffmpeg -threads 8 -f null), with the peaks; the .mkv against
#      FFmpeg's psnr and ssim filters reading the same two files, and
#      against piping FFmpeg's decode into seqmeter;
#   9. seqmeter-campaign: one job of 8 encodes of one 1920x1080 x 120
#      original at -t 8, as decoded .y4m files against 8 seqmeter runs at
#      -t 8 one after another, and as .mkv files against decoding the 8
#      alone one after another, with the peaks.
#  10. start-up: seqmeter --version and the README's example against a build
#      without decoding, wall time and peak;
#  11. stretches: 1920x1080 x 300 at 30/s with a keyframe a second (x264
#      medium -g 30, libsvtav1 -g 30) at -t 8 against decoding alone with
#      ffmpeg -threads 8 and against FFmpeg's psnr filter; the x264 one
#      against the original on standard input, against the original as a
#      file and against ffmpeg -threads 1; x264 medium with
#      its default keyframe interval at -t 8 against ffmpeg -threads 1 and
#      against -D 8 (one decoder on 8 frame threads); the peaks of a QCIF
#      encode at -t 4096 and -D 4096 against -t 1; an x265 stream carrying
#      MD5s of its pictures at -t 1 against ffmpeg -threads 1 with and
#      without checking them; the bytes read of the -g 30 .mkv at -t 8;
#  12. a campaign: 5 sequences of 60 frames (one 1280x720, four 640x360) x
#      x264, x265 and SVT-AV1 at 4 points, run -t 8 against FFmpeg's psnr
#      filter over every encode 8 at a time (xargs -P 8), both pinned to
#      CPUs 0-7 where the machine has 8;
#  13. libvmaf's metrics, where libvmaf and its vmaf command are there: the
#      1080p x 300 pair as .y4m, -m vmaf at -t 8 against vmaf --threads 8
#      and at -t 1 against --threads 1, with the peaks; -m psnr,ssim,vmaf and
#      -m msssim,vmaf against -m vmaf; the x264 .mkv decoded inside against
#      ffmpeg's decode piped into vmaf --threads 8.
#  14. the encoding campaign: 3 sequences of 30 frames of 320x180 x x264
#      ultrafast and medium at 4 points, encode -J 1 -t 1 against the 24
#      encoder commands one after another plus run -J 1 -t 1 on a manifest
#      of their encodes; encode -J 8 against the same.
#  15. table on 50 sequences x 6 configurations x 6 points (1800 reports),
#      its files and workbook included.
#  16. page on 50 sequences x 6 configurations x 6 points of 600 frames:
#      its time, peak and size, and the load time chromium reports.
#  17. -Z lanczos: 640x360 x 300 measured against its 1920x1080 original at
#      -t 8, against FFmpeg's scaling with the same options piped into
#      seqmeter -t 8.
#   bash bench/run_bench.sh [RUNS]        (default 9; cold cases at least 7)
# The sequences are made once in $SEQMETER_BENCH_DATA (default
# /tmp/seqmeter-bench, about 12 GB). FFmpeg is installed where it is missing:
# it is a yardstick, not a dependency.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
cold_runs=$((runs < 7 ? 7 : runs))
data=${SEQMETER_BENCH_DATA:-/tmp/seqmeter-bench}

missing=()
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
command -v ninja >/dev/null || missing+=(ninja-build)
[ ${#missing[@]} -eq 0 ] || { apt-get update -q && apt-get install -y -q "${missing[@]}"; }
source scripts/libvmaf.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEQMETER_BENCH=ON -DSEQMETER_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
bin=build/release
tools=build/release/bench

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

# alternate RUNS NAME...: runs the commands held in the arrays NAME... in
# turn, RUNS times each, dropping the files of the array named by $cold from
# the page cache before every run when it is set; leaves the medians in
# WALL[NAME], CPU[NAME] (milliseconds) and PEAK[NAME] (KiB).
declare -A WALL CPU PEAK
alternate() {
    local count=$1
    shift
    local -A walls cpus peaks
    local name run wall cpu peak status
    for ((run = 0; run < count; ++run)); do
        for name in "$@"; do
            local -n cmd=$name
            if [ -n "${cold:-}" ]; then
                local -n files=$cold
                "$tools/drop_cache" "${files[@]}"
            fi
            read -r wall cpu peak status < <("$tools/timed" "${cmd[@]}")
            [ "$status" = 0 ] || { echo "benchmark: ${cmd[*]} exited with $status" >&2; exit 1; }
            walls[$name]+="$wall "
            cpus[$name]+="$cpu "
            peaks[$name]+="$peak "
        done
    done
    for name in "$@"; do
        WALL[$name]=$(median <<<"${walls[$name]}")
        CPU[$name]=$(median <<<"${cpus[$name]}")
        PEAK[$name]=$(median <<<"${peaks[$name]}")
    done
}

# 1. Luma sequences, warm.
for shape in 1920x1080x300 3840x2160x60; do
    IFS=x read -r width height frames <<<"$shape"
    folder="$data/$shape"
    if [ ! -f "$folder/rec$(printf %03d $((frames - 1))).y" ]; then
        mkdir -p "$folder"
        "$tools/make_sequence" "$folder" "$width" "$height" "$frames"
    fi
    cat "$folder"/*.y >/dev/null   # into the page cache
    floor=("$tools/floor" "$folder" "$frames")
    seqmeter=("$bin/seqmeter" -a 0 -b $((frames - 1)) -s "$folder/org%03d.y" -r "$folder/rec%03d.y")
    blocks=("$tools/floor" "$folder" "$frames" 262144)
    cold=
    alternate "$runs" floor seqmeter blocks
    echo "$shape luma, warm, medians of $runs: floor ${WALL[floor]} ms; seqmeter ${WALL[seqmeter]} ms," \
         "ratio $(ratio "${WALL[seqmeter]}" "${WALL[floor]}"); blocks read, no kernel ${WALL[blocks]} ms," \
         "ratio $(ratio "${WALL[blocks]}" "${WALL[floor]}"); seqmeter peak $(mib "${PEAK[seqmeter]}")"
done

# 2. 1920x1080 4:2:0 x 300: frame files of make_sequence (a luma plane of
# 1.5 x 1080 rows holds a 4:2:0 frame's bytes), packed into one file each way.
folder="$data/1080p420"
if [ ! -f "$folder/rec.y4m" ]; then
    mkdir -p "$folder"
    "$tools/make_sequence" "$folder" 1920 1620 300
    "$tools/pack_sequence" "$folder" 1920 1080 300
fi
cat "$folder"/* >/dev/null
whole=("$bin/seqmeter" -a 0 -b 299 -s "$folder/org%03d.y" -r "$folder/rec%03d.y")
planes=("$bin/seqmeter" -a 0 -b 299 -s "$folder/org.yuv" -r "$folder/rec.yuv" -f 1920x1080)
planes10=("$bin/seqmeter" -a 0 -b 299 -s "$folder/org10.yuv" -r "$folder/rec10.yuv" -f 1920x1080:yuv420p10le)
planes_y4m=("$bin/seqmeter" -a 0 -b 299 -s "$folder/org.y4m" -r "$folder/rec.y4m")
raw_input=(-s 1920x1080 -pix_fmt yuv420p -f rawvideo)
ffmpeg_psnr=(ffmpeg -v error -nostdin "${raw_input[@]}" -i "$folder/org.yuv" "${raw_input[@]}" -i "$folder/rec.yuv"
             -lavfi psnr -f null -)
cold=
alternate "$runs" planes whole ffmpeg_psnr planes10 planes_y4m
echo "1920x1080 yuv420p x 300, warm, medians of $runs:"
echo "  -f per plane, one file: ${WALL[planes]} ms, $(ratio "${WALL[planes]}" "${WALL[whole]}") x the whole-file mode" \
     "on frame files (${WALL[whole]} ms); peak $(mib "${PEAK[planes]}")"
echo "  against FFmpeg's psnr filter: wall $(ratio "${WALL[planes]}" "${WALL[ffmpeg_psnr]}") x" \
     "(${WALL[ffmpeg_psnr]} ms), CPU $(ratio "${CPU[planes]}" "${CPU[ffmpeg_psnr]}") x" \
     "(${CPU[planes]} against ${CPU[ffmpeg_psnr]} ms), peak $(mib "${PEAK[planes]}") against $(mib "${PEAK[ffmpeg_psnr]}")"
echo "  yuv420p10le: ${WALL[planes10]} ms for twice the bytes:" \
     "$(awk -v a="${WALL[planes]}" -v b="${WALL[planes10]}" 'BEGIN { printf "%.2f", 2 * a / b }') x the 8-bit" \
     "bytes per second; peak $(mib "${PEAK[planes10]}")"
echo "  .y4m: ${WALL[planes_y4m]} ms, $(ratio "${WALL[planes_y4m]}" "${WALL[planes]}") x the raw .yuv"
ssim=("${planes[@]}" -m ssim)
both=("${planes[@]}" -m psnr,ssim)
ffmpeg_ssim=(ffmpeg -v error -nostdin "${raw_input[@]}" -i "$folder/org.yuv" "${raw_input[@]}" -i "$folder/rec.yuv"
             -lavfi ssim -f null -)
alternate "$runs" ssim both ffmpeg_ssim planes
echo "  -m ssim: ${WALL[ssim]} ms; against FFmpeg's ssim filter: wall $(ratio "${WALL[ssim]}" "${WALL[ffmpeg_ssim]}") x" \
     "(${WALL[ffmpeg_ssim]} ms), CPU $(ratio "${CPU[ssim]}" "${CPU[ffmpeg_ssim]}") x" \
     "(${CPU[ssim]} against ${CPU[ffmpeg_ssim]} ms), peak $(mib "${PEAK[ssim]}") against $(mib "${PEAK[ffmpeg_ssim]}")"
echo "  -m psnr,ssim: ${WALL[both]} ms, $(ratio "${WALL[both]}" "${WALL[planes]}") x -m psnr (${WALL[planes]} ms)"

# 2b. From a decoder.
if [ ! -f "$folder/enc.mkv" ]; then
    ffmpeg -v error -nostdin "${raw_input[@]}" -i "$folder/rec.yuv" -c:v libx264 -preset veryfast -crf 28 \
           -y "$folder/enc.mkv"
fi
decoder="ffmpeg -v error -nostdin -i '$folder/enc.mkv' -f rawvideo -pix_fmt yuv420p"
piped=(bash -c "$decoder - | '$bin/seqmeter' -a 0 -b 299 -s '$folder/org.yuv' -r - -f 1920x1080")
ffmpeg_encode=(ffmpeg -v error -nostdin -i "$folder/enc.mkv" "${raw_input[@]}" -i "$folder/org.yuv" -lavfi psnr -f null -)
decoded=(bash -c "$decoder -y '$folder/dec.yuv' && '$bin/seqmeter' -a 0 -b 299 -s '$folder/org.yuv' -r '$folder/dec.yuv' -f 1920x1080")
alternate "$runs" piped ffmpeg_encode decoded
rm -f "$folder/dec.yuv"
seqmeter_peak=$(bash -c "$decoder - | '$tools/timed' '$bin/seqmeter' -a 0 -b 299 -s '$folder/org.yuv' -r - -f 1920x1080" |
                awk '{ print $3 }')
echo "1920x1080 yuv420p x 300 from a libx264 encode, medians of $runs: decoder piped into seqmeter ${WALL[piped]} ms," \
     "$(ratio "${WALL[piped]}" "${WALL[ffmpeg_encode]}") x FFmpeg's psnr filter on the encode (${WALL[ffmpeg_encode]} ms)," \
     "$(ratio "${WALL[piped]}" "${WALL[decoded]}") x decoding to a file and measuring it (${WALL[decoded]} ms);" \
     "seqmeter's own peak $(mib "$seqmeter_peak")"

# 3. Cold.
frame_files=("$folder"/org???.y "$folder"/rec???.y)
floor=("$tools/floor" "$folder" 300)
cold=frame_files
alternate "$cold_runs" whole floor
echo "1920x1080 yuv420p x 300 frame files, cold, medians of $cold_runs: seqmeter ${WALL[whole]} ms," \
     "$(ratio "${WALL[whole]}" "${WALL[floor]}") x the floor (${WALL[floor]} ms)"
sequence_files=("$folder/org.yuv" "$folder/rec.yuv")
cat_files=(cat "$folder/org.yuv" "$folder/rec.yuv")
cold=sequence_files
alternate "$cold_runs" planes cat_files
echo "the same in one file, cold, medians of $cold_runs: seqmeter -f ${WALL[planes]} ms," \
     "$(ratio "${WALL[planes]}" "${WALL[cat_files]}") x cat of the two files (${WALL[cat_files]} ms)"
cold=
cat "$folder"/* >/dev/null

# 4. Memory.
sparse="$data/sparse"
mkdir -p "$sparse"
truncate -s 2200000000 "$sparse/org.y" "$sparse/rec.y"
sparse_run=("$bin/seqmeter" -a 0 -b 0 -s "$sparse/org.y" -r "$sparse/rec.y")
# The report is written as frames come: memory must not grow with positions.
printf 'x' > "$data/tiny.y"
report_run=("$bin/seqmeter" -a 0 -b 99999 -s "$data/tiny.y" -r "$data/tiny.y" -j "$data/report.json")
plain_run=("$bin/seqmeter" -a 0 -b 99999 -s "$data/tiny.y" -r "$data/tiny.y")
# Nothing is kept per position: 10 million positions of a 1-sample frame in
# a sequence file peak as low as 1000 do.
head -c 10000000 /dev/zero > "$data/tiny-sequence.yuv"
million_run=("$bin/seqmeter" -a 0 -b 9999999 -s "$data/tiny-sequence.yuv" -r "$data/tiny-sequence.yuv" -f 1x1:gray)
thousand_run=("$bin/seqmeter" -a 0 -b 999 -s "$data/tiny-sequence.yuv" -r "$data/tiny-sequence.yuv" -f 1x1:gray)
alternate 1 sparse_run report_run plain_run million_run thousand_run
echo "peak: one 2.2 GB frame pair (sparse) $(mib "${PEAK[sparse_run]}"); 100000 positions of a 1-byte frame" \
     "with -j $(mib "${PEAK[report_run]}") (report $(stat -c %s "$data/report.json") bytes), without" \
     "$(mib "${PEAK[plain_run]}"); 10 million positions $(mib "${PEAK[million_run]}"), 1000 positions" \
     "$(mib "${PEAK[thousand_run]}")"

# 5. Threads.
threads=8
planes_t=("${planes[@]}" -t "$threads")
ssim_t=("${planes[@]}" -m ssim -t "$threads")
whole_t=("${whole[@]}" -t "$threads")
floor_readers=("$tools/floor" "$folder" 300 0 "$threads")
cold=
alternate "$runs" planes planes_t ssim ssim_t ffmpeg_psnr ffmpeg_ssim
echo "1920x1080 yuv420p x 300, warm, medians of $runs, -t $threads:"
echo "  PSNR ${WALL[planes_t]} ms: $(ratio "${WALL[planes_t]}" "${WALL[planes]}") x -t 1 (${WALL[planes]} ms)," \
     "$(ratio "${WALL[planes_t]}" "${WALL[ffmpeg_psnr]}") x FFmpeg's psnr filter (${WALL[ffmpeg_psnr]} ms);" \
     "peak $(mib "${PEAK[planes_t]}")"
echo "  SSIM ${WALL[ssim_t]} ms: $(ratio "${WALL[ssim_t]}" "${WALL[ssim]}") x -t 1 (${WALL[ssim]} ms)," \
     "$(ratio "${WALL[ssim_t]}" "${WALL[ffmpeg_ssim]}") x FFmpeg's ssim filter (${WALL[ffmpeg_ssim]} ms);" \
     "peak $(mib "${PEAK[ssim_t]}")"
alternate "$runs" whole whole_t floor_readers
echo "  frame files ${WALL[whole_t]} ms: $(ratio "${WALL[whole_t]}" "${WALL[whole]}") x -t 1 (${WALL[whole]} ms)," \
     "$(ratio "${WALL[whole_t]}" "${WALL[floor_readers]}") x $threads plain readers (${WALL[floor_readers]} ms);" \
     "peak $(mib "${PEAK[whole_t]}")"
cold=frame_files
alternate "$cold_runs" whole_t floor
cold=
echo "  the frame files cold, medians of $cold_runs: ${WALL[whole_t]} ms," \
     "$(ratio "${WALL[whole_t]}" "${WALL[floor]}") x the one-reader floor (${WALL[floor]} ms)"
cat "$folder"/* >/dev/null

# 6. MS-SSIM.
msssim=("${planes[@]}" -m msssim)
msssim_t2=("${planes[@]}" -m msssim -t 2)
msssim_t=("${planes[@]}" -m msssim -t "$threads")
alternate 3 msssim ssim msssim_t2 msssim_t
echo "1920x1080 yuv420p x 300, -m msssim, medians of 3: ${WALL[msssim]} ms, $(ratio "${WALL[msssim]}" "${WALL[ssim]}") x" \
     "-m ssim (${WALL[ssim]} ms); -t $threads ${WALL[msssim_t]} ms, $(ratio "${WALL[msssim_t]}" "${WALL[msssim]}") x -t 1;" \
     "peak $(mib "${PEAK[msssim]}") at -t 1, $(mib "${PEAK[msssim_t2]}") at -t 2, $(mib "${PEAK[msssim_t]}") at -t $threads"

# 7. seqmeter-align.
align=("$bin/seqmeter-align" -f 1920x1080 "$folder/org.yuv" "$folder/rec.yuv")
align_t=("$bin/seqmeter-align" -t 8 -f 1920x1080 "$folder/org.yuv" "$folder/rec.yuv")
align_stream=(sh -c "exec \"\$0\" -t 8 -f 1920x1080 \"\$1\" - < \"\$2\"" "$bin/seqmeter-align" "$folder/org.yuv" "$folder/rec.yuv")
all_frames=("$bin/seqmeter" -a 0 -b -1 -f 1920x1080 -s "$folder/org.yuv" -r "$folder/rec.yuv")
alternate "$runs" align align_t align_stream all_frames
echo "seqmeter-align, 1920x1080 yuv420p x 300, window 30, medians of $runs: ${WALL[align]} ms," \
     "$(ratio "${WALL[align]}" "${WALL[all_frames]}") x seqmeter -a 0 -b -1 on the same files at one thread (${WALL[all_frames]} ms);" \
     "-t 8 $(ratio "${WALL[align_t]}" "${WALL[all_frames]}") x; the reconstruction on standard input at -t 8" \
     "$(ratio "${WALL[align_stream]}" "${WALL[all_frames]}") x; peak $(mib "${PEAK[align]}"), $(mib "${PEAK[align_t]}") at -t 8," \
     "$(mib "${PEAK[align_stream]}") from standard input"

# 8. Encoded files, decoded inside.
encoded="$data/encoded"
if [ ! -f "$encoded/enc.ivf" ]; then
    mkdir -p "$encoded"
    ff() { ffmpeg -nostdin -v error -y "$@"; }
    ff -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 300 -pix_fmt yuv420p "$encoded/org.y4m"
    ff -i "$encoded/org.y4m" -c:v libx264 -preset medium -crf 23 "$encoded/enc.mkv"
    ff -i "$encoded/org.y4m" -c:v libsvtav1 -preset 8 -crf 35 "$encoded/enc.ivf" 2>/dev/null
fi
cat "$encoded"/* >/dev/null
for encode in enc.mkv enc.ivf; do
    direct=("$bin/seqmeter" -t 8 -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/$encode")
    decode=(ffmpeg -nostdin -v error -threads 8 -i "$encoded/$encode" -f null -)
    alternate "$runs" direct decode
    echo "$encode, 1920x1080 x 300, medians of $runs: seqmeter -t 8 ${WALL[direct]} ms," \
         "$(ratio "${WALL[direct]}" "${WALL[decode]}") x decoding alone with ffmpeg -threads 8 (${WALL[decode]} ms);" \
         "peaks $(mib "${PEAK[direct]}") and $(mib "${PEAK[decode]}")"
done
direct=("$bin/seqmeter" -t 8 -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/enc.mkv")
direct_ssim=("$bin/seqmeter" -t 8 -m ssim -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/enc.mkv")
ffmpeg_psnr=(ffmpeg -nostdin -v fatal -i "$encoded/org.y4m" -i "$encoded/enc.mkv" -lavfi "[0][1]psnr" -f null -)
ffmpeg_ssim=(ffmpeg -nostdin -v fatal -i "$encoded/org.y4m" -i "$encoded/enc.mkv" -lavfi "[0][1]ssim" -f null -)
piped=(sh -c 'ffmpeg -nostdin -v error -i "$1" -f yuv4mpegpipe - | "$0" -t 8 -a 0 -b -1 -s "$2" -r - >/dev/null' \
       "$bin/seqmeter" "$encoded/enc.mkv" "$encoded/org.y4m")
alternate "$runs" direct ffmpeg_psnr direct_ssim ffmpeg_ssim piped
echo "enc.mkv at -t 8, medians of $runs: $(ratio "${WALL[direct]}" "${WALL[ffmpeg_psnr]}") x FFmpeg's psnr filter" \
     "(${WALL[ffmpeg_psnr]} ms); -m ssim $(ratio "${WALL[direct_ssim]}" "${WALL[ffmpeg_ssim]}") x its ssim filter" \
     "(${WALL[ffmpeg_ssim]} ms); $(ratio "${WALL[direct]}" "${WALL[piped]}") x FFmpeg's decode piped into seqmeter" \
     "(${WALL[piped]} ms)"

# 9. seqmeter-campaign: one sequence's job.
camp="$data/campaign"
if [ ! -f "$camp/dec.csv" ]; then
    mkdir -p "$camp"
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 120 -pix_fmt yuv420p "$camp/org.y4m"
    echo "sequence,config,original,encode,rate" >"$camp/enc.csv.part"
    echo "sequence,config,original,encode,rate" >"$camp/dec.csv.part"
    for crf in 18 22 26 30 34 38 42 46; do
        ffmpeg -nostdin -v error -y -i "$camp/org.y4m" -c:v libx264 -preset veryfast -crf "$crf" "$camp/e$crf.mkv"
        ffmpeg -nostdin -v error -y -i "$camp/e$crf.mkv" -f yuv4mpegpipe "$camp/d$crf.y4m"
        echo "s,c$crf,org.y4m,e$crf.mkv," >>"$camp/enc.csv.part"
        echo "s,c$crf,org.y4m,d$crf.y4m,$crf" >>"$camp/dec.csv.part"
    done
    mv "$camp/enc.csv.part" "$camp/enc.csv"
    mv "$camp/dec.csv.part" "$camp/dec.csv"
fi
cat "$camp"/*.y4m "$camp"/*.mkv >/dev/null
# A job measures only what is missing: each run starts from an empty OUT.
job_dec=(sh -c 'rm -rf "$1/out" && exec "$0" run -t 8 -J 1 "$1/dec.csv" "$1/out"' "$bin/seqmeter-campaign" "$camp")
job_enc=(sh -c 'rm -rf "$1/out" && exec "$0" job -t 8 "$1/enc.csv" "$1/out" 0' "$bin/seqmeter-campaign" "$camp")
runs_dec=(sh -c 'cd "$1" && for f in d*.y4m; do "$0" -t 8 -a 0 -b -1 -s org.y4m -r "$f" -j "r-$f.json" >/dev/null || exit 1; done' "$PWD/$bin/seqmeter" "$camp")
decode_enc=(sh -c 'cd "$0" && for f in e*.mkv; do ffmpeg -nostdin -v error -threads 8 -i "$f" -f null - || exit 1; done' "$camp")
alternate "$runs" job_dec runs_dec job_enc decode_enc
echo "seqmeter-campaign, one job of 8 encodes of 1920x1080 x 120 at -t 8, medians of $runs:" \
     "decoded .y4m (run -t 8 -J 1) ${WALL[job_dec]} ms, $(ratio "${WALL[job_dec]}" "${WALL[runs_dec]}") x 8 seqmeter runs (${WALL[runs_dec]} ms);" \
     ".mkv ${WALL[job_enc]} ms, $(ratio "${WALL[job_enc]}" "${WALL[decode_enc]}") x decoding the 8 alone (${WALL[decode_enc]} ms);" \
     "peaks $(mib "${PEAK[job_dec]}") and $(mib "${PEAK[job_enc]}")"

# 10. Start-up: FFmpeg's libraries are a module loaded only by a run that
# decodes, so a run that does not starts as a build without decoding does.
cmake -S . -B build/nodecode -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEQMETER_DECODE=OFF -DSEQMETER_TESTS=OFF >/dev/null
cmake --build build/nodecode -j "$(nproc)" >/dev/null
version=("$bin/seqmeter" --version)
version_off=(build/nodecode/seqmeter --version)
example=("$bin/seqmeter" -a 0 -b 4 -s examples/org%03d.y -r examples/rec%03d.y)
example_off=(build/nodecode/seqmeter -a 0 -b 4 -s examples/org%03d.y -r examples/rec%03d.y)
alternate "$runs" version version_off example example_off
echo "start-up, medians of $runs: --version $(ratio "${WALL[version]}" "${WALL[version_off]}") x a build without" \
     "decoding (${WALL[version_off]} ms), peak $(mib "${PEAK[version]}") against $(mib "${PEAK[version_off]}");" \
     "the README's example $(ratio "${WALL[example]}" "${WALL[example_off]}") x, peak $(mib "${PEAK[example]}")" \
     "against $(mib "${PEAK[example_off]}")"

# 11. Stretches: an encode cut where its bitstream lets a fresh decoder
# start, decoded and measured at once; one decoder where it has no place.
if [ ! -f "$encoded/av1g30.mkv" ]; then
    ff() { ffmpeg -nostdin -v error -y "$@"; }
    ff -i "$encoded/org.y4m" -c:v libx264 -preset medium -g 30 -crf 23 "$encoded/g30.mkv"
    ff -i "$encoded/org.y4m" -c:v libsvtav1 -preset 8 -crf 35 -g 30 "$encoded/av1g30.mkv" 2>/dev/null
    ff -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 60 -pix_fmt yuv420p "$encoded/qcif.y4m"
    ff -i "$encoded/qcif.y4m" -c:v libx264 -bf 3 "$encoded/qcif.mkv"
fi
cat "$encoded"/* >/dev/null
for encode in g30.mkv av1g30.mkv; do
    direct=("$bin/seqmeter" -t 8 -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/$encode")
    decode=(ffmpeg -nostdin -v error -threads 8 -i "$encoded/$encode" -f null -)
    ffmpeg_psnr=(ffmpeg -nostdin -v fatal -i "$encoded/org.y4m" -i "$encoded/$encode" -lavfi "[0][1]psnr" -f null -)
    alternate "$runs" direct decode ffmpeg_psnr
    echo "$encode, a keyframe a second, medians of $runs: seqmeter -t 8 ${WALL[direct]} ms," \
         "$(ratio "${WALL[direct]}" "${WALL[decode]}") x ffmpeg -threads 8 decoding alone (${WALL[decode]} ms)," \
         "$(ratio "${WALL[direct]}" "${WALL[ffmpeg_psnr]}") x FFmpeg's psnr filter (${WALL[ffmpeg_psnr]} ms);" \
         "peak $(mib "${PEAK[direct]}")"
done
# The original read in order, from standard input: the stretches are
# decoded ahead of the run and taken in order.
in_order=(sh -c "exec '$bin/seqmeter' -t 8 -a 0 -b -1 -s - -r '$encoded/g30.mkv' < '$encoded/org.y4m'")
at_random=("$bin/seqmeter" -t 8 -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/g30.mkv")
decode_one=(ffmpeg -nostdin -v error -threads 1 -i "$encoded/g30.mkv" -f null -)
alternate "$runs" in_order at_random decode_one
echo "g30.mkv against the original on standard input, medians of $runs: seqmeter -t 8 ${WALL[in_order]} ms," \
     "$(ratio "${WALL[in_order]}" "${WALL[at_random]}") x the original as a file (${WALL[at_random]} ms)," \
     "$(ratio "${WALL[in_order]}" "${WALL[decode_one]}") x ffmpeg -threads 1 decoding alone (${WALL[decode_one]} ms);" \
     "peak $(mib "${PEAK[in_order]}") against $(mib "${PEAK[at_random]}")"
direct=("$bin/seqmeter" -t 8 -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/enc.mkv")
framethreads=("$bin/seqmeter" -t 8 -D 8 -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/enc.mkv")
decode_one=(ffmpeg -nostdin -v error -threads 1 -i "$encoded/enc.mkv" -f null -)
alternate "$runs" direct decode_one framethreads
echo "enc.mkv, two keyframes in 300 frames, medians of $runs: seqmeter -t 8 ${WALL[direct]} ms," \
     "$(ratio "${WALL[direct]}" "${WALL[decode_one]}") x ffmpeg -threads 1 decoding alone (${WALL[decode_one]} ms)," \
     "$(ratio "${WALL[direct]}" "${WALL[framethreads]}") x -t 8 -D 8 (${WALL[framethreads]} ms)"
qcif=("$bin/seqmeter" -a 0 -b -1 -s "$encoded/qcif.y4m" -r "$encoded/qcif.mkv")
qcif_t=("${qcif[@]}" -t 4096)
qcif_d=("${qcif[@]}" -D 4096)
alternate "$runs" qcif qcif_t qcif_d
echo "QCIF encode, medians of $runs: peak $(mib "${PEAK[qcif]}") at -t 1, $(mib "${PEAK[qcif_t]}") at -t 4096" \
     "($(ratio "${PEAK[qcif_t]}" "${PEAK[qcif]}") x), $(mib "${PEAK[qcif_d]}") at -D 4096 ($(ratio "${PEAK[qcif_d]}" "${PEAK[qcif]}") x)"
# Pictures whose MD5 the stream carries are checked against it: what such
# a stream pays, against FFmpeg decoding it with and without the check.
if [ ! -f "$encoded/hashed.mkv" ]; then
    ffmpeg -nostdin -v error -y -i "$encoded/org.y4m" -frames:v 120 -c:v libx265 -crf 28 \
           -x265-params log-level=none:hash=1 "$encoded/hashed.mkv"
fi
hashed=("$bin/seqmeter" -a 0 -b 119 -s "$encoded/org.y4m" -r "$encoded/hashed.mkv")
hashed_plain=(ffmpeg -nostdin -v error -threads 1 -i "$encoded/hashed.mkv" -f null -)
hashed_checked=(ffmpeg -nostdin -v error -threads 1 -err_detect crccheck -i "$encoded/hashed.mkv" -f null -)
alternate "$runs" hashed hashed_plain hashed_checked
echo "x265 --hash 1, 120 frames, medians of $runs: seqmeter -t 1 ${WALL[hashed]} ms," \
     "$(ratio "${WALL[hashed]}" "${WALL[hashed_plain]}") x ffmpeg -threads 1 decoding alone (${WALL[hashed_plain]} ms)," \
     "which checks the hashes in $(ratio "${WALL[hashed_checked]}" "${WALL[hashed_plain]}") x its time"
# The file is read once at every thread count: bytes read at -t 8 by strace.
if command -v strace >/dev/null; then
    rm -rf "$data/strace" && mkdir -p "$data/strace"
    strace -ff --seccomp-bpf -y -e trace=read,readv -o "$data/strace/t" \
           "$bin/seqmeter" -t 8 -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/g30.mkv" >/dev/null
    read_bytes=$(cat "$data/strace"/t.* | grep -F "$(realpath "$encoded/g30.mkv")>" | grep -oE '= [0-9]+$' |
                 awk '{ s += $2 } END { print s + 0 }')
    echo "g30.mkv at -t 8: $(ratio "$read_bytes" "$(stat -L -c %s "$encoded/g30.mkv")") x its size read"
fi

# 12. A campaign as a new user makes one.
set12="$data/campaign-set"
if [ ! -f "$set12/manifest.csv" ]; then
    mkdir -p "$set12"
    ff() { ffmpeg -nostdin -v error -y "$@"; }
    ff -f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v 60 -pix_fmt yuv420p "$set12/s0.y4m"
    sources=(testsrc2 smptehdbars mandelbrot rgbtestsrc)
    for i in 1 2 3 4; do
        ff -f lavfi -i "${sources[$((i - 1))]}=size=640x360:rate=30" -frames:v 60 -pix_fmt yuv420p "$set12/s$i.y4m"
    done
    echo "sequence,config,original,encode" >"$set12/manifest.part"
    : >"$set12/pairs.part"
    for i in 0 1 2 3 4; do
        for point in 22 27 32 37; do
            ff -i "$set12/s$i.y4m" -c:v libx264 -preset medium -crf "$point" "$set12/s$i-x264-$point.mkv"
            ff -i "$set12/s$i.y4m" -c:v libx265 -preset medium -crf "$point" -x265-params log-level=none \
               "$set12/s$i-x265-$point.mkv"
            ff -i "$set12/s$i.y4m" -c:v libsvtav1 -preset 8 -crf $((point + 13)) "$set12/s$i-svt-$point.mkv" 2>/dev/null
            for config in x264 x265 svt; do
                echo "s$i,$config,s$i.y4m,s$i-$config-$point.mkv" >>"$set12/manifest.part"
                echo "$set12/s$i.y4m $set12/s$i-$config-$point.mkv" >>"$set12/pairs.part"
            done
        done
    done
    mv "$set12/pairs.part" "$set12/pairs.txt"
    mv "$set12/manifest.part" "$set12/manifest.csv"
fi
cat "$set12"/* >/dev/null
pin=()
[ "$(nproc)" -ge 8 ] && command -v taskset >/dev/null && pin=(taskset -c 0-7)
campaign=(sh -c 'rm -rf "$0/out" && shift && exec "$@"' "$set12" "${pin[@]}" "$bin/seqmeter-campaign" run -t 8
          "$set12/manifest.csv" "$set12/out")
psnr_all=("${pin[@]}" sh -c 'xargs -P 8 -n 2 sh -c '"'"'ffmpeg -nostdin -v fatal -i "$0" -i "$1" -lavfi "[0][1]psnr" -f null -'"'"' < "$0"' "$set12/pairs.txt")
alternate "$runs" campaign psnr_all
echo "campaign of 60 encodes (5 sequences x 3 encoders x 4 points), ${pin[*]:-unpinned}, medians of $runs:" \
     "run -t 8 ${WALL[campaign]} ms, $(ratio "${WALL[campaign]}" "${WALL[psnr_all]}") x FFmpeg's psnr filter over" \
     "every encode 8 at a time (${WALL[psnr_all]} ms); peak $(mib "${PEAK[campaign]}")"

# 13. libvmaf's metrics against libvmaf's own command.
vmaf_command="$(pkg-config --variable=prefix libvmaf 2>/dev/null || true)/bin/vmaf"
if [ -x "$vmaf_command" ] && [ -e "$bin/libseqmeter-vmaf.so" ]; then
    [ -f "$encoded/rec.y4m" ] || ffmpeg -nostdin -v error -y -i "$encoded/g30.mkv" -pix_fmt yuv420p "$encoded/rec.y4m"
    cat "$encoded/org.y4m" "$encoded/rec.y4m" >/dev/null
    pair=(-a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/rec.y4m")
    vmaf_t=("$bin/seqmeter" "${pair[@]}" -m vmaf -t 8)
    vmaf_1=("$bin/seqmeter" "${pair[@]}" -m vmaf)
    command_t=("$vmaf_command" -r "$encoded/org.y4m" -d "$encoded/rec.y4m" --threads 8 -q --json -o /dev/null)
    command_1=("$vmaf_command" -r "$encoded/org.y4m" -d "$encoded/rec.y4m" --threads 1 -q --json -o /dev/null)
    with_own=("$bin/seqmeter" "${pair[@]}" -m psnr,ssim,vmaf -t 8)
    with_msssim=("$bin/seqmeter" "${pair[@]}" -m msssim,vmaf -t 8)
    mkv_t=("$bin/seqmeter" -a 0 -b -1 -s "$encoded/org.y4m" -r "$encoded/g30.mkv" -m vmaf -t 8)
    piped_vmaf=(sh -c 'ffmpeg -nostdin -v error -i "$1" -f yuv4mpegpipe - | "$0" -r "$2" -d /dev/stdin --threads 8 -q --json -o /dev/null' \
                "$vmaf_command" "$encoded/g30.mkv" "$encoded/org.y4m")
    alternate 3 vmaf_t command_t vmaf_1 command_1 with_own with_msssim mkv_t piped_vmaf
    echo "libvmaf's VMAF, 1920x1080 x 300, medians of 3: -m vmaf -t 8 ${WALL[vmaf_t]} ms," \
         "$(ratio "${WALL[vmaf_t]}" "${WALL[command_t]}") x vmaf --threads 8 (${WALL[command_t]} ms), peaks" \
         "$(mib "${PEAK[vmaf_t]}") and $(mib "${PEAK[command_t]}"); -t 1 ${WALL[vmaf_1]} ms," \
         "$(ratio "${WALL[vmaf_1]}" "${WALL[command_1]}") x --threads 1 (${WALL[command_1]} ms), peaks" \
         "$(mib "${PEAK[vmaf_1]}") and $(mib "${PEAK[command_1]}"); -m psnr,ssim,vmaf" \
         "$(ratio "${WALL[with_own]}" "${WALL[vmaf_t]}") x -m vmaf; -m msssim,vmaf" \
         "$(ratio "${WALL[with_msssim]}" "${WALL[vmaf_t]}") x; the .mkv decoded inside" \
         "$(ratio "${WALL[mkv_t]}" "${WALL[piped_vmaf]}") x FFmpeg's decode piped into vmaf --threads 8 (${WALL[piped_vmaf]} ms)"
else
    echo "libvmaf's metrics: no libvmaf or no vmaf command, left out"
fi

# 14. The encoding campaign against its encoder commands run by hand.
set14="$data/encode-set"
if [ ! -f "$set14/configs.csv" ]; then
    mkdir -p "$set14"
    echo "sequence,original" >"$set14/seqs.part"
    sources=(testsrc2 mandelbrot smptehdbars)
    for i in 0 1 2; do
        ffmpeg -nostdin -v error -y -f lavfi -i "${sources[i]}=size=320x180:rate=30" -frames:v 30 -pix_fmt yuv420p \
            "$set14/s$i.y4m"
        echo "s$i,s$i.y4m" >>"$set14/seqs.part"
    done
    mv "$set14/seqs.part" "$set14/seqs.csv"
    encoder='ffmpeg -nostdin -v error -i {original} -c:v libx264 -crf {point} -threads {threads} -preset'
    printf 'config,encoder,points\nfast,%s ultrafast -y {output},24 30 36 42\nslow,%s medium -y {output},24 30 36 42\n' \
        "$encoder" "$encoder" >"$set14/configs.csv"
fi
# By hand: the same 24 commands, then run on their manifest.
cat >"$set14/by_hand.sh" <<'HAND'
set -e
cd "$1"
rm -rf hand && mkdir hand
echo "sequence,config,original,encode" >hand/manifest.csv
for i in 0 1 2; do
    for config in fast:ultrafast slow:medium; do
        for point in 24 30 36 42; do
            ffmpeg -nostdin -v error -i "s$i.y4m" -c:v libx264 -crf "$point" -threads 1 -preset "${config#*:}" \
                -y "hand/s$i-${config%%:*}-$point.mkv"
            echo "s$i,${config%%:*},../s$i.y4m,s$i-${config%%:*}-$point.mkv" >>hand/manifest.csv
        done
    done
done
exec "$2" run -J 1 -t 1 hand/manifest.csv hand/out
HAND
by_hand=(sh "$set14/by_hand.sh" "$set14" "$bin/seqmeter-campaign")
encode_1=(sh -c 'rm -rf "$0/out" && exec "$1" encode -J 1 -t 1 "$0/seqs.csv" "$0/configs.csv" "$0/out"' "$set14"
          "$bin/seqmeter-campaign")
encode_8=(sh -c 'rm -rf "$0/out" && exec "$1" encode -J 8 -t 1 "$0/seqs.csv" "$0/configs.csv" "$0/out"' "$set14"
          "$bin/seqmeter-campaign")
alternate "$runs" encode_1 by_hand encode_8
echo "encoding campaign of 24 encodes (3 sequences x 2 presets x 4 points, 320x180 x 30), medians of $runs:" \
     "encode -J 1 -t 1 ${WALL[encode_1]} ms, $(ratio "${WALL[encode_1]}" "${WALL[by_hand]}") x the encoder commands" \
     "one after another and run -J 1 -t 1 (${WALL[by_hand]} ms); -J 8 $(ratio "${WALL[encode_8]}" "${WALL[by_hand]}") x"

# 15. The table of a large campaign: 50 sequences x 6 configurations x 6
# points (1800 reports of QCIF encodes, made once), its files and workbook
# included.
set15="$data/table-set"
if [ ! -f "$set15/out/table.csv" ]; then
    rm -rf "$set15" && mkdir -p "$set15/enc"
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x144:rate=30 -frames:v 10 -pix_fmt yuv420p "$set15/o.y4m"
    for preset in ultrafast medium; do
        for point in 22 26 30 34 38 42; do
            ffmpeg -nostdin -v error -y -i "$set15/o.y4m" -c:v libx264 -preset "$preset" -crf "$point" -threads 1 \
                "$set15/enc/$preset-$point.mkv"
        done
    done
    echo "sequence,config,original,encode,category" >"$set15/manifest.csv"
    for s in $(seq 0 49); do
        ln "$set15/o.y4m" "$set15/s$s.y4m"
        for k in 0 1 2 3 4 5; do
            preset=$([ $((k % 2)) -eq 0 ] && echo ultrafast || echo medium)
            for point in 22 26 30 34 38 42; do
                ln "$set15/enc/$preset-$point.mkv" "$set15/enc/s$s-k$k-$point.mkv"
                echo "s$s,k$k,s$s.y4m,enc/s$s-k$k-$point.mkv,c$((s % 5))" >>"$set15/manifest.csv"
            done
        done
    done
    "$bin/seqmeter-campaign" run -m psnr,ssim "$set15/manifest.csv" "$set15/out" >/dev/null
fi
table=("$bin/seqmeter-campaign" table "$set15/out")
alternate "$runs" table
echo "table of 50 sequences x 6 configurations x 6 points (1800 reports), medians of $runs: ${WALL[table]} ms," \
     "peak $(mib "${PEAK[table]}"); table.xlsx $(($(stat -c %s "$set15/out/table.xlsx") / 1024)) KiB"

# 16. The page of a large campaign: 50 sequences x 6 configurations x 6
# points of 600 CIF frames, measured with psnr, ssim and msssim (four
# headline columns a frame). Twelve encodes are measured; the 1800 reports
# are theirs under each sequence's and config's names, as run writes them
# for hard links of one original and of those encodes.
set16="$data/page-set"
if [ ! -f "$set16/out/table.json" ]; then
    rm -rf "$set16" && mkdir -p "$set16/enc" "$set16/one"
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=352x288:rate=30 -frames:v 600 -pix_fmt yuv420p "$set16/o.y4m"
    echo "sequence,config,original,encode" >"$set16/one/manifest.csv"
    for preset in ultrafast medium; do
        for point in 22 26 30 34 38 42; do
            ffmpeg -nostdin -v error -y -i "$set16/o.y4m" -c:v libx264 -preset "$preset" -crf "$point" \
                "$set16/enc/$preset-$point.mkv"
            echo "o,$preset,../o.y4m,../enc/$preset-$point.mkv" >>"$set16/one/manifest.csv"
        done
    done
    "$bin/seqmeter-campaign" run -m psnr,ssim,msssim -t 8 "$set16/one/manifest.csv" "$set16/one/out" >/dev/null
    /usr/bin/python3 - "$set16" <<'PY'
import json, os, pathlib, sys
root = pathlib.Path(sys.argv[1])
out = root / "out"
rows = ["sequence,config,original,encode"]
for s in range(50):
    os.link(root / "o.y4m", root / ("s%d.y4m" % s))
    for k in range(6):
        preset = "ultrafast" if k % 2 == 0 else "medium"
        for point in (22, 26, 30, 34, 38, 42):
            name = "s%d-k%d-%d.mkv" % (s, k, point)
            os.link(root / "enc" / ("%s-%d.mkv" % (preset, point)), root / "enc" / name)
            rows.append("s%d,k%d,s%d.y4m,enc/%s" % (s, k, s, name))
            text = (root / "one/out/reports/o" / preset / ("%s-%d.mkv.json" % (preset, point))).read_text()
            text = text.replace('"path":"../o.y4m"', '"path":"s%d.y4m"' % s)
            text = text.replace('"path":"../enc/%s-%d.mkv"' % (preset, point), '"path":"enc/%s"' % name)
            folder = out / "reports" / ("s%d" % s) / ("k%d" % k)
            folder.mkdir(parents=True, exist_ok=True)
            (folder / (name + ".json")).write_text(text)
(root / "manifest.csv").write_text("\n".join(rows) + "\n")
(out / "manifest.csv").write_text("\n".join(rows) + "\n")
(out / "campaign.json").write_text(json.dumps({"manifest": str(root / "manifest.csv")}) + "\n")
(out / "failed.json").write_text('{"failed":[]}\n')
PY
    "$bin/seqmeter-campaign" table "$set16/out" >/dev/null
fi
page=("$bin/seqmeter-campaign" page "$set16/out")
alternate "$runs" page
size=$(stat -c %s "$set16/out/index.html")
load=$(/usr/bin/python3 scripts/page_driver.py --load-only "$set16/out" 2>/dev/null | sed -n 's/.*loaded in \([0-9]*\) ms.*/\1/p')
echo "page of 50 sequences x 6 configurations x 6 points of 600 frames, medians of $runs: ${WALL[page]} ms," \
     "peak $(mib "${PEAK[page]}"); index.html $((size / 1024 / 1024)) MiB; opens in chromium in ${load:-?} ms"

# 17. Scaling (-Z): 300 frames of 640x360 measured against their 1920x1080
# original, upscaled with lanczos, at -t 8, against FFmpeg's scaling with
# the same options piped into seqmeter -t 8.
scaled="$data/scaled"
if [ ! -f "$scaled/small.y4m" ]; then
    mkdir -p "$scaled"
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 300 -pix_fmt yuv420p \
        "$scaled/org.y4m"
    ffmpeg -nostdin -v error -y -i "$scaled/org.y4m" -vf scale=640:360 "$scaled/small.y4m"
fi
cat "$scaled/org.y4m" "$scaled/small.y4m" >/dev/null
scale_inside=("$bin/seqmeter" -t 8 -Z lanczos -a 0 -b -1 -s "$scaled/org.y4m" -r "$scaled/small.y4m")
scale_piped=(sh -c 'ffmpeg -nostdin -v error -i "$1/small.y4m" -sws_flags \
lanczos+accurate_rnd+full_chroma_int+full_chroma_inp+bitexact -param0 5 -sws_dither none -vf scale=1920:1080 \
-f yuv4mpegpipe - | "$0" -t 8 -a 0 -b -1 -s "$1/org.y4m" -r -' "$bin/seqmeter" "$scaled")
alternate "$runs" scale_inside scale_piped
echo "-Z lanczos, 640x360 x 300 to 1920x1080 at -t 8, medians of $runs: ${WALL[scale_inside]} ms," \
     "$(ratio "${WALL[scale_inside]}" "${WALL[scale_piped]}") x FFmpeg's scaling piped into seqmeter" \
     "(${WALL[scale_piped]} ms); peaks $(mib "${PEAK[scale_inside]}") and $(mib "${PEAK[scale_piped]}")"
