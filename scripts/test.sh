#!/usr/bin/env bash
# One command on a fresh machine: install what is missing, build, run every test.
# Stages: the normal suite, then the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threading tests under ThreadSanitizer, and
# the fuzz corpora replayed under AddressSanitizer (scripts/sanitizers.sh).
# PARVANE_SANITIZERS=0 stops after the normal suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}

stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: stage '$name' passed in $((SECONDS - start)) s"
}

normal_suite() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
}

bash "$root/scripts/setup.sh"
stage normal normal_suite
if [[ ${PARVANE_SANITIZERS:-1} != 0 ]]; then
  stage address bash "$root/scripts/sanitizers.sh" address
  stage thread bash "$root/scripts/sanitizers.sh" thread
  stage replay bash "$root/scripts/sanitizers.sh" replay
fi
