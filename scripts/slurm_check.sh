#!/usr/bin/env bash
# Starts a single-node Slurm cluster of its own (munge, slurmctld, slurmd,
# all in a temporary folder, stopped by their process ids at the end), runs
# a small seqmeter-campaign on it with -e slurm, and checks that its reports
# and table are byte for byte those of -e local; then a folder named with %,
# a failed sbatch, an array no node can start and a run ended by TERM, each
# cancelled or said as it should be. Needs root; installs
# slurm-wlm and munge where they are missing.
#   bash scripts/slurm_check.sh BUILD
set -euo pipefail
build=$(realpath "$1")
fail() {
    echo "slurm check: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || { echo "slurm check: skipped (needs root)"; exit 0; }
command -v slurmctld >/dev/null && command -v munged >/dev/null ||
    { apt-get update -q && apt-get install -y -q slurm-wlm munge; } >/dev/null
work=$(mktemp -d)
# The munge user must reach its own folder inside.
chmod 0755 "$work"
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT

# munge: its own key and socket, run as the munge user.
mkdir -p "$work/munge" /run/munge /var/log/munge /var/lib/munge
[ -f /etc/munge/munge.key ] || { dd if=/dev/urandom bs=1 count=1024 of=/etc/munge/munge.key 2>/dev/null; }
chown munge:munge /etc/munge/munge.key /run/munge /var/log/munge /var/lib/munge "$work/munge"
chmod 0400 /etc/munge/munge.key
socket=$work/munge/munge.socket
runuser -u munge -- munged --socket="$socket" --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
    --seed-file="$work/munge/munged.seed"
for _ in $(seq 50); do [ -s "$work/munge/munged.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$work/munge/munged.pid")")

# Slurm: a configuration of its own, its own ports and paths.
mkdir -p "$work/state" "$work/spool" "$work/log"
port=$((20000 + RANDOM % 20000))
conf=$work/slurm.conf
cat >"$conf" <<CONF
ClusterName=seqmeter-check
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=localhost CPUs=$(nproc) State=UNKNOWN
PartitionName=check Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$conf
slurmctld -f "$conf" -i
slurmd -f "$conf"
for _ in $(seq 100); do [ -s "$work/slurmctld.pid" ] && [ -s "$work/slurmd.pid" ] && break; sleep 0.1; done
[ -s "$work/slurmctld.pid" ] && [ -s "$work/slurmd.pid" ] || fail "slurmctld or slurmd did not start: $(tail -n 5 "$work/log/"*.log)"
pids+=("$(cat "$work/slurmd.pid")" "$(cat "$work/slurmctld.pid")")
for _ in $(seq 300); do
    state=$(sinfo -h -N -o '%t' 2>/dev/null | head -n 1)
    [ "$state" = idle ] && break
    sleep 0.2
done
[ "$state" = idle ] || fail "the node is not idle but '$state': $(tail -n 5 "$work/log/"*.log)"

# A small campaign: two sequences, two configurations, three CRFs.
campaign="$build/seqmeter-campaign"
(
    cd "$work"
    ff() { ffmpeg -nostdin -v error -y "$@"; }
    echo "sequence,config,original,encode" >m.csv
    for sequence in testsrc2 mandelbrot; do
        ff -f lavfi -i "$sequence=size=176x144:rate=25" -frames:v 20 -pix_fmt yuv420p "$sequence.y4m"
        for crf in 24 32 40; do
            for preset in veryfast slow; do
                ff -i "$sequence.y4m" -c:v libx264 -threads 1 -preset "$preset" -crf "$crf" "$sequence-$preset-$crf.mkv"
                echo "$sequence,$preset,$sequence.y4m,$sequence-$preset-$crf.mkv" >>m.csv
            done
        done
    done
    "$campaign" run -t 2 m.csv local >/dev/null || exit 1
    "$campaign" run -e slurm -t 2 -S "--time=10" m.csv slurm >/dev/null 2>slurm.err || exit 2
    grep -q "^Slurm job [0-9]*: 2 tasks$" slurm.err || exit 4
    "$campaign" table local >local.txt && "$campaign" table slurm >slurm.txt || exit 3
) || fail "a campaign failed (status $?): $(cat "$work"/slurm/logs/*.log "$work"/slurm/slurm/sbatch.log 2>/dev/null | tail -n 5)"
diff -r "$work/local/reports" "$work/slurm/reports" >/dev/null || fail "the reports of -e slurm differ from -e local"
cmp -s "$work/local/table.csv" "$work/slurm/table.csv" || fail "table.csv differs"
cmp -s "$work/local.txt" "$work/slurm.txt" || fail "the printed tables differ"
[ "$(ls "$work/slurm/logs" | wc -l)" -eq 2 ] || fail "the array did not run one task per sequence"

# The encoding campaign on both engines: one array task per encode, each
# sequence measured in it by the task of its last encode, and the same
# table and report values (the file names and the campaign's
# records of times name each run's own folder).
(
    cd "$work"
    printf 'sequence,original\ntestsrc2,testsrc2.y4m\nmandelbrot,mandelbrot.y4m\n' >seqs.csv
    encoder='ffmpeg -nostdin -v error -i {original} -c:v libx264 -crf {point} -threads {threads} -preset'
    printf 'config,encoder,points\nveryfast,%s veryfast -y {output},24 32 40\nslow,%s slow -y {output},24 32 40\n' "$encoder" "$encoder" >configs.csv
    "$campaign" encode seqs.csv configs.csv elocal >elocal.txt || exit 1
    "$campaign" encode -e slurm -S "--time=10" seqs.csv configs.csv eslurm >eslurm.txt 2>eslurm.err || exit 2
    # One array: each sequence measured by its last encode's task, no
    # measuring array after.
    grep -q "^Slurm job [0-9]*: 12 tasks$" eslurm.err || exit 3
    [ "$(grep -c "^Slurm job" eslurm.err)" -eq 1 ] || exit 3
    [ "$(ls eslurm/logs/encode-jobs | wc -l)" -eq 12 ] || exit 4
    [ ! -e eslurm/slurm/job.sh ] || exit 4
    for s in 0 1; do [ -f "eslurm/status/$s.json" ] || exit 4; done
    cmp -s elocal/table.csv eslurm/table.csv || exit 5
    python3 - elocal eslurm <<'PY' || exit 6
import json, pathlib, sys
def values(path):
    report = json.loads(path.read_text())
    report["summary"].pop("campaign")
    for key in ("orgfile", "recfile"):
        report["settings"].pop(key)
    for frame in report["frames"]:
        frame.pop("org_file"); frame.pop("rec_file")
    return report
a, b = (pathlib.Path(folder) / "reports" for folder in sys.argv[1:])
names = sorted(p.relative_to(a) for p in a.rglob("*.json"))
assert len(names) == 12 and names == sorted(p.relative_to(b) for p in b.rglob("*.json"))
assert all(values(a / name) == values(b / name) for name in names)
PY
) || fail "the encoding campaign on Slurm (step $?): $(cat "$work"/eslurm.err "$work"/eslurm/slurm/encode-sbatch.log 2>/dev/null | tail -n 5)"

# A ladder on both engines: 3 sequences of 640x360 in 2 classes, x264
# medium and x265 at 4 rungs of 4 points; the same table.csv.
(
    cd "$work"
    ff() { ffmpeg -nostdin -v error -y "$@"; }
    printf 'sequence,original,category\n' >lseqs.csv
    for sequence in testsrc2:A mandelbrot:A cellauto:B; do
        ff -f lavfi -i "${sequence%%:*}=size=640x360:rate=25" -frames:v 6 -pix_fmt yuv420p "l-${sequence%%:*}.y4m"
        echo "${sequence%%:*},l-${sequence%%:*}.y4m,${sequence#*:}" >>lseqs.csv
    done
    x264='ffmpeg -nostdin -v error -i {original} -c:v libx264 -preset medium -threads 1 -crf {point} -y {output}'
    x265='ffmpeg -nostdin -v error -i {original} -c:v libx265 -x265-params log-level=error:pools=1:frame-threads=1'
    printf 'config,encoder,points\nx264,%s,22 30 38 46\nx265,%s -crf {point} -y {output},22 30 38 46\n' \
        "$x264" "$x265" >lconfigs.csv
    "$campaign" encode -L 1,1.5,2,3 lseqs.csv lconfigs.csv llocal >/dev/null 2>&1 || exit 1
    "$campaign" encode -e slurm -S "--time=10" -L 1,1.5,2,3 lseqs.csv lconfigs.csv lslurm >/dev/null 2>lslurm.err ||
        exit 2
    [ "$(grep -c "^Slurm job" lslurm.err)" -eq 1 ] || exit 3
    grep -q ',hull$' llocal/table.csv || exit 4
    cmp -s llocal/table.csv lslurm/table.csv || exit 5
) || fail "the ladder on Slurm (step $?): $(tail -n 5 "$work/lslurm.err" 2>/dev/null)"

# A folder with % in its name: its logs are where it says.
(cd "$work" && "$campaign" run -e slurm m.csv 'pc%a' 2>/dev/null) || fail "a campaign into pc%a failed"
[ -f "$work/pc%a/logs/0.log" ] || fail "the logs of pc%a are not in pc%a/logs"

# A failed sbatch says why, from its own output.
err=$(cd "$work" && "$campaign" run -e slurm -S --partition=nosuch m.csv nosbatch 2>&1) && fail "a failed sbatch passed"
case $err in
"Error: sbatch failed (status 1): "*" (see nosbatch/slurm/sbatch.log)") ;;
*) fail "a failed sbatch gave: $err" ;;
esac

