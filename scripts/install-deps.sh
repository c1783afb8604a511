#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: those the build and the
# program need, and with --tests also those of the tests and the package
# checks. Uses sudo when not run as root.
set -euo pipefail

build_packages=(
  g++ make cmake
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev libxkbcommon-dev
  fonts-dejavu-core
  libmpfr-dev libgmp-dev
  libpng-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
)

test_packages=(
  xvfb xauth xdotool imagemagick openbox libxcb1-dev xclip
  desktop-file-utils appstream shared-mime-info libxml2-utils man-db dpkg-dev lintian
  clang libclang-rt-14-dev
  dbus at-spi2-core python3-gi python3-pyatspi locales
  munge slurmctld slurmd slurm-client parallel openssh-server ffmpeg
)

packages=("${build_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
