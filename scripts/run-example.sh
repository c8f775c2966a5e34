#!/usr/bin/env bash
# One command on a fresh machine: install what is missing, build the command-line
# renderer, render every shipped example task list and say where the images went.
# PARVANE_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}
cd "$root"
task_lists=(examples/tasks/*.xml)

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target pvn-cmdrenderer pvn-example-images

# The task lists name their files relative to the repository root.
cd "$root"
renderer="$build/PVN/Source/CmdRenderer/pvn-cmdrenderer"
# The source images of the image examples are written by our own generator.
"$build/PVN/Source/CmdRenderer/pvn-example-images" examples/output/images
for tasks in "${task_lists[@]}"; do
  "$renderer" "$tasks" | tr '\r' '\n' | sed '/% completed\.\.\.$/d'
done

echo
echo "run-example.sh: images written:"
cat "${task_lists[@]}" | grep -o 'path="[^"]*"' | sed 's/^path="//; s/"$//' | while read -r image; do
  if [[ -f "$image" ]]; then
    echo "  $root/$image ($(stat -c %s "$image") bytes)"
  else
    # selection_mismatch.xml shows how the renderer refuses a task: its result is never written.
    echo "  $root/$image (not written: its task was skipped, as reported above)"
  fi
done
