#!/usr/bin/env bash
# Times our command-line renderer against the peer tools that do the same operation (libvips, GEGL, G'MIC,
# ImageMagick, from Debian; installed here when missing, the tests never need them) at 4096 x 4096, with one
# thread and with all threads, one run each, and prints a table: per tool the wall time and the CPU time (user
# + system of the tool and every process it ran), our rendering time alone (the renderer reports it; the rest
# of our time is loading and saving), and our wall and CPU times divided by the best peer's. The large-picture
# rows and the uncompressed TIFF rows add each tool's peak resident memory. The peers run at nice 5, as our
# rendering threads do (our loading and saving run at 0). Where the operations are the same the pictures are
# compared with pvn-imgcmp (tolerance per row); otherwise the row says "timing only". The load average is printed before and after the rows: on a
# shared machine compare the ratios within one run, and the CPU times rather than the wall times.
#
# Usage: bench/peers.sh [row ...]   (row function names, default: every row of the table below)
# PARVANE_BUILD_DIR chooses the build folder (default: build); BENCH_SIZE the image side (default 4096). The
# large-picture rows (row_large_16000, row_large_30000) run only when named, with all threads only.
#
# Adding a row: in bench/peers/rows.sh, write a function that calls `row`, then `ours` and one `peer` per peer
# tool (see the rows there), and add its name to `rows`. Where no peer does the operation, time a hand-written C
# loop of the same maths as a peer (`peer "C loop" program args`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}
size=${BENCH_SIZE:-4096}
all_threads=$(nproc)

# ---- Peers ----

