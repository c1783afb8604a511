#!/usr/bin/env bash
# Renders a zoom movie on a Slurm cluster: a job array whose task I renders
# slice I of the frames (`Quelvora --zoom ... --range A-B`) into a folder
# on the cluster's shared file system, then one job, started only once every
# task has succeeded, that encodes the folder into a video with ffmpeg.
#
# sbatch runs a copy of this very file as each job's script, with the
# arguments given here: --run-slice and --run-encode below are those jobs,
# not options for a person.
set -euo pipefail
zoom_script=$(basename "$0")

# Job: slice SLURM_ARRAY_TASK_ID of SLICES. Arguments: FRAMES SLICES, then
# the Quelvora command line without its --range.
run_slice() {
  local frames=$1 slices=$2 id=${SLURM_ARRAY_TASK_ID:?not a task of a job array}
  shift 2
  # Without a cgroup fence Quelvora would take every core of the node,
  # whatever the task was given.
  [ -n "${QUELVORA_THREADS:-}" ] || [ -z "${SLURM_CPUS_ON_NODE:-}" ] || export QUELVORA_THREADS=$SLURM_CPUS_ON_NODE
  # The same cut as zoom-slices.sh's zoom_slice, which this copy cannot
  # source: sbatch took this file alone.
  local first=$((id * frames / slices)) last=$(((id + 1) * frames / slices - 1))
  echo "slice $id of $slices: frames $first-$last on $(hostname), threads: ${QUELVORA_THREADS:-all}" >&2
  exec "$@" --range "$first-$last"
}

# Job: FOLDER FRAMES FPS VIDEO. Encodes into a temporary file beside VIDEO
# that replaces it at the end, so a failed encoding leaves no half video.
run_encode() {
  local folder=$1 frames=$2 fps=$3 video=$4
  command -v ffmpeg >/dev/null || {
    echo "ffmpeg is not installed on $(hostname) (Debian package ffmpeg)" >&2
    exit 1
  }
  local k frame
  for ((k = 0; k < frames; k++)); do
    printf -v frame 'frame-%06d.png' "$k"
    [ -f "$folder/$frame" ] || {
      printf '%s: frame %s of %s is missing\n' "$folder" "$k" "$frames" >&2
      exit 1
    }
  done
  local name=${video##*/}
  local partial="${video%/*}/.${name%.*}.partial-${SLURM_JOB_ID:-$$}.${name##*.}"
  trap 'rm -f -- "$partial"' EXIT
  # ffmpeg reads % in the whole input name as the frame pattern's.
  local pattern="${folder//%/%%}/frame-%06d.png"
  ffmpeg -hide_banner -loglevel error -nostdin -framerate "$fps" -i "$pattern" -frames:v "$frames" \
    -c:v libx264 -pix_fmt yuv420p -y -- "$partial"
  mv -f -- "$partial" "$video"
  trap - EXIT
  echo "$video: $frames frames at $fps a second" >&2
}

case ${1:-} in
  --run-slice)
    shift
    run_slice "$@"
    ;;
  --run-encode)
    shift
    run_encode "$@"
    exit 0
    ;;
esac

# shellcheck source=zoom-slices.sh
source "$(dirname "${BASH_SOURCE[0]}")/zoom-slices.sh"

zoom_usage() {
  cat <<EOF
Usage: $zoom_script TARGET.pos FOLDER --frames N [--from START.pos] [--size W[xH]]
                 [--slices K] [--fps F] [--video FILE] [--program PATH] [--wait]
                 [-- SBATCH-OPTIONS...]

Submits the N frames of the zoom from the start view (or START.pos) down to
TARGET.pos as a Slurm job array of K tasks (16 by default), task I
rendering slice I into FOLDER (frame-000000.png on), and then one job,
started when all of them have succeeded, that encodes FOLDER into FILE with
ffmpeg (H.264, yuv420p) at F frames a second (30 by default).

  --video FILE    the video, .mp4 or .mkv (default: FOLDER.mp4)
  --program PATH  the Quelvora the nodes run (default: Quelvora on the PATH)
  --wait          return only when the video is done, with its job's status
  -- ...          anything after is handed to both sbatch calls
                  (e.g. --partition=long --cpus-per-task=8)

Every node must see TARGET.pos, START.pos and FOLDER at the same paths
(a shared file system). Each task takes what sbatch gives by default (one
CPU on most clusters) unless told otherwise after --, and Quelvora uses as
many threads as the task has CPUs. The jobs' logs are
FOLDER/slurm-JOB_TASK.log. Frames already in FOLDER are kept, so the same
command submitted again after a failure renders only what is missing.
EOF
}

