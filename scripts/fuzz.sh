#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) for a given time.
# Usage: scripts/fuzz.sh <target> <seconds> [libFuzzer options...]
#   targets: the fuzz/<target>.cpp files (image_png, xml_filter, ...)
#   PARVANE_FUZZ_JOBS=n runs n processes in parallel (default 1).
#   PARVANE_FUZZ_BUILD=0 runs the program already built (for several targets
#   at once after one build of build-fuzz).
#   CMAKE_BUILD_PARALLEL_LEVEL=n builds with n jobs (default: one per processor).
# New inputs go to build-fuzz/corpus/<target>; crashes, leaks, timeouts and
# out-of-memory inputs to build-fuzz/artifacts/<target>/. Keep every input
# that failed under fuzz/regressions/<target>/ (CI replays them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -lt 2 ]]; then
  echo "usage: $0 <target> <seconds> [libFuzzer options...]" >&2
  echo "targets: $(cd "$root/fuzz" && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||' | grep -v -e ReplayMain -e FuzzSupport -e MakeCorpus | tr '\n' ' ')" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
build=${PARVANE_FUZZ_DIR:-$root/build-fuzz}
# Allocation and release stacks are not recorded while fuzzing: recording them takes a large part of each run of
# the readers that allocate much. A failing input is kept, and its replay under the sanitizers
# (scripts/sanitizers.sh replay) reports them. ASAN_OPTIONS set by the caller is used as it is.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
jobs=${PARVANE_FUZZ_JOBS:-1}

if [[ ${PARVANE_FUZZ_BUILD:-1} != 0 ]]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DPARVANE_SANITIZE=address -DPARVANE_LIBFUZZER=ON \
    -DPARVANE_BUILD_TESTS=OFF -DPARVANE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "fuzz_$target"
fi

work=$build/corpus/$target artifacts=$build/artifacts/$target
mkdir -p "$work" "$artifacts"
inputs=("$work" "$root/fuzz/corpus/$target")
[[ -d $root/fuzz/regressions/$target ]] && inputs+=("$root/fuzz/regressions/$target")
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=1024
  -print_final_stats=1 -artifact_prefix="$artifacts/")
[[ -f $root/fuzz/dict/$target.dict ]] && options+=(-dict="$root/fuzz/dict/$target.dict")
if [[ $jobs -gt 1 ]]; then
  options+=(-fork="$jobs" -ignore_crashes=0)
fi

cd "$build"
set +e
"$build/fuzz/fuzz_$target" "${options[@]}" "$@" "${inputs[@]}" 2>&1 | tee "$build/fuzz_$target.log" |
  grep -v -E '^#[0-9]+.*(NEW|REDUCE|pulse)'
status=${PIPESTATUS[0]}
set -e
# Executions: the final statistics of a single process, else the fork
# supervisor's last "#<runs>" line.
# (A fork run prints no statistics: grep finding nothing must not end the script.)
runs=$({ grep -E '^stat::number_of_executed_units' "$build/fuzz_$target.log" || true; } | awk '{s+=$2} END {print s+0}')
if [[ $runs -eq 0 ]]; then
  runs=$(grep -o -E '^#[0-9]+' "$build/fuzz_$target.log" | tr -d '#' | sort -n | tail -1)
fi
echo "fuzz: $target: ${runs:-0} executions in ${seconds}s, exit status $status"
exit "$status"
