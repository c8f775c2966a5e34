#!/usr/bin/env bash
# Builds and runs the test suites under the sanitizers:
#   address  build-asan: AddressSanitizer + UndefinedBehaviorSanitizer, every
#            test but the fuzz replays (the command explorer's short runs,
#            label "explore", included)
#   replay   build-asan: the fuzz replays (label "fuzz"), every seed and
#            regression file of every fuzz target
#   thread   build-tsan: ThreadSanitizer, the tests labelled "tsan"
# Usage: scripts/sanitizers.sh [address|replay|thread]...
#   (default: address replay thread, which together cover the whole suite)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(address replay thread)

# Sanitizer builds test the code, not its speed: -O1 keeps them quick to build
# and run while keeping stack traces readable; -g1 keeps the line tables the
# reports need and leaves out the variables' descriptions. Benchmarks are not built.
# The AddressSanitizer tree is the largest (every test program links the whole engine with its instrumentation):
# it does without the test programs' precompiled headers, which would add 4 GB to it for a minute of build time.
configure() {
  local dir=$1 kind=$2 fuzz=ON no_pch=OFF
  [[ $kind == thread ]] && fuzz=OFF
  [[ $kind == address ]] && no_pch=ON
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_DISABLE_PRECOMPILE_HEADERS=$no_pch \
    -DPARVANE_SANITIZE="$kind" -DPARVANE_WERROR=ON -DPARVANE_BUILD_BENCH=OFF -DPARVANE_BUILD_FUZZ=$fuzz >/dev/null
}

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A single allocation above 16 GiB is a fault here, not a request to the
# kernel's overcommit (the fuzz replays set a tighter limit of their own).
# The runtime's tracking of dynamic TLS (the plug-in's thread-locals, loaded
# with dlopen) misreads this glibc's TLS blocks and LeakSanitizer's tracer then
# crashes at exit ("Tracer caught signal 11"); static TLS is still scanned.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:max_allocation_size_mb=16384:intercept_tls_get_addr=0}
# Qt and the other system libraries are not built with ThreadSanitizer: the handing over between their own
# threads (Qt's thread pool, which painting uses for large fills, synchronises through futexes) is invisible to
# it, so memory functions that they call are not checked; every access of our own code still is.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/tests/thread-sanitizer.supp}

for kind in "${kinds[@]}"; do
  case $kind in
    address|replay)
      dir=${PARVANE_ASAN_DIR:-$root/build-asan}
      configure "$dir" address
      cmake --build "$dir" --parallel "$jobs"
      if [[ $kind == address ]]; then select=(-LE fuzz); else select=(-L fuzz); fi
      bash "$root/scripts/seed-test-costs.sh" "$dir" address
      status=0
      ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 900 "${select[@]}" || status=$?
      ((status == 0)) || { python3 "$root/scripts/ctest-failures.py" "$dir"; exit $status; }
      ;;
    thread)
      dir=${PARVANE_TSAN_DIR:-$root/build-tsan}
      configure "$dir" thread
      cmake --build "$dir" --parallel "$jobs"
      # ThreadSanitizer needs the fixed memory layout it was built for; kernels
      # with more address-space randomisation than it supports get it switched
      # off for the run.
      run=()
      probe=$(mktemp -d)
      printf 'int main(){return 0;}\n' >"$probe/p.cpp"
      if g++ -fsanitize=thread "$probe/p.cpp" -o "$probe/p" 2>/dev/null && ! "$probe/p" >/dev/null 2>&1; then
        run=(setarch "$(uname -m)" -R)
      fi
      rm -rf "$probe"
      # The label selects the threading, environment, cache, rendering and TLS service tests.
      if [[ -z $(ctest --test-dir "$dir" -N -L tsan | grep -E '^ *Test *#') ]]; then
        echo "sanitizers: no tests labelled tsan yet"
      else
        bash "$root/scripts/seed-test-costs.sh" "$dir" thread
        status=0
        "${run[@]}" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600 -L tsan || status=$?
        ((status == 0)) || { python3 "$root/scripts/ctest-failures.py" "$dir"; exit $status; }
      fi
      ;;
    *)
      echo "usage: $0 [address|replay|thread]..." >&2
      exit 2
      ;;
  esac
done
