# shellcheck shell=bash
# Sourced by the batch scripts' tests: a small zoom movie rendered once by a
# single Quelvora --zoom, for the frames a batch engine's slices must add up
# to, byte for byte, and the daemons an engine needs, started on loopback
# and stopped at the end. Expects `quelvora` (the program) and `work` (a
# fresh temporary folder); on exit the test calls stop_daemons, which
# removes `work` too.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# same_frames FOLDER: FOLDER holds exactly the single run's frames.
same_frames() {
  local folder=$1 frame
  local wanted=("$fixture_single"/frame-*.png) found=("$folder"/frame-*.png)
  wanted=("${wanted[@]##*/}") found=("${found[@]##*/}")
  [ "${found[*]}" = "${wanted[*]}" ] || {
    fail "$folder holds the frames ${found[*]}, not ${wanted[*]}"
    return
  }
  for frame in "${wanted[@]}"; do
    cmp -s "$fixture_single/$frame" "$folder/$frame" || fail "$folder/$frame differs from the single run's"
  done
}

# refused STATUS MESSAGE SCRIPT ARGUMENTS...: SCRIPT exits with STATUS,
# saying MESSAGE on standard error, and leaves no folder named "never".
refused() {
  local status=$1 message=$2 actual=0 said
  shift 2
  said=$("$@" 2>&1 >/dev/null) || actual=$?
  [ "$actual" = "$status" ] || fail "$* exited $actual, not $status: $said"
  grep -qF -- "$message" <<<"$said" || fail "$* said '$said', not '$message'"
  [ ! -e "$work/never" ] || fail "$* made $work/never"
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
  fi
  echo "all passed"
}

# start_daemon LOG COMMAND...: COMMAND in the background, kept in the
# foreground of its own (no forking off), so that its process id is known.
daemons=()
start_daemon() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  daemons+=($!)
}

# The reverse of their start, each by its own process id.
stop_daemons() {
  local i pid
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    pid=${daemons[i]}
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}

# free_ports N: N loopback ports nobody listens on now, from the kernel,
# rather than the daemons' defaults, which real ones on this machine may
# hold.
free_ports() {
  python3 -c '
import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))' "$1"
}

# wait_for WHAT LOGS COMMAND...: until COMMAND succeeds, for ten seconds
# at most; then the end of each log in the folder LOGS, and the test fails.
wait_for() {
  local what=$1 logs=$2
  shift 2
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return
    sleep 0.1
  done
  echo "FAIL: $what did not come up; its logs:" >&2
  tail -n 20 "$logs"/* >&2
  exit 1
}

# Seven frames in three slices cut unevenly (2, 2 and 3 frames), at a
# shallow target so that the whole movie takes well under a second. The
# target is saved with decimal commas, as under a Czech locale, since the
# nodes may run under any other.
fixture_frames=7
fixture_slices=3
fixture_size=64x36
fixture_target="$work/seahorse valley.pos"
printf '[window]\ntopleft.rel=-0,7453\ntopleft.img=0,1152\nbottomright.rel=-0,7393\nbottomright.img=0,1102\niter=300\nr=3\ng=1\nb=2\n' \
  >"$fixture_target"
fixture_single=$work/single
"$quelvora" --zoom "$fixture_target" "$fixture_single" --frames "$fixture_frames" --size "$fixture_size" --quiet
