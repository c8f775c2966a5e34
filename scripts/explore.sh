#!/usr/bin/env bash
# Runs the command explorer over every window for a given time with new seeds: random sequences of a user's
# actions (menu commands, keys, clicks, drags, context menus, dialogs opened and cancelled, paths typed into file
# panels, clipboard contents of every kind pasted into text fields, every window squeezed to 1 x 1 and 50 x 30 and back between
# steps) in the main window, the filter editor over a filter of each kind, the curve editor, the input editor and
# the download window, on the offscreen platform.
# Usage: scripts/explore.sh <seconds> [steps per run] [window...]   (every window without a list)
#   PARVANE_EXPLORE_BUILD=0 runs the test program already built; PARVANE_BUILD_DIR names the build tree (build;
#   build-asan for an AddressSanitizer tree, whose reports end a run as a finding).
#   PARVANE_EXPLORE_JOBS=n runs n windows' runs in parallel (default 4).
# Each failing run's steps and findings go to <build>/explore/<window>_<seed>.log; a seed that failed belongs in
# the regression list of tests/Application/Explore/CommandExplorerTest.cpp once its fault is mended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -lt 1 ]]; then
  echo "usage: $0 <seconds> [steps per run]" >&2
  exit 2
fi
seconds=$1 steps=${2:-200}
shift $(( $# < 2 ? $# : 2 ))
build=${PARVANE_BUILD_DIR:-$root/build}
jobs=${PARVANE_EXPLORE_JOBS:-4}
if [[ ${PARVANE_EXPLORE_BUILD:-1} != 0 ]]; then
  # The machine is shared: ten jobs at most, none while the load is above 20.
  cmake --build "$build" --target Application_tests -- -j10 -l 20
fi
program=$build/tests/Application_tests
[[ -x $program ]] || program=$(find "$build/tests" -name Application_tests -type f -perm -u+x | head -1)
out=$build/explore
mkdir -p "$out"
windows=(MainWindow EditorSimple EditorLitSurface EditorGrouped EditorScripted CurveEditor InputEditor DownloadWindow)
[[ $# -gt 0 ]] && windows=("$@")
export QT_QPA_PLATFORM=offscreen
# The sanitizers' options of scripts/sanitizers.sh, for a sanitizer tree.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:max_allocation_size_mb=16384:intercept_tls_get_addr=0}
end=$(( $(date +%s) + seconds ))
# New seeds each run of the script: they start from the time.
seed=$(( $(date +%s) % 100000 * 100 ))
runs=0 failed=0
# Address randomisation is off for the runs where the system allows it, so that the program addresses of a
# critical error's stack in a finding's log resolve with addr2line against the build's program (load address
# 0x555555554000).
fixed=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R)
run_one() {
  local window=$1 seed=$2 log=$out/$1_$2.log
  if PARVANE_EXPLORE_SEEDS="$seed:1" PARVANE_EXPLORE_STEPS="$steps" timeout 300 "${fixed[@]}" "$program" \
       --gtest_filter="CommandExplorer*/*.*/${window}_${seed}" >"$log" 2>&1; then
    rm -f "$log"
  else
    echo "explore: $window seed $seed FAILED (steps in $log)"
    grep -E 'FINDING|seed [0-9]+:|^  step |ERROR: AddressSanitizer|runtime error:|SUMMARY:' "$log" | head -20 || true
    return 1
  fi
}
while [[ $(date +%s) -lt $end ]]; do
  pids=()
  for (( job = 0; job < jobs; ++job )); do
    window=${windows[$(( (runs + job) % ${#windows[@]} ))]}
    run_one "$window" $(( seed + runs + job )) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=$(( failed + 1 ))
  done
  runs=$(( runs + jobs ))
done
echo "explore: $runs runs of $steps steps over ${#windows[@]} windows in ${seconds}s, $failed failed"
[[ $failed -eq 0 ]]
