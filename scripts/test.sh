#!/usr/bin/env bash
# Sets up, builds, starts the test servers and runs every test; exits with the tests' status.
#
#   scripts/test.sh [CTEST_ARGS...]      e.g. scripts/test.sh -L unit
#
# TABUVERT_SANITIZE=1 also builds build-asan/ with AddressSanitizer and UBSan and runs the
# unit-labelled tests there. Servers this script starts are stopped on every exit path; servers
# already running for this checkout are used and left running.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

"$ROOT/scripts/setup.sh" build

started=0
cleanup() {
  if [ "$started" = 1 ]; then
    "$ROOT/scripts/test-servers.sh" stop || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if env_lines="$("$ROOT/scripts/test-servers.sh" env 2>/dev/null)"; then
  echo "test: using the running test servers" >&2
else
  started=1
  env_lines="$("$ROOT/scripts/test-servers.sh" start)"
fi
eval "$env_lines"

# Window-face tests draw off screen; no display is needed.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

status=0
ctest --test-dir build --output-on-failure -j2 "$@" || status=$?

if [ "${TABUVERT_SANITIZE:-0}" = "1" ]; then
  "$ROOT/scripts/setup.sh" build-asan -DTABUVERT_SANITIZE=ON -DTABUVERT_GUI=OFF
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    ctest --test-dir build-asan --output-on-failure -j2 -L unit || status=$?
fi

exit "$status"