# More CPUs a task than the node has: cancelled with the reason, not pending
# for ever.
cpus=$(( $(nproc) + 1 ))
err=$(cd "$work" && timeout 60 "$campaign" run -e slurm -t "$cpus" m.csv toobig 2>&1) && fail "an impossible array passed"
case $err in
*"can never start (Reason=PartitionConfig: its partition cannot give a task what it asks: $cpus CPUs (-t), and any -S options): it was cancelled") ;;
*) fail "an impossible array gave: $err" ;;
esac
[ -z "$(squeue -h)" ] || fail "the impossible array was left in the queue"
# The same for encoders' threads: the message names the option given.
err=$(cd "$work" && timeout 60 "$campaign" encode -e slurm -T "$cpus" seqs.csv configs.csv toobigT 2>&1) &&
    fail "an impossible encoding array passed"
case $err in
*"can never start (Reason=PartitionConfig: its partition cannot give a task what it asks: $cpus CPUs (-T), and any -S options): it was cancelled") ;;
*) fail "an impossible encoding array gave: $err" ;;
esac
[ -z "$(squeue -h)" ] || fail "the impossible encoding array was left in the queue"

# TERM while the array runs: the array is cancelled before the run ends.
(
    cd "$work"
    truncate -s $((1920 * 1080 * 3 / 2 * 2000)) big.yuv big2.yuv
    printf 'sequence,config,original,encode,rate,format\nbig,x,big.yuv,big2.yuv,100,1920x1080\n' >big.csv
    "$campaign" run -e slurm -m msssim big.csv term 2>term.err &
    run=$!
    for _ in $(seq 100); do [ -n "$(squeue -h -t RUNNING)" ] && break; sleep 0.1; done
    kill -TERM "$run"
    wait "$run" && exit 1
    [ -z "$(squeue -h)" ] || exit 2
    grep -q '^Error: Stopped by SIGTERM: Slurm job [0-9]* was cancelled; run again to resume$' term.err || exit 3
) || fail "TERM of a Slurm run (step $?): $(cat "$work/term.err")"
echo "slurm check: passed"
