#!/usr/bin/env bash
# The rows that only an idle machine can judge, in one run of a few minutes (under 2 on a 16-processor machine;
# the build, configured when the folder has none, comes first and is not counted), each row timed in BENCH_ROUNDS
# (default 3) alternating rounds and read as the median of its rounds:
#   A. scaling: the heavy loop filter (bench/cmdrenderer.sh's, 16 loop passes at 1024 x 1024 to BMP) on one
#      thread and on all, beside the plain loop of fixed work (bench/tools/plain_loop.c) in the same rounds; its
#      render speed-up as a share of the loop's and its CPU growth; and as many one-thread renders of it at once
#      as there are processors, each a process of its own, whose CPU growth over one alone is the part of the
#      threaded growth that comes from the machine (shared cores, caches, clocks), not from threads of one
#      process. Then the Gaussian blur (sigma 10.5) of the
#      4096 x 4096 plasma PNG to a PNG at zlib 1, its render time on one thread and on all beside the time the
#      source's own zlib stream takes to inflate on one thread (Python's zlib, the same library).
#   B. CPU growth from one thread to all: pass-through, Gaussian, desaturate, threshold and Perlin noise at
#      4096 x 4096 from an uncompressed 8-bit TIFF to one (Perlin from nothing), as bench/threads.sh does; the
#      CPU of the whole process (user + system) on each side and their ratio.
#   C. against libvips (vips copy, vips gaussblur at sigma 10.5, VIPS_CONCURRENCY 1 and all): the Gaussian and
#      the pass-through with the PNG at zlib 1 in and out, and with uncompressed TIFF in and out; CPU and wall
#      time of each side and ours over libvips'.
# Every table gives the load average (1 minute) before each of its runs, lowest to highest: a row measured at
# a load above about 1.5 says what the machine was doing, not what the renderer does. The pictures of one
# thread and of all must be the same bytes (checked for every row; a difference stops the run).
#
# Reading it against the targets: table A, "share of the loop" at least 0.9 and "CPU growth" at most 1.2 for
# the heavy filter, and the Gaussian's render on all threads at most 1.3 times "inflate"; table B, every ratio
# at most 1.1; table C, every "ours / vips" CPU ratio at most 1.0 for the Gaussian and pass-through rows.
#
# Usage: bench/idle-rows.sh [A] [B] [C]   (default: all three tables)
# PARVANE_BUILD_DIR chooses the build folder (default: build); BENCH_ROUNDS the rounds; BENCH_RENDERER
# another renderer binary to time (a copy of an earlier build beside its Resources folder, say).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${PARVANE_BUILD_DIR:-$root/build}")
rounds=${BENCH_ROUNDS:-3}
if [[ -z "${BENCH_RENDERER:-}" ]]; then
  if [[ ! -f "$build/build.ninja" ]]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      "${launcher[@]}" >/dev/null
  fi
  if ! log=$(nice -n 5 cmake --build "$build" --target pvn-cmdrenderer 2>&1); then
    echo "$log" >&2
    echo "idle-rows.sh: building the renderer failed" >&2
    exit 1
  fi
