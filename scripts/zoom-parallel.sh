#!/usr/bin/env bash
# Renders the frames of a zoom movie on several machines with GNU Parallel:
# the frames are cut into slices, and each slice is one job, one
# `Quelvora --zoom ... --range A-B` run over ssh on whichever host is free.
#
# The frames go straight into a folder that every host sees at the same
# path (NFS, sshfs, a cluster's home), not through Parallel's --return: a
# frame then appears in the folder only by Quelvora's own rename of a
# complete file, so a host that dies or a run that is stopped leaves whole
# frames only, and running the same command again renders just the missing
# ones, on any host. With --return, a slice's frames would come back only
# once the whole slice is done, and a stopped slice would lose all of them.
set -euo pipefail
zoom_script=$(basename "$0")
# shellcheck source=zoom-slices.sh
source "$(dirname "${BASH_SOURCE[0]}")/zoom-slices.sh"

zoom_usage() {
  cat <<EOF
Usage: $zoom_script TARGET.pos FOLDER --frames N (--hosts FILE | -S LOGINS)...
                    [--from START.pos] [--size W[xH]] [--slices K]
                    [--program PATH] [-- PARALLEL-OPTIONS...]

Renders the N frames of the zoom from the start view (or START.pos) down to
TARGET.pos into FOLDER, frame-000000.png on, as one Quelvora --zoom would,
cut into K slices (16 by default) that GNU Parallel runs on the hosts, one
slice at a time on each (Quelvora uses all of a host's cores).

  --hosts FILE    the hosts, one ssh login a line (parallel --sshloginfile)
  -S LOGINS       hosts separated by commas (parallel -S); ':' is this machine
  --program PATH  the Quelvora to run on the hosts (default: Quelvora on
                  each host's PATH)
  -- ...          anything after is handed to parallel (e.g. --eta)

Every host must see TARGET.pos, START.pos and FOLDER at the same paths, and
the frames are written there directly. Frames already in FOLDER are kept, so
the same command run again after a failure renders only what is missing.
Encode the folder afterwards, for example:

  ffmpeg -framerate 30 -i FOLDER/frame-%06d.png -c:v libx264 -pix_fmt yuv420p zoom.mp4
EOF
}

hosts=()
while [ $# -gt 0 ]; do
  case $1 in
    --hosts | -S)
      zoom_need_value "$@"
      if [ "$1" = --hosts ]; then
        [ -f "$2" ] && [ -r "$2" ] || zoom_usage_error "cannot read the host list $2"
        hosts+=(--sshloginfile "$2")
      else
        hosts+=(-S "$2")
      fi
      shift 2
      ;;
    *)
      zoom_take_argument "$@"
      shift "$zoom_taken"
      ;;
  esac
done
zoom_check_arguments
[ ${#hosts[@]} -gt 0 ] || zoom_usage_error "no hosts given: --hosts FILE or -S LOGINS (-S : is this machine)"
command -v parallel >/dev/null || {
  echo "$zoom_script: GNU Parallel is not installed (Debian package parallel)" >&2
  exit 1
}

ranges=()
for ((slice = 0; slice < zoom_slices; slice++)); do
  ranges+=("$(zoom_slice "$zoom_frames" "$zoom_slices" "$slice")")
done
zoom_command
mkdir -p -- "$zoom_folder"

# Parallel reads {}, {.}, {#} and the like as its own wherever they stand
# in the command, a folder's name among them; in an input value it takes
# nothing. So every word of the command is an input of one value, linked
# (and so repeated) to each slice's range, and the command is only {1} {2}
# and so on. -q quotes each word for the remote shell, so that spaces and
# quotes reach Quelvora as they are.
template=() inputs=()
for word in "${zoom_command[@]}"; do
  template+=("{$((${#template[@]} + 1))}")
  inputs+=(::: "$word")
done
template+=(--range "{$((${#template[@]} + 1))}")
inputs+=(::: "${ranges[@]}")
# The first failed slice stops the others: Quelvora ends cleanly on the
# signal, keeping complete frames.
parallel -q --link --jobs 1 --halt now,fail=1 --line-buffer "${hosts[@]}" "${zoom_engine_options[@]}" \
  "${template[@]}" "${inputs[@]}"
echo "$zoom_script: $zoom_frames frames in $zoom_folder" >&2
