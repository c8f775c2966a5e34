#!/usr/bin/env bash
# One command on a fresh machine: install what is missing, build the command-line
# renderer, render the shipped example task list and say where the images went.
# PARVANE_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}
tasks=examples/tasks/flat_color.xml

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pvn-cmdrenderer

# The task list names its files relative to the repository root.
cd "$root"
renderer="$build/PVN/Source/CmdRenderer/pvn-cmdrenderer"
"$renderer" "$tasks" | tr '\r' '\n' | sed '/% completed\.\.\.$/d'

echo
echo "run-example.sh: images written:"
grep -o 'path="[^"]*"' "$tasks" | sed 's/^path="//; s/"$//' | while read -r image; do
  if [[ -f "$image" ]]; then
    echo "  $root/$image ($(stat -c %s "$image") bytes)"
  else
    echo "  $root/$image (missing)"
    exit 1
  fi
done
