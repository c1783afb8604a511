#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for a
# bounded time, starting from its seed corpus in the repository. A crash,
# a leak, a timeout or a broken property ends the run with a failure.
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(numbertext_parse numbertext_format exacttext_parse integertext inidocument)

build="$root/build-fuzz"
cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

for target in "${targets[@]}"; do
  # New inputs go to the build folder; the seeds in the repository stay as they are.
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/artifacts"
  log="$build/$target.log"
  echo "fuzzing $target for ${seconds} s"
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" "$corpus" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input that did it is in $build/artifacts/" >&2
    exit 1
  fi
  grep -E '^Done|stat::number_of_executed_units' "$log" | head -n 1
done
echo "fuzz: ${#targets[@]} passed, 0 failed"
