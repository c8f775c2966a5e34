#!/usr/bin/env bash
# Renders the flat colour example at 4096 x 4096 with multithreading off and on, and prints the rendering
# speed in megapixels per second (from the renderer's own rendering time, saving excluded) and the speed-up.
# PARVANE_BUILD_DIR chooses the build folder (default: build); BENCH_SIZE the image side (default 4096).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}
size=${BENCH_SIZE:-4096}
renderer="$build/PVN/Source/CmdRenderer/pvn-cmdrenderer"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
fi
if ! log=$(cmake --build "$build" --parallel "$(nproc)" --target pvn-cmdrenderer 2>&1); then
  echo "$log" >&2
  echo "cmdrenderer.sh: building the renderer failed" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
cp "$root/examples/filters/FlatColor.pvxml" "$work/FlatColor.pvxml"

task() {
  cat <<TASK
	<Task>
		<Image value="" width="$size" height="$size"/>
		<Selection value=""/>
		<Result path="out_$1.bmp" format="BMP"/>
		<RenderingOptions><UseMultithreading value="$1"/></RenderingOptions>
		<Filter value="FlatColor.pvxml"/>
		<Preset value="0"/>
	</Task>
TASK
}
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Tasks>'
  task false
  task true
  echo '</Tasks>'
} >"$work/tasks.xml"

output=$(cd "$work" && HOME="$work/home" TMPDIR="$work/tmp" "$renderer" tasks.xml | tr '\r' '\n')
mapfile -t seconds < <(grep -o 'Rendering completed in [0-9.e+-]* secs' <<<"$output" | awk '{print $4}')
if [[ ${#seconds[@]} -ne 2 ]]; then
  echo "cmdrenderer.sh: the renderer did not complete both renders:" >&2
  echo "$output" >&2
  exit 1
fi
awk -v one="${seconds[0]}" -v many="${seconds[1]}" -v size="$size" -v cpus="$(nproc)" 'BEGIN {
  mp = size * size / 1e6
  printf "image %dx%d (%.1f megapixels), %d processors\n", size, size, mp, cpus
  printf "multithreading off: %8.3f s  %8.2f megapixels/s\n", one, mp / one
  printf "multithreading on:  %8.3f s  %8.2f megapixels/s\n", many, mp / many
  printf "speed-up: %.2fx\n", one / many
}'