fi
renderer=$(realpath "${BENCH_RENDERER:-$build/PVN/Source/CmdRenderer/pvn-cmdrenderer}")
[[ -x "$renderer" ]] || { echo "idle-rows.sh: no renderer at $renderer" >&2; exit 1; }
tables=("$@")
[[ ${#tables[@]} -gt 0 ]] || tables=(A B C)
if [[ " ${tables[*]} " == *" C "* ]] && ! command -v vips >/dev/null; then
  echo "idle-rows.sh: table C needs libvips' command-line tool (Debian: libvips-tools)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
cc -O2 -o "$work/plasma_png" "$root/bench/tools/plasma_png.c" -lpng
cc -O2 -o "$work/plain_loop" "$root/bench/tools/plain_loop.c" -lm -pthread
"$work/plasma_png" 4096 "$work/plasma.png"

# Not exec: the shell stays to run the clean-up trap when the timing ends.
PYTHONPATH="$root/bench/tools${PYTHONPATH:+:$PYTHONPATH}" python3 - "$renderer" "$root" "$work" "$rounds" "${tables[@]}" <<'PYTHON'
import os, re, statistics, struct, subprocess, sys, time, zlib

from heavy_filter import write_heavy_filter

renderer, root, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
tables = set(sys.argv[5:])
processors = os.cpu_count() or 1
filters = os.path.join(root, "examples", "filters")
env = dict(os.environ, HOME=os.path.join(work, "home"), TMPDIR=os.path.join(work, "tmp"))
HEAVY_SIDE, HEAVY_ITERATIONS = 1024, 16

def load():
    return os.getloadavg()[0]

def median(values):
    return statistics.median(values)

def spread(loads):
    return f"{min(loads):.2f}-{max(loads):.2f}"

write_heavy_filter(os.path.join(filters, "FlatColor.pvxml"), os.path.join(work, "Heavy.pvxml"), HEAVY_ITERATIONS)

RESULTS = {
    "tif": ("TIF", '<BitDepth value="8"/><ImageCompression value="NONE"/><IncludeTransparency value="false"/>'),
    "png": ("PNG", '<BitDepth value="8"/><ImageCompression value="FAST"/><IncludeTransparency value="false"/>'),
    "bmp": ("BMP", ""),
}

def timed(command, **kwargs):
    # CPU (user + system of the process and its children) and wall time of one command.
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kwargs)
    output = child.stdout.read().decode(errors="replace")
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"idle-rows.sh: {' '.join(command)} failed:\n{output}")
    return usage.ru_utime + usage.ru_stime, wall, output

def write_tasks(tasks, filter_path, source, kind, threads, output, side):
    image = f'<Image value="{source}"/>' if source else f'<Image value="" width="{side}" height="{side}"/>'
    fmt, options = RESULTS[kind]
    options = f"<Options>{options}</Options>" if options else ""
    with open(tasks, "w") as f:
        f.write(f"""<?xml version="1.0" encoding="utf-8"?>
<Tasks>
\t<Task>
\t\t{image}
\t\t<Selection value=""/>
\t\t<Result path="{output}" format="{fmt}">{options}</Result>
\t\t<RenderingOptions><UseMultithreading value="{'true' if threads > 1 else 'false'}"/><Dither value="false"/></RenderingOptions>
\t\t<Filter value="{filter_path}"/>
\t\t<Preset value="0"/>
\t\t<Gamma><GammaValue value="1"/><GammaCorrection value="false"/></Gamma>
\t</Task>
</Tasks>
""")

def ours(filter_path, source, kind, threads, output, side=4096):
    # One task of our renderer; CPU, wall and its own render time.
    tasks = os.path.join(work, "tasks.xml")
    write_tasks(tasks, filter_path, source, kind, threads, output, side)
    cpu, wall, output_text = timed([renderer, tasks], cwd=work, env=env)
    if "Tasks completed 1. Tasks failed 0." not in output_text:
        sys.exit("idle-rows.sh: the render failed:\n" + output_text)
    rendered = re.search(r"Rendering completed in ([0-9.e+-]+) secs", output_text)
    return dict(cpu=cpu, wall=wall, render=float(rendered.group(1)) if rendered else wall)

def ours_at_once(count, filter_path, kind, output_stem, side):
    # `count` one-thread renders of a picture from nothing started together, each a process of its own: the
    # mean CPU of one. Beside one process of `count` threads it tells what the machine's shared cores, caches
    # and clocks cost every busy processor from what threads of one process cost each other.
    children = []
    for i in range(count):
        tasks = os.path.join(work, f"tasks-at-once-{i}.xml")
        write_tasks(tasks, filter_path, None, kind, 1, f"{output_stem}-{i}.{kind}", side)
        children.append(subprocess.Popen([renderer, tasks], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         cwd=work, env=env))
    cpus = []
    for child in children:
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit("idle-rows.sh: a render of the processes started together failed")
        cpus.append(usage.ru_utime + usage.ru_stime)
    return dict(cpu=statistics.mean(cpus), wall=0.0, render=0.0)

def same_bytes(first, second, label):
    if open(first, "rb").read() != open(second, "rb").read():
        sys.exit(f"idle-rows.sh: {label}: one thread and {processors} threads gave different pictures")

def inflate_seconds(path):
    # The source PNG's zlib stream inflated on one thread, best of three (the floor of any reader of it).
    data = open(path, "rb").read()
    position, stream = 8, bytearray()
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        if kind == b"IDAT":
            stream += data[position + 8:position + 8 + length]
        position += 12 + length
    best = None
    for _ in range(3):
        start = time.process_time()
        zlib.decompress(bytes(stream))
        spent = time.process_time() - start
        best = spent if best is None else min(best, spent)
    return best

plasma = os.path.join(work, "plasma.png")
source_tif = os.path.join(work, "source.tif")
ours(os.path.join(filters, "ImagePassThrough.pvxml"), plasma, "tif", processors, source_tif)
print(f"{processors} processors; {rounds} alternating rounds, medians; CPU = user + system seconds of the "
      f"whole process; load average (1 minute) at the start {load():.2f}")

if "A" in tables:
    rows = {"heavy 1": [], "heavy N": [], "heavy 1 xN": [], "loop 1": [], "loop N": [], "gauss 1": [], "gauss N": []}
    loads = []
    for _ in range(rounds):
        for threads in (1, processors):
            loads.append(load())
            rows["heavy 1" if threads == 1 else "heavy N"].append(
                ours(os.path.join(work, "Heavy.pvxml"), None, "bmp", threads, os.path.join(work, f"heavy{threads}.bmp"),
                     side=HEAVY_SIDE))
        loads.append(load())
        rows["heavy 1 xN"].append(ours_at_once(processors, os.path.join(work, "Heavy.pvxml"), "bmp",
                                               os.path.join(work, "heavy-at-once"), HEAVY_SIDE))
        for threads in (1, processors):
            loads.append(load())
            cpu, wall, out = timed([os.path.join(work, "plain_loop"), str(HEAVY_SIDE), str(HEAVY_ITERATIONS * 8),
                                    str(threads)])
            rows["loop 1" if threads == 1 else "loop N"].append(dict(cpu=cpu, wall=wall, render=float(out.split()[0])))
        for threads in (1, processors):
            loads.append(load())
            rows["gauss 1" if threads == 1 else "gauss N"].append(
                ours(os.path.join(filters, "blurs", "GaussianPeer.pvxml"), plasma, "png", threads,
                     os.path.join(work, f"gauss{threads}.png")))
    same_bytes(os.path.join(work, "heavy1.bmp"), os.path.join(work, f"heavy{processors}.bmp"), "heavy filter")
    same_bytes(os.path.join(work, "gauss1.png"), os.path.join(work, f"gauss{processors}.png"), "Gaussian (PNG)")
    m = {key: {field: median([r[field] for r in runs]) for field in ("cpu", "wall", "render")}
         for key, runs in rows.items()}
    heavy_up = m["heavy 1"]["render"] / m["heavy N"]["render"]
    loop_up = m["loop 1"]["render"] / m["loop N"]["render"]
    inflate = inflate_seconds(plasma)
    print()
    print(f"A. Scaling, 1 to {processors} threads (render time: the renderer's own figure; the loop's: its loop's)")
    print()
    print(f"| row | render 1 | render {processors} | speed-up | CPU 1 | CPU {processors} | CPU growth | note | load |")
    print("|---|---|---|---|---|---|---|---|---|")
    for label, one, many, note in (
            (f"heavy loop filter {HEAVY_SIDE}²", "heavy 1", "heavy N", f"share of the loop {heavy_up / loop_up:.2f}"),
            (f"plain loop {HEAVY_SIDE}²", "loop 1", "loop N", ""),
            ("Gaussian σ 10.5, PNG zlib 1", "gauss 1", "gauss N",
             f"inflate {inflate:.3f} s; render {processors} / inflate {m['gauss N']['render'] / inflate:.2f}")):
        print(f"| {label} | {m[one]['render']:.3f} | {m[many]['render']:.3f} | "
              f"{m[one]['render'] / m[many]['render']:.2f}x | {m[one]['cpu']:.3f} | {m[many]['cpu']:.3f} | "
              f"x{m[many]['cpu'] / m[one]['cpu']:.2f} | {note} | {spread(loads)} |")
    at_once = m["heavy 1 xN"]["cpu"]
    print(f"| heavy loop filter, {processors} one-thread processes at once | | | | {m['heavy 1']['cpu']:.3f} | "
          f"{at_once:.3f} a process | x{at_once / m['heavy 1']['cpu']:.2f} | the machine's share of the "
          f"{processors}-thread growth | {spread(loads)} |")

if "B" in tables:
    rows = [("pass-through", "ImagePassThrough.pvxml", source_tif), ("Gaussian σ 10.5", "blurs/GaussianPeer.pvxml", source_tif),
            ("desaturate", "color/Desaturate.pvxml", source_tif), ("threshold", "color/Threshold.pvxml", source_tif),
            ("Perlin noise", "noises/PerlinPeerNoEdges.pvxml", None)]
    print()
    print(f"B. CPU from 1 thread to {processors}, 4096² uncompressed 8-bit TIFF in and out (target: ratio ≤ 1.1)")
    print()
    print(f"| row | CPU 1 | CPU {processors} | ratio | wall 1 | wall {processors} | load |")
    print("|---|---|---|---|---|---|---|")
    for label, name, source in rows:
        runs, loads = {1: [], processors: []}, []
        for _ in range(rounds):
            for threads in (1, processors):
                loads.append(load())
                runs[threads].append(ours(os.path.join(filters, name), source, "tif", threads,
                                          os.path.join(work, f"b{threads}.tif")))
        same_bytes(os.path.join(work, "b1.tif"), os.path.join(work, f"b{processors}.tif"), label)
        one = median([r["cpu"] for r in runs[1]])
        many = median([r["cpu"] for r in runs[processors]])
        print(f"| {label} | {one:.3f} | {many:.3f} | {many / one:.3f} | {median([r['wall'] for r in runs[1]]):.3f} | "
              f"{median([r['wall'] for r in runs[processors]]):.3f} | {spread(loads)} |")

if "C" in tables:
    sigma = "10.5"
    rows = [("Gaussian σ 10.5, PNG zlib 1", "blurs/GaussianPeer.pvxml", plasma, "png",
             ["vips", "gaussblur", plasma, "@OUT@.png[compression=1,filter=all]", sigma]),
            ("Gaussian σ 10.5, TIFF", "blurs/GaussianPeer.pvxml", source_tif, "tif",
             ["vips", "gaussblur", source_tif, "@OUT@.tif", sigma]),
            ("pass-through, PNG zlib 1", "ImagePassThrough.pvxml", plasma, "png",
             ["vips", "copy", plasma, "@OUT@.png[compression=1,filter=all]"]),
            ("pass-through, TIFF", "ImagePassThrough.pvxml", source_tif, "tif",
             ["vips", "copy", source_tif, "@OUT@.tif"])]
    print()
    print("C. Against libvips (target: ours / vips CPU ≤ 1.0)")
    print()
    print("| row | threads | ours CPU | vips CPU | ours / vips CPU | ours wall | vips wall | load |")
    print("|---|---|---|---|---|---|---|---|")
    for label, name, source, kind, vips in rows:
        for threads in (1, processors):
            mine, theirs, loads = [], [], []
            vips_env = dict(env, VIPS_CONCURRENCY=str(threads))
            for _ in range(rounds):
                loads.append(load())
                mine.append(ours(os.path.join(filters, name), source, kind, threads,
                                 os.path.join(work, f"c{threads}.{kind}")))
                loads.append(load())
                cpu, wall, _ = timed([part.replace("@OUT@", os.path.join(work, "vips")) for part in vips],
                                     cwd=work, env=vips_env)
                theirs.append(dict(cpu=cpu, wall=wall))
            ours_cpu, vips_cpu = median([r["cpu"] for r in mine]), median([r["cpu"] for r in theirs])
            print(f"| {label} | {threads} | {ours_cpu:.3f} | {vips_cpu:.3f} | {ours_cpu / vips_cpu:.2f} | "
                  f"{median([r['wall'] for r in mine]):.3f} | {median([r['wall'] for r in theirs]):.3f} | "
                  f"{spread(loads)} |")
        same_bytes(os.path.join(work, f"c1.{kind}"), os.path.join(work, f"c{processors}.{kind}"), label)

print()
print(f"load average at the end {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
PYTHON
