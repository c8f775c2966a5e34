#!/usr/bin/env bash
# How the renderer's processor time grows from one rendering thread to all: for each row (a filter on a
# BENCH_SIZE x BENCH_SIZE picture, default 4096, from an 8-bit plasma, to an uncompressed 8-bit TIFF so that no
# codec dilutes the rendering), BENCH_PAIRS (default 5) alternating runs on one thread and on all, each timed
# by `perf stat -e task-clock,instructions` (falling back to the process's user + system time without perf),
# with the load average before each run. Prints per row the median CPU seconds of each side, their ratio, the
# instructions' ratio (the work done; a ratio of CPU above it is time spent waiting on memory, on locks or
# spinning) and the peak resident memory.
#
# Usage: bench/threads.sh [row ...]   rows: pass-through gaussian desaturate threshold perlin (default: all)
# PARVANE_BUILD_DIR chooses the build folder (default: build); BENCH_RENDERER another renderer binary to time
# (a copy of an earlier build, say). BENCH_FORMAT=png reads the plasma PNG itself and writes an 8-bit PNG at zlib
# level 1, as the side-by-side rows of bench/peers.sh do, instead of the TIFFs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}
size=${BENCH_SIZE:-4096}
pairs=${BENCH_PAIRS:-5}
format=${BENCH_FORMAT:-tif}
renderer=$(realpath "${BENCH_RENDERER:-$build/PVN/Source/CmdRenderer/pvn-cmdrenderer}")
[[ -x "$renderer" ]] || { echo "threads.sh: no renderer at $renderer" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
cc -O2 -o "$work/plasma_png" "$root/bench/tools/plasma_png.c" -lpng
"$work/plasma_png" "$size" "$work/plasma.png"

declare -A filter=([pass-through]=ImagePassThrough.pvxml [gaussian]=blurs/GaussianPeer.pvxml
                   [desaturate]=color/Desaturate.pvxml [threshold]=color/Threshold.pvxml
                   [perlin]=noises/PerlinPeerNoEdges.pvxml)
rows=("$@")
[[ ${#rows[@]} -gt 0 ]] || rows=(pass-through gaussian desaturate threshold perlin)

# task FILE SOURCE FILTER RESULT MULTITHREADED [FORMAT OPTIONS]: writes a task list of one task (default: an
# uncompressed 8-bit TIFF).
task() {
  local image
  set -- "$1" "$2" "$3" "$4" "$5" "${6:-TIF}" \
    "${7:-<BitDepth value=\"8\"/><ImageCompression value=\"NONE\"/><IncludeTransparency value=\"false\"/>}"
  if [[ -n "$2" ]]; then image="<Image value=\"$2\"/>"; else image="<Image value=\"\" width=\"$size\" height=\"$size\"/>"; fi
  cat >"$1" <<TASKS
<?xml version="1.0" encoding="utf-8"?>
<Tasks>
	<Task>
		$image
		<Selection value=""/>
		<Result path="$4" format="$6"><Options>$7</Options></Result>
		<RenderingOptions>
			<UseMultithreading value="$5"/>
			<Dither value="false"/>
		</RenderingOptions>
		<Filter value="$root/examples/filters/$3"/>
		<Preset value="0"/>
		<Gamma><GammaValue value="1"/><GammaCorrection value="false"/></Gamma>
	</Task>
</Tasks>
TASKS
}

# The TIFF source of the image rows, written by the renderer itself from the plasma.
task "$work/source.xml" "$work/plasma.png" ImagePassThrough.pvxml "$work/source.tif" true
(cd "$work" && HOME="$work/home" TMPDIR="$work/tmp" "$renderer" source.xml >/dev/null)

# run TASKFILE: prints "cpu_seconds instructions peak_kib load".
run() {
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  (cd "$work" && HOME="$work/home" TMPDIR="$work/tmp" python3 - "$renderer" "$1" "$load" <<'PYTHON'
import os, re, resource, shutil, subprocess, sys
renderer, tasks, load = sys.argv[1:4]
command = [renderer, tasks]
perf = shutil.which("perf")
if perf:
    command = [perf, "stat", "-x", ",", "-e", "task-clock,instructions", "-o", "perf.txt", "--"] + command
output = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
if "Tasks completed 1. Tasks failed 0." not in output:
    sys.exit("threads.sh: the render failed:\n" + output)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu, instructions = usage.ru_utime + usage.ru_stime, 0
if perf:
    for line in open("perf.txt"):
        fields = line.strip().split(",")
        if len(fields) > 2 and fields[2].startswith("task-clock"):
            cpu = float(fields[0]) / 1000.0
        elif len(fields) > 2 and fields[2].startswith("instructions") and fields[0].replace(".", "").isdigit():
            instructions = int(float(fields[0]))
print(f"{cpu:.3f} {instructions} {usage.ru_maxrss} {load}")
PYTHON
  )
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%s processors, %s x %s, %s alternating pairs; CPU seconds (task clock), medians\n\n' "$(nproc)" "$size" "$size" "$pairs"
printf '| row | 1 thread | all threads | CPU ratio | instructions ratio | peak MiB 1 / all | load |\n'
printf '|---|---|---|---|---|---|---|\n'
for row in "${rows[@]}"; do
  [[ -n "${filter[$row]:-}" ]] || { echo "threads.sh: no row $row" >&2; exit 1; }
  source="$work/source.tif"
  result=(TIF)
  if [[ $format == png ]]; then
    source="$work/plasma.png"
    result=(PNG '<BitDepth value="8"/><ImageCompression value="FAST"/><IncludeTransparency value="false"/>')
  fi
  [[ $row == perlin ]] && source=""
  task "$work/one.xml" "$source" "${filter[$row]}" "$work/one.$format" false "${result[@]}"
  task "$work/all.xml" "$source" "${filter[$row]}" "$work/all.$format" true "${result[@]}"
  : >"$work/one.txt"
  : >"$work/all.txt"
  for ((pair = 0; pair < pairs; ++pair)); do
    run one.xml >>"$work/one.txt"
    run all.xml >>"$work/all.txt"
  done
  cmp -s "$work/one.$format" "$work/all.$format" || echo "threads.sh: $row: one thread and all give different bytes" >&2
  one_cpu=$(cut -d' ' -f1 "$work/one.txt" | median)
  all_cpu=$(cut -d' ' -f1 "$work/all.txt" | median)
  one_ins=$(cut -d' ' -f2 "$work/one.txt" | median)
  all_ins=$(cut -d' ' -f2 "$work/all.txt" | median)
  one_peak=$(cut -d' ' -f3 "$work/one.txt" | median)
  all_peak=$(cut -d' ' -f3 "$work/all.txt" | median)
  loads=$(cat "$work/one.txt" "$work/all.txt" | cut -d' ' -f4 | sort -g | sed -n '1p;$p' | paste -sd- -)
  awk -v row="$row" -v a="$one_cpu" -v b="$all_cpu" -v ia="$one_ins" -v ib="$all_ins" -v pa="$one_peak" \
      -v pb="$all_peak" -v load="$loads" 'BEGIN {
    printf "| %s | %.3f | %.3f | %.3f | %s | %.0f / %.0f | %s |\n", row, a, b, b / a,
           (ia > 0 ? sprintf("%.3f", ib / ia) : "n/a"), pa / 1024, pb / 1024, load }'
done
