#!/usr/bin/env bash
# One command on a fresh machine: install what is missing, build, run every test.
# Stages: the normal suite, then one fuzz target built by the fuzz command
# (scripts/fuzz.sh: clang with libFuzzer) and run once over its seeds, the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz corpora
# replayed under AddressSanitizer, and the threading tests under ThreadSanitizer
# (scripts/sanitizers.sh).
# PARVANE_SANITIZERS=0 stops after the normal suite. PARVANE_DISCARD_BUILDS=1 (set
# by CI) removes each build tree once its stages have passed, so that a machine
# never holds more than one of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}

stage() {
  local name=$1 start=$SECONDS
  shift
  # A build that fills the disk fails with a compiler's write error: the free space at each stage's start tells.
  echo "test.sh: stage '$name' starts with $(df -h --output=avail "$root" | tail -1 | tr -d ' ') free on the disk"
  "$@"
  echo "test.sh: stage '$name' passed in $((SECONDS - start)) s"
}

# The suite's build keeps line tables only (-g1): stack traces stay readable and the
# build takes a quarter less time than with full debug information.
normal_suite() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
  bash "$root/scripts/seed-test-costs.sh" "$build" normal
  local status=0
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900 || status=$?
  # The log's end names the failed tests; their reasons follow it.
  ((status == 0)) || python3 "$root/scripts/ctest-failures.py" "$build"
  return $status
}

bash "$root/scripts/setup.sh"
discard() {
  if [[ ${PARVANE_DISCARD_BUILDS:-0} == 1 ]]; then
    rm -rf "$1"
    echo "test.sh: removed $1"
  fi
}

# The other stages build with g++: a fault that only clang finds would leave the fuzz command broken unseen. One
# small target (the two lowest modules and the image readers) keeps its toolchain building; the replay stage
# runs every target's inputs.
fuzz_command() {
  PARVANE_FUZZ_DIR=$fuzz_build bash "$root/scripts/fuzz.sh" image_png 10 -runs=0
}

stage normal normal_suite
discard "$build"
if [[ ${PARVANE_SANITIZERS:-1} != 0 ]]; then
  fuzz_build=${PARVANE_FUZZ_DIR:-$root/build-fuzz}
  stage fuzz fuzz_command
  discard "$fuzz_build"
  stage address bash "$root/scripts/sanitizers.sh" address
  stage replay bash "$root/scripts/sanitizers.sh" replay
  discard "${PARVANE_ASAN_DIR:-$root/build-asan}"
  stage thread bash "$root/scripts/sanitizers.sh" thread
  discard "${PARVANE_TSAN_DIR:-$root/build-tsan}"
fi
