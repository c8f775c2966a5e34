#!/usr/bin/env bash
# Makes the current renders of example task lists their reference pictures (tests/data/references/<task
# list>/), on purpose: look at every picture it writes before committing it, since a reference of a wrong
# picture only freezes the fault.
# Usage: scripts/update-references.sh [task list ...]   (names under examples/tasks/, default: all of them)
# PARVANE_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
fi
cmake --build "$build" --target pvn-reference-check pvn-cmdrenderer pvn-example-images >/dev/null

task_lists=()
if [[ $# -eq 0 ]]; then
  task_lists=("$root"/examples/tasks/*.xml)
else
  for name in "$@"; do
    name=$(basename "$name")
    [[ "$name" == *.xml ]] || name="$name.xml"
    if [[ ! -f "$root/examples/tasks/$name" ]]; then
      echo "update-references.sh: no task list examples/tasks/$name" >&2
      exit 1
    fi
    task_lists+=("$root/examples/tasks/$name")
  done
fi

for task_list in "${task_lists[@]}"; do
  echo "== $(basename "$task_list")"
  "$build/tests/pvn-reference-check" --update --renderer "$build/PVN/Source/CmdRenderer/pvn-cmdrenderer" \
    --example-images "$build/PVN/Source/CmdRenderer/pvn-example-images" --examples "$root/examples" \
    --references "$root/tests/data/references" "$task_list"
done
echo "update-references.sh: look at every picture above before committing it (git status tests/data/references)."
