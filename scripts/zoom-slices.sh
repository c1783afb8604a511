# shellcheck shell=bash
# Sourced by zoom-parallel.sh and zoom-slurm.sh, not run: the options the
# two share, checked before any machine is asked to do anything, and the
# cutting of a movie's frames into slices for Quelvora's --range.
#
# The caller sets zoom_script (its name, for messages) and defines
# zoom_usage (its --help text), then hands each argument it does not know
# itself to zoom_take_argument and calls zoom_check_arguments at the end.

zoom_target=
zoom_folder=
zoom_frames=
zoom_from=
zoom_size=
zoom_slices=16
zoom_program=Quelvora
# Options after `--`, for the batch engine itself.
zoom_engine_options=()

# A wrong command line: one line saying what is wrong, status 2.
zoom_usage_error() {
  printf '%s: %s\n' "$zoom_script" "$1" >&2
  printf "Try '%s --help'.\n" "$zoom_script" >&2
  exit 2
}

# zoom_need_value OPTION ARGUMENTS...: refuses an option without its value,
# so that `--frames --size 64` does not read "--size" as a count.
zoom_need_value() {
  [ $# -ge 2 ] && [ -n "$2" ] && [ "${2#--}" = "$2" ] || zoom_usage_error "$1 needs a value"
}

# A path the other machines can use: absolute, since a job starts in some
# other working folder, and not resolved through links, which may point
# elsewhere there.
zoom_absolute() {
  realpath -m -s -- "$1"
}

# zoom_take_argument ARGUMENTS...: takes one option with its value, or one
# file, from the front; sets zoom_taken to how many arguments that was.
zoom_take_argument() {
  zoom_taken=2
  case $1 in
    --frames | --from | --size | --slices | --program) zoom_need_value "$@" ;;
  esac
  case $1 in
    --frames) zoom_frames=$2 ;;
    --from) zoom_from=$2 ;;
    --size) zoom_size=$2 ;;
    --slices) zoom_slices=$2 ;;
    --program) zoom_program=$2 ;;
    --help | -h)
      zoom_usage
      exit 0
      ;;
    --)
      shift
      zoom_engine_options=("$@")
      zoom_taken=$(($# + 1))
      ;;
    -*) zoom_usage_error "unknown option '$1'" ;;
    *)
      zoom_taken=1
      if [ -z "$zoom_target" ]; then
        zoom_target=$1
      elif [ -z "$zoom_folder" ]; then
        zoom_folder=$1
      else
        zoom_usage_error "one target and one folder are enough, '$1' is one too many"
      fi
      ;;
  esac
}

zoom_is_count() {
  [[ $1 =~ ^[0-9]+$ ]] && [ "${#1}" -le 9 ]
}

# Everything a node would otherwise find wrong an hour later, found here.
zoom_check_arguments() {
  [ -n "$zoom_target" ] || zoom_usage_error "no target position file given"
  [ -n "$zoom_folder" ] || zoom_usage_error "no output folder given"
  [ -n "$zoom_frames" ] || zoom_usage_error "--frames N is needed"
  if ! zoom_is_count "$zoom_frames" || [ "$zoom_frames" -lt 2 ] || [ "$zoom_frames" -gt 1000000 ]; then
    zoom_usage_error "--frames '$zoom_frames' is not a number from 2 to 1000000"
  fi
  if ! zoom_is_count "$zoom_slices" || [ "$zoom_slices" -lt 1 ]; then
    zoom_usage_error "--slices '$zoom_slices' is not a number from 1 on"
  fi
  # A slice without frames would be an empty --range.
  [ "$zoom_slices" -le "$zoom_frames" ] || zoom_slices=$zoom_frames
  if [ -n "$zoom_size" ]; then
    [[ $zoom_size =~ ^[0-9]{1,5}(x[0-9]{1,5})?$ ]] || zoom_usage_error "--size '$zoom_size' is not W or WxH"
    local side
    for side in "${zoom_size%x*}" "${zoom_size#*x}"; do
      ((10#$side >= 1 && 10#$side <= 65535)) || zoom_usage_error "--size '$zoom_size': each side is from 1 to 65535"
    done
  fi
  local file
  for file in "$zoom_target" ${zoom_from:+"$zoom_from"}; do
    [ -f "$file" ] && [ -r "$file" ] || {
      printf '%s: cannot read the position file %s\n' "$zoom_script" "$file" >&2
      exit 1
    }
  done
  if [ -e "$zoom_folder" ] && [ ! -d "$zoom_folder" ]; then
    printf '%s: %s exists and is not a folder\n' "$zoom_script" "$zoom_folder" >&2
    exit 1
  fi
  zoom_target=$(zoom_absolute "$zoom_target")
  zoom_folder=$(zoom_absolute "$zoom_folder")
  [ -z "$zoom_from" ] || zoom_from=$(zoom_absolute "$zoom_from")
  # A bare name is looked up on each machine's PATH; a path is made
  # absolute like the files.
  [ "${zoom_program#*/}" = "$zoom_program" ] || zoom_program=$(zoom_absolute "$zoom_program")
}

# The options of Quelvora --zoom that every slice passes, its --range apart.
zoom_command() {
  zoom_command=("$zoom_program" --zoom "$zoom_target" "$zoom_folder" --frames "$zoom_frames" --quiet)
  [ -z "$zoom_from" ] || zoom_command+=(--from "$zoom_from")
  [ -z "$zoom_size" ] || zoom_command+=(--size "$zoom_size")
}

# zoom_slice N K I: the frames of slice I of K as A-B. The slices cover
# 0 .. N-1 exactly once, in order, and differ in length by one frame at
# most: slice I starts at floor(I N / K), the next where it ends.
zoom_slice() {
  printf '%s-%s' "$(($3 * $1 / $2))" "$((($3 + 1) * $1 / $2 - 1))"
}