fps=30
video=
wait_for_video=false
while [ $# -gt 0 ]; do
  case $1 in
    --fps | --video)
      zoom_need_value "$@"
      if [ "$1" = --fps ]; then fps=$2; else video=$2; fi
      shift 2
      ;;
    --wait)
      wait_for_video=true
      shift
      ;;
    *)
      zoom_take_argument "$@"
      shift "$zoom_taken"
      ;;
  esac
done
zoom_check_arguments
[[ $fps =~ ^[1-9][0-9]{0,2}([./][0-9]{1,5})?$ ]] || zoom_usage_error "--fps '$fps' is not a frame rate such as 30, 29.97 or 30000/1001"
[ -n "$video" ] || video=${zoom_folder%/}.mp4
case ${video,,} in
  *.mp4 | *.mkv) ;;
  *) zoom_usage_error "the video '$video' is neither .mp4 nor .mkv" ;;
esac
video=$(zoom_absolute "$video")
[ ! -d "$video" ] || zoom_usage_error "the video '$video' is a folder"
# H.264 in 4:2:0 halves the colour planes both ways.
if [ -n "$zoom_size" ]; then
  width=${zoom_size%x*} height=${zoom_size#*x}
  if ((10#$width % 2 || 10#$height % 2)); then
    zoom_usage_error "--size $zoom_size: the video needs an even width and height"
  fi
fi
command -v sbatch >/dev/null || {
  echo "$zoom_script: sbatch is not installed (Debian package slurm-client)" >&2
  exit 1
}

zoom_command
mkdir -p -- "$zoom_folder"
# sbatch reads % in a log's name as its own patterns.
logs=${zoom_folder//%/%%}
script=$(realpath -- "${BASH_SOURCE[0]}")
frames_job=$(sbatch --parsable --job-name=zoom-frames --array="0-$((zoom_slices - 1))" \
  --output="$logs/slurm-%A_%a.log" "${zoom_engine_options[@]}" \
  "$script" --run-slice "$zoom_frames" "$zoom_slices" "${zoom_command[@]}")
frames_job=${frames_job%%;*}
encode_options=(--parsable --job-name=zoom-video --dependency="afterok:$frames_job" --kill-on-invalid-dep=yes
  --output="$logs/slurm-%j_video.log" "${zoom_engine_options[@]}")
! $wait_for_video || encode_options+=(--wait)
echo "$zoom_script: job array $frames_job renders $zoom_frames frames in $zoom_slices tasks into $zoom_folder" >&2
# With --wait, sbatch fails when the job does: its status is looked at below.
encode_job=$(sbatch "${encode_options[@]}" "$script" --run-encode "$zoom_folder" "$zoom_frames" "$fps" "$video") ||
  $wait_for_video
encode_job=${encode_job%%;*}
[ -n "$encode_job" ] || exit 1
echo "$zoom_script: job $encode_job then encodes them into $video" >&2
$wait_for_video || exit 0

# sbatch --wait says 0 for a job that was cancelled before it ran, as the
# encoding is when a slice failed: ask how it ended.
state=$(scontrol show job "$encode_job" 2>/dev/null | grep -o 'JobState=[A-Z_]*' || true)
state=${state#JobState=}
if [ "$state" != COMPLETED ]; then
  echo "$zoom_script: the video job $encode_job ended ${state:-out of sight}; the logs are in $zoom_folder" >&2
  exit 1
fi
echo "$zoom_script: done, $video" >&2
