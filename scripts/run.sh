#!/usr/bin/env bash
# Builds Quelvora and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target Quelvora -j"$(nproc)"
exec "$root/build/app/Quelvora"
