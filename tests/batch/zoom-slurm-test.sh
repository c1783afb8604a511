#!/usr/bin/env bash
# scripts/zoom-slurm.sh on a real one-machine Slurm: munged, slurmctld and
# slurmd started here, each with its own key, sockets, ports and state in a
# temporary folder, as root (as CI runs). The job array's slices add up to a
# single run's frames, byte for byte, in a folder whose name has spaces
# and percent signs (pattern characters to both sbatch and ffmpeg), and
# the dependent job encodes them into a video of as many frames; a failing
# slice makes --wait fail with no video. Bad command lines are refused
# before anything is submitted.
#   zoom-slurm-test.sh <Quelvora> <source folder>
set -euo pipefail
quelvora=$(realpath -- "$1")
script=$2/scripts/zoom-slurm.sh
# Only this test's cluster is spoken to, not one the environment names
# (a real cluster's SLURM_CONF, a job's SLURM_JOB_ID, SBATCH_PARTITION and
# the like, should the test itself run in a Slurm job).
for name in $(compgen -e); do
  case $name in
    SLURM_* | SBATCH_* | SQUEUE_* | SINFO_* | SCONTROL_* | SCANCEL_*) unset "$name" ;;
  esac
done
cluster=
work=$(mktemp -d)
# Jobs first, while slurmd is there to end their steps, and then the
# steps' own slurmstepd, which outlives its job by a moment and leaves when
# its socket in slurmd's spool folder goes.
stop_cluster() {
  if [ -n "${cluster:-}" ]; then
    scancel --quiet --user="$(id -un)" 2>/dev/null || true
    for _ in $(seq 100); do
      [ -n "$(squeue --noheader 2>/dev/null)" ] ||
        [ -n "$(find "$cluster/spool" -maxdepth 1 -type s -name 'localhost_*' 2>/dev/null)" ] || break
      sleep 0.1
    done
  fi
  stop_daemons
}
trap stop_cluster EXIT
source "$(dirname "${BASH_SOURCE[0]}")/batch-fixture.sh"

# What the script refuses needs no cluster.
refused 2 "needs an even width and height" "$script" "$fixture_target" "$work/never" --frames 4 --size 63x36
refused 2 "needs an even width and height" "$script" "$fixture_target" "$work/never" --frames 4 --size 0099
refused 2 "is neither .mp4 nor .mkv" "$script" "$fixture_target" "$work/never" --frames 4 --video "$work/z.webm"
refused 2 "--fps 'fast' is not a frame rate" "$script" "$fixture_target" "$work/never" --frames 4 --fps fast
refused 2 "--frames N is needed" "$script" "$fixture_target" "$work/never"

for program in munged mungekey slurmctld slurmd sbatch scontrol ffmpeg ffprobe; do
  command -v "$program" >/dev/null || {
    echo "SKIP: $program is not installed (scripts/install-deps.sh --tests installs munge, Slurm and ffmpeg)"
    exit 77
  }
done
[ "$(id -u)" -eq 0 ] || {
  echo "SKIP: a one-machine Slurm needs root here, to run the jobs as the user who submits them"
  exit 77
}

read -r controller_port node_port <<<"$(free_ports 2)"

# munged wants its key readable by it alone and its socket's folder open
# to every user who asks it for a credential.
mkdir -p "$work/cluster"/{key,munge,state,spool,log}
cluster=$work/cluster
chmod 755 "$work" "$cluster" "$cluster/munge"
chmod 700 "$cluster/key"
mungekey --create --keyfile="$cluster/key/munge.key"
socket=$cluster/munge/munge.socket
start_daemon "$cluster/log/munged.out" munged --foreground --key-file="$cluster/key/munge.key" \
  --socket="$socket" --pid-file="$cluster/munge/munged.pid" --log-file="$cluster/log/munged.log" \
  --seed-file="$cluster/munge/munged.seed"

export SLURM_CONF=$cluster/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=quelvora-test
SlurmctldHost=localhost
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/log/slurmctld.log
SlurmdLogFile=$cluster/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
SchedulerParameters=sched_interval=1
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=movie Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF

# Each waits for the one before it to answer: slurmctld asks munged,
# slurmd registers with slurmctld.
wait_for munged "$cluster/log" munge --socket="$socket" --no-input
start_daemon "$cluster/log/slurmctld.out" slurmctld -D -c -f "$SLURM_CONF"
wait_for slurmctld "$cluster/log" scontrol ping
start_daemon "$cluster/log/slurmd.out" slurmd -D -N localhost -f "$SLURM_CONF"
node_idle() { [ "$(sinfo --noheader --nodes=localhost --format=%T)" = idle ]; }
wait_for slurmd "$cluster/log" node_idle

# `timeout` keeps a job stuck in the queue from hanging the test; the
# trap then cancels it.
folder="$work/%x movie 100%"
video="$work/%x movie 100%.mp4"
timeout 120 "$script" "$fixture_target" "$folder" --frames "$fixture_frames" --size "$fixture_size" \
  --slices "$fixture_slices" --program "$quelvora" --wait -- --cpus-per-task=2 || fail "the submission exited $?"
same_frames "$folder"
logs=("$folder"/slurm-*_[0-9].log)
[ ${#logs[@]} -eq "$fixture_slices" ] || fail "the array ran ${#logs[@]} tasks, not $fixture_slices: ${logs[*]}"
# The options after -- reach sbatch, and the program keeps to the CPUs the
# task was given.
for log in "${logs[@]}"; do
  grep -q "threads: 2$" "$log" || fail "$log: $(cat "$log")"
done
if [ -f "$video" ]; then
  counted=$(ffprobe -v error -count_frames -select_streams v:0 -of csv=p=0 \
    -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames -- "$video")
  [ "$counted" = "h264,64,36,yuv420p,$fixture_frames" ] || fail "the video is $counted"
else
  fail "no video $video"
fi
[ -z "$(find "$work" -name '.*partial*')" ] || fail "the encoding left its temporary file"

status=0
timeout 120 "$script" "$fixture_target" "$work/failing" --frames "$fixture_frames" --slices "$fixture_slices" \
  --program /bin/false --wait 2>"$work/failing.err" || status=$?
[ "$status" -eq 1 ] || fail "a movie whose slices fail exited $status: $(cat "$work/failing.err")"
grep -q "ended CANCELLED" "$work/failing.err" || fail "a failed movie said: $(cat "$work/failing.err")"
[ ! -e "$work/failing.mp4" ] || fail "a movie whose slices fail has a video"
finish
