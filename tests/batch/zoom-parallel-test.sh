#!/usr/bin/env bash
# scripts/zoom-parallel.sh with GNU Parallel running the slices on this
# machine (-S :, so no ssh): the slices add up to a single run's frames,
# into a folder whose name has a space and quotes; a second run renders only
# what is missing; a failing slice fails the run; bad command lines are
# refused before anything runs.
#   zoom-parallel-test.sh <Quelvora> <source folder>
set -euo pipefail
quelvora=$1
script=$2/scripts/zoom-parallel.sh
command -v parallel >/dev/null || {
  echo "SKIP: GNU Parallel is not installed (scripts/install-deps.sh --tests installs it)"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/batch-fixture.sh"

folder="$work/it's a \"zoom\""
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

status=0
"$script" "$fixture_target" "$work/failing" --frames "$fixture_frames" --slices "$fixture_slices" -S : \
  --program /bin/false 2>/dev/null || status=$?
[ "$status" -ne 0 ] || fail "a run whose slices fail exited 0"

refused 2 "no hosts given" "$script" "$fixture_target" "$work/never" --frames 4
refused 2 "--frames '1' is not a number from 2" "$script" "$fixture_target" "$work/never" --frames 1 -S :
refused 2 "--frames needs a value" "$script" "$fixture_target" "$work/never" --frames --size 64 -S :
refused 2 "--size '64y36' is not W or WxH" "$script" "$fixture_target" "$work/never" --frames 4 --size 64y36 -S :
refused 2 "--slices '0' is not a number" "$script" "$fixture_target" "$work/never" --frames 4 --slices 0 -S :
refused 2 "unknown option '--fps'" "$script" "$fixture_target" "$work/never" --frames 4 --fps 30 -S :
refused 2 "'extra' is one too many" "$script" "$fixture_target" "$work/never" extra --frames 4 -S :
refused 2 "cannot read the host list" "$script" "$fixture_target" "$work/never" --frames 4 --hosts "$work/no hosts"
refused 1 "cannot read the position file" "$script" "$work/missing.pos" "$work/never" --frames 4 -S :
refused 1 "exists and is not a folder" "$script" "$fixture_target" "$fixture_target" --frames 4 -S :
finish