install_peers() {
  local packages=(libvips-tools gegl gmic imagemagick) missing=() p status
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "peers.sh: installing ${missing[*]}"
  local sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
install_peers

# Debian's ImageMagick 6 by its own name: another "convert" may come first on the PATH.
magick=$(command -v convert-im6.q16 || command -v magick || echo /usr/bin/convert)
# The program each peer column runs, to tell a missing peer from a failing one.
declare -A peer_program=([vips]=vips [gegl]=gegl [gmic]=gmic [magick]="$magick")

# ---- Our renderer ----

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
fi
if ! log=$(cmake --build "$build" --parallel "$(nproc)" --target pvn-cmdrenderer pvn-imgcmp pvn-curve-loop 2>&1); then
  echo "$log" >&2
  echo "peers.sh: building the renderer failed" >&2
  exit 1
fi
renderer="$build/PVN/Source/CmdRenderer/pvn-cmdrenderer"
imgcmp="$build/tests/pvn-imgcmp"
curve_loop="$build/bench/pvn-curve-loop"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/out"

# timed RESULT NICENESS COMMAND...: runs the command at that niceness and writes "wall cpu peak" to RESULT: seconds,
# user + system seconds of the command and all it waited for, and the peak resident KiB of the largest of its
# processes. A shell function of this script runs in a shell of its own that knows the script's functions and
# the variables they read. Exits with the command's status.
timed() {
  local result=$1 niceness=$2
  shift 2
  if declare -F "$1" >/dev/null; then
    set -- bash -c "$(declare -f); $(declare -p size work magick); \"\$@\"" bash "$@"
  fi
  python3 - "$result" "$niceness" "$@" <<'PYTHON'
import os, resource, subprocess, sys, time
result, niceness, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
start = time.monotonic()
status = subprocess.call(command, preexec_fn=lambda: os.nice(niceness))
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(result, "w") as f:
    f.write(f"{wall:.3f} {usage.ru_utime + usage.ru_stime:.3f} {usage.ru_maxrss}\n")
sys.exit(status)
PYTHON
}
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# The source picture of the loading rows: a 16-bit RGB plasma fractal, like a photograph in how it compresses.
source="$work/source.png"
"$magick" -seed 1 -size "${size}x${size}" plasma:fractal -depth 16 "PNG48:$source"

# ---- Rows ----
# row TITLE EXTENSION TOLERANCE   starts a row: its results are files with that extension; TOLERANCE is the
#                                 largest sample difference (0..1) of a peer's picture from ours, or "timing only".
# ours SOURCE FILTER FORMAT [OPTIONS]
#                                 our renderer on one task: SOURCE "image" (the source picture) or "empty" (a
#                                 blank size x size picture), a filter of examples/filters, a result format
#                                 and its option items; without gamma correction and without dithering, as the
#                                 peers do.
# peer NAME COMMAND...            a peer's command; @IN@ and @OUT@ in its words stand for the source picture and
#                                 the result file. NAME is the table's column.

# The rows themselves.
source "$root/bench/peers/rows.sh"

# ---- Running a row ----

columns=()            # the peer columns, in order of first use
declare -A cell=()    # "row,threads,column" -> seconds, "n/a" or "failed"
declare -A check=()   # row -> the pictures' verdict
current=""            # the running row's title
extension=""
tolerance=""
threads=1

row() {
  current=$1
  extension=$2
  tolerance=$3
}

ours() {
  local kind=$1 filter=$2 format=$3 options=${4:-} image out="$work/out/ours.$extension" output
  if [[ $kind == image ]]; then
    image="<Image value=\"$source\"/>"
  elif [[ $kind == image:* ]]; then
    image="<Image value=\"${kind#image:}\"/>"
  else
    image="<Image value=\"\" width=\"$size\" height=\"$size\"/>"
  fi
  cat >"$work/tasks.xml" <<TASKS
<?xml version="1.0" encoding="utf-8"?>
<Tasks>
	<Task>
		$image
		<Selection value=""/>
		<Result path="$out" format="$format"><Options>$options</Options></Result>
		<RenderingOptions>
			<UseMultithreading value="$([[ $threads == 1 ]] && echo false || echo true)"/>
			<Dither value="false"/>
		</RenderingOptions>
		<Filter value="$root/examples/filters/$filter"/>
		<Preset value="0"/>
		<Gamma><GammaValue value="1"/><GammaCorrection value="false"/></Gamma>
	</Task>
</Tasks>
TASKS
  rm -f "$out"
  output=$(cd "$work" && HOME="$work/home" TMPDIR="$work/tmp" timed "$work/time" 0 "$renderer" tasks.xml 2>&1 |
    tr '\r' '\n') || true
  if [[ ! -f "$out" ]] || ! grep -q 'Tasks completed 1\. Tasks failed 0\.' <<<"$output"; then
    echo "peers.sh: our renderer failed on \"$current\":" >&2
    echo "$output" | grep -v '% completed' >&2
    cell["$current,$threads,ours"]=failed
    cell["$current,$threads,render"]=failed
    return
  fi
  cell["$current,$threads,ours"]=$(cat "$work/time")
  cell["$current,$threads,render"]=$(grep -o 'Rendering completed in [0-9.e+-]* secs' <<<"$output" |
    awk '{ printf "%.3f", $4 }')
}

# loop ARGS...                    in our place, pvn-curve-loop with ARGS, then the thread count, the source
#                                 picture and the result; its mapping time goes to the render column.
loop() {
  local out="$work/out/ours.$extension" output
  rm -f "$out"
  if ! output=$(timed "$work/time" 0 "$curve_loop" "$@" "$threads" "$source" "$out" 2>&1); then
    echo "peers.sh: the loop failed on \"$current\":" >&2
    echo "$output" >&2
    cell["$current,$threads,ours"]=failed
    cell["$current,$threads,render"]=failed
    return
  fi
  cell["$current,$threads,ours"]=$(cat "$work/time")
  cell["$current,$threads,render"]=$(grep -o 'Mapping completed in [0-9.e+-]* secs' <<<"$output" |
    awk '{ printf "%.3f", $4 }')
}

peer() {
  local name=$1 word out="$work/out/$1.$extension"
  shift
  [[ " ${columns[*]} " == *" $name "* ]] || columns+=("$name")
  local program=${peer_program[$name]:-$1}
  if ! command -v "$program" >/dev/null; then
    cell["$current,$threads,$name"]=n/a
    return
  fi
  local command=()
  for word in "$@"; do
    word=${word//@IN@/$peer_source}
    command+=("${word//@OUT@/$out}")
  done
  rm -f "$out"
  if ! (export VIPS_CONCURRENCY=$threads GEGL_THREADS=$threads OMP_NUM_THREADS=$threads \
          MAGICK_THREAD_LIMIT=$threads
        cd "$work/tmp" && timed "$work/time" 5 "${command[@]}") >"$work/peer.log" 2>&1 || [[ ! -s "$out" ]]; then
    echo "peers.sh: $name failed on \"$current\":" >&2
    cat "$work/peer.log" >&2
    cell["$current,$threads,$name"]=failed
    return
  fi
  cell["$current,$threads,$name"]=$(cat "$work/time")
}

# Compares every peer's picture of the row's last run with ours.
check_pictures() {
  local ours_out="$work/out/ours.$extension" name verdict="" result
  if [[ $tolerance == "timing only" || $tolerance == "not compared" ]]; then
    check["$current"]=$tolerance
    return
  fi
  if [[ ! -f $ours_out ]]; then
    check["$current"]="no picture of ours"
    return
  fi
  for name in "${columns[@]}"; do
    [[ -f "$work/out/$name.$extension" ]] || continue
    if result=$("$imgcmp" --max "$tolerance" --mean "$tolerance" "$ours_out" "$work/out/$name.$extension" 2>&1); then
      verdict+="$name same, "
    else
      verdict+="$name DIFFERS ($(grep -o 'max difference [0-9.e+-]*' <<<"$result" || echo "$result")), "
    fi
  done
  check["$current"]=${verdict%, }
}

selected=("$@")
[[ $# -gt 0 ]] || selected=("${rows[@]}")
done_rows=()
declare -A row_threads=()   # row title -> the thread counts it ran with
declare -A row_memory=()    # row title -> 1 when the table shows its peak memory
load_before=$(load_average)
for function in "${selected[@]}"; do
  if ! declare -F "$function" >/dev/null; then
    echo "peers.sh: no row $function (rows: ${rows[*]} ${large_rows[*]})" >&2
    exit 1
  fi
  counts=("$all_threads" 1)
  large=0
  [[ " ${large_rows[*]} " == *" $function "* ]] && large=1 && counts=("$all_threads")
  for threads in "${counts[@]}"; do
    peer_source=$source
    "$function"
    if [[ $threads == "${counts[0]}" ]]; then
      check_pictures
    fi
  done
  rm -f "$work"/out/*
  done_rows+=("$current")
  row_threads["$current"]=${counts[*]}
  [[ $large == 1 || " ${memory_rows[*]} " == *" $function "* ]] && row_memory["$current"]=1
done
load_after=$(load_average)

# ---- The table ----

# A cell "wall cpu peak" as "wall/cpu" (and "/peak MiB" in the memory rows); other values as they are.
format_cell() {
  local value=$1 memory=$2
  if [[ $value =~ ^[0-9.]+\ [0-9.]+\ [0-9]+$ ]]; then
    read -r wall cpu peak <<<"$value"
    if [[ $memory == 1 ]]; then
      printf '%s/%s/%dM' "$wall" "$cpu" $((peak / 1024))
    else
      printf '%s/%s' "$wall" "$cpu"
    fi
  else
    printf '%s' "$value"
  fi
}
# Field 1 (wall) or 2 (cpu) of a cell, empty for a cell without times.
field() { [[ $1 =~ ^[0-9.]+\ [0-9.]+\ [0-9]+$ ]] && cut -d' ' -f"$2" <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

printf 'image %dx%d, %d processors, one run each; wall/CPU seconds (CPU: user + system; render: our rendering time\n' \
  "$size" "$size" "$all_threads"
printf 'without loading and saving; memory rows add the peak resident MiB); load average %s before, %s after\n\n' \
  "$load_before" "$load_after"
header=$(printf '%-34s %7s %22s %8s' operation threads ours render)
for name in "${columns[@]}"; do header+=$(printf ' %22s' "$name"); done
header+=$(printf ' %9s %9s  %s' wall/best cpu/best pictures)
echo "$header"
for title in "${done_rows[@]}"; do
  memory=${row_memory[$title]:-0}
  for threads in $(tr ' ' '\n' <<<"${row_threads[$title]}" | sort -n); do
    ours_cell=${cell[$title,$threads,ours]:-n/a}
    line=$(printf '%-34s %7s %22s %8s' "$title" "$threads" "$(format_cell "$ours_cell" "$memory")" \
      "${cell[$title,$threads,render]:-}")
    best_wall="" best_cpu=""
    for name in "${columns[@]}"; do
      value=${cell[$title,$threads,$name]:-n/a}
      line+=$(printf ' %22s' "$(format_cell "$value" "$memory")")
      wall=$(field "$value" 1 || true)
      cpu=$(field "$value" 2 || true)
      if [[ -n $wall ]]; then
        if [[ -z $best_wall ]] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall=$wall; fi
        if [[ -z $best_cpu ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu=$cpu; fi
      fi
    done
    wall_ratio=n/a cpu_ratio=n/a
    if [[ -n $best_wall ]] && ours_wall=$(field "$ours_cell" 1); then
      wall_ratio=$(ratio "$ours_wall" "$best_wall")
      cpu_ratio=$(ratio "$(field "$ours_cell" 2)" "$best_cpu")
    fi
    line+=$(printf ' %9s %9s' "$wall_ratio" "$cpu_ratio")
    [[ $threads == 1 || " ${row_threads[$title]} " != *" 1 "* ]] && line+="  ${check[$title]:-}"
    echo "$line"
  done
done
