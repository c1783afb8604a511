#!/usr/bin/env bash
# Random input for the real program, as a person at the keyboard would give
# it: the sanitizer build under Xvfb with openbox, seeded and checked as it
# goes (tests/monkey/). Builds what it needs first.
#   scripts/monkey.sh                      3 minutes, a new seed
#   QUELVORA_MONKEY_SECONDS=3600 scripts/monkey.sh
#   QUELVORA_MONKEY_SEED=1234 scripts/monkey.sh          the same actions again
#   scripts/monkey.sh --replay build-sanitize/monkey/actions.log
# QUELVORA_MONKEY_BUILD names another build folder (default build-sanitize).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELVORA_MONKEY_BUILD:-$root/build-sanitize}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVORA_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target Quelvora WmProtocols >/dev/null

arguments=(--seconds "${QUELVORA_MONKEY_SECONDS:-180}")
[ -n "${QUELVORA_MONKEY_SEED:-}" ] && arguments+=(--seed "$QUELVORA_MONKEY_SEED")
# Debian's own interpreter where there is one: the monkey needs only its
# standard library.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
exec "$python" -B "$root/tests/monkey/monkey.py" \
  --binary "$build/app/Quelvora" \
  --wm-protocols "$build/tools/WmProtocols" \
  --lsan-suppressions "$root/tests/e2e/lsan.supp" \
  --log-dir "$build/monkey" \
  "${arguments[@]}" "$@"
