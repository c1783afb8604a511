#!/usr/bin/env bash
# Makes docs/zoom-strip.png: six frames of a zoom movie side by side, made
# by the program itself (--zoom with six frames is the movie's frames at 0,
# 20, ... 100 % of the path), from the start view down to a spiral beside a
# Misiurewicz point in the seahorse valley, 1e-100 wide, at limit 12000.
#   scripts/zoom-strip.sh [BUILD_FOLDER] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
output=${2:-$root/docs/zoom-strip.png}
cmake --build "$build" --target Quelvora JoinFrames -j3 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/spiral.pos" <<'POSITION'
[window]
topleft.rel=-0.77486812964562892515741947561975368748987219509577337318829245720540959563502951690269339643111698914887527121
topleft.img=-0.77486812964562892515741947561975368748987219509577337318829245720540959563502951690269339643111698904887527121
bottomright.rel=0.13462280684252935258504736776646015202335725865722441906979047899800905354250157477259115344574721029815670091
bottomright.img=0.13462280684252935258504736776646015202335725865722441906979047899800905354250157477259115344574721039815670091
iter=12000
r=1
g=2
b=3
POSITION
LC_ALL=C.UTF-8 "$build/app/Quelvora" --zoom "$work/spiral.pos" "$work/frames" --frames 6 --size 256x144 --quiet
"$build/tools/JoinFrames" "$output" "$work"/frames/frame-*.png
echo "$output"
