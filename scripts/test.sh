#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build, once
# with AddressSanitizer and UndefinedBehaviorSanitizer, then three minutes of
# random input for that build's program (scripts/monkey.sh;
# QUELVORA_MONKEY_SECONDS and QUELVORA_MONKEY_SEED change them), then the
# render engine's own tests once more with ThreadSanitizer, then each fuzz
# target for a minute (QUELVORA_FUZZ_SECONDS to change that).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" ${labels:+-L "$labels"}
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVORA_SANITIZE=ON
QUELVORA_MONKEY_BUILD="$root/build-sanitize" "$root/scripts/monkey.sh"
labels=engine \
  run_suite "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVORA_TSAN=ON
"$root/scripts/fuzz.sh" "${QUELVORA_FUZZ_SECONDS:-60}"
