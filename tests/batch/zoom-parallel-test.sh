#!/usr/bin/env bash
# scripts/zoom-parallel.sh with GNU Parallel running the slices on this
# machine, as -S : and over ssh to an sshd of the test's own on loopback:
# the slices add up to a single run's frames, into folders whose names have
# spaces, quotes and Parallel's replacement strings; a second run renders only what is missing; a failing
# slice fails the run; bad command lines are refused before anything runs.
#   zoom-parallel-test.sh <Quelvora> <source folder>
set -euo pipefail
quelvora=$(realpath -- "$1")
script=$2/scripts/zoom-parallel.sh
for program in parallel ssh ssh-keygen /usr/sbin/sshd; do
  command -v "$program" >/dev/null || {
    echo "SKIP: $program is not installed (scripts/install-deps.sh --tests installs parallel and openssh-server)"
    exit 77
  }
done
work=$(mktemp -d)
trap stop_daemons EXIT
source "$(dirname "${BASH_SOURCE[0]}")/batch-fixture.sh"

folder="$work/it's a \"zoom\" {}"
run() {
  "$script" "$fixture_target" "$folder" --frames "$fixture_frames" --size "$fixture_size" \
    --slices "$fixture_slices" -S : --program "$quelvora"
}
run || fail "the run exited $?"
same_frames "$folder"

# A lost frame: the same command again renders just that one (any host may
# take its slice) and leaves the frames that are there as they were.
rm -- "$folder/frame-000003.png"
touch -d '2000-01-01' -- "$folder/frame-000005.png"
run || fail "the second run exited $?"
same_frames "$folder"
[ "$(stat -c %Y -- "$folder/frame-000005.png")" = "$(date -d 2000-01-01 +%s)" ] ||
  fail "the second run rendered a frame that was there"

# Over ssh the command is read again by the remote shell, which starts in
# the home folder: the quoting and the absolute paths matter there. The
# login is this machine's own sshd, with keys made here, on a free port.
ssh_dir=$work/ssh
mkdir -p "$ssh_dir"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/client_key"
cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
read -r ssh_port <<<"$(free_ports 1)"
cat >"$ssh_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $ssh_port
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile $ssh_dir/sshd.pid
EOF
# One connection carries every job's session; it ends with the test.
cat >"$ssh_dir/ssh_config" <<EOF
Host *
  Port $ssh_port
  IdentityFile $ssh_dir/client_key
  UserKnownHostsFile /dev/null
  StrictHostKeyChecking no
  BatchMode yes
  LogLevel ERROR
  ControlMaster auto
  ControlPath $ssh_dir/control-%C
  ControlPersist 60
EOF
# sshd run by root wants its privilege separation folder.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
start_daemon "$ssh_dir/sshd.log" /usr/sbin/sshd -D -e -f "$ssh_dir/sshd_config"
login=$(id -un)@127.0.0.1
wait_for sshd "$ssh_dir" ssh -F "$ssh_dir/ssh_config" "$login" true
echo "$login" >"$ssh_dir/hosts"
# ssh carries no environment: Parallel's --env takes the sanitizers'
# options along, so that a sanitizer build halts on undefined behaviour
# over ssh too.
parallel_options=(--ssh "ssh -F $ssh_dir/ssh_config")
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -z "${!name:-}" ] || parallel_options+=(--env "$name")
done
# Named from here, as a person would: the script makes them absolute.
remote_folder="over ssh, 'quoted' {.} {#}"
(cd "$work" && "$script" "${fixture_target##*/}" "$remote_folder" --frames "$fixture_frames" \
  --size "$fixture_size" --slices "$fixture_slices" --hosts ssh/hosts --program "$quelvora" \
  -- "${parallel_options[@]}") || fail "the run over ssh exited $?"
same_frames "$work/$remote_folder"
grep -q "Accepted publickey for $(id -un)" "$ssh_dir/sshd.log" || fail "the run over ssh did not log in"
ssh -F "$ssh_dir/ssh_config" -O exit "$login" 2>/dev/null || true

status=0
"$script" "$fixture_target" "$work/failing" --frames "$fixture_frames" --slices "$fixture_slices" -S : \
  --program /bin/false 2>/dev/null || status=$?
[ "$status" -ne 0 ] || fail "a run whose slices fail exited 0"

refused 2 "no hosts given" "$script" "$fixture_target" "$work/never" --frames 4
refused 2 "--frames '1' is not a number from 2" "$script" "$fixture_target" "$work/never" --frames 1 -S :
refused 2 "--frames needs a value" "$script" "$fixture_target" "$work/never" --frames --size 64 -S :
refused 2 "--size '64y36' is not W or WxH" "$script" "$fixture_target" "$work/never" --frames 4 --size 64y36 -S :
refused 2 "each side is from 1 to 65535" "$script" "$fixture_target" "$work/never" --frames 4 --size 64x0 -S :
refused 2 "each side is from 1 to 65535" "$script" "$fixture_target" "$work/never" --frames 4 --size 65536 -S :
refused 2 "--slices '0' is not a number" "$script" "$fixture_target" "$work/never" --frames 4 --slices 0 -S :
refused 2 "unknown option '--fps'" "$script" "$fixture_target" "$work/never" --frames 4 --fps 30 -S :
refused 2 "'extra' is one too many" "$script" "$fixture_target" "$work/never" extra --frames 4 -S :
refused 2 "cannot read the host list" "$script" "$fixture_target" "$work/never" --frames 4 --hosts "$work/no hosts"
refused 1 "cannot read the position file" "$script" "$work/missing.pos" "$work/never" --frames 4 -S :
refused 1 "exists and is not a folder" "$script" "$fixture_target" "$fixture_target" --frames 4 -S :
finish
