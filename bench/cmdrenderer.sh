#!/usr/bin/env bash
# The command-line renderer end to end, on one thread and on every processor, for two filters:
#   flat   the flat colour example at BENCH_SIZE (default 4096) to BMP: where the time outside the samples goes;
#   heavy  a loop of BENCH_ITERATIONS (default 16) passes whose accumulated value feeds a randomizer each pass,
#          at BENCH_HEAVY_SIZE (default 1024) to BMP: real work in every sample, so that scaling is measured.
# Each run is one renderer process. Its wall time is split by the moments its own messages appear:
#   loading     task start to render start (blank image, filter, rendering manager);
#   rendering   the renderer's own "Rendering completed in" figure;
#   saving      "Saving render to" to the end of the task: output conversion and encoding;
# with conversion measured apart by bench_ResultSaving (same size and threads, dithered rows to 8 bits) and
# encoding taken as saving less conversion. Peak memory is the process's maximum resident size and CPU its user
# plus system time (wait4); the load average is printed before and after the runs (threads of other processes
# take processors from the runs on many threads, so the speed-up holds only for the load it was measured at), and
# each run adds the processors the hypervisor took from this machine meanwhile (the steal time of /proc/stat, in
# processors' worth over the run): on a virtual machine a host busy with other guests takes processors from an
# "idle" machine too.
# Then the Gaussian blur (sigma 10.5, blurs/GaussianPeer.pvxml) of a BENCH_SIZE 8-bit RGB plasma PNG at zlib level 1
# (bench/tools/plasma_png.c) into an 8-bit PNG at zlib level 1, on one thread, on every processor held to four of
# them (taskset: the renderer still starts a thread per processor of the machine) and on every processor: the
# source is one zlib stream that one thread inflates while the render reads the rows already in, so this row
# shows how far the render scales past the reading. The three runs must give the same bytes.
# Then the start-up: BENCH_STARTS (default 20) renders of a 16 x 16 flat colour to an uncompressed TIFF on one
# thread, with the median CPU, wall time and minor page faults of a run (the program's loading, relocation, its
# resources and the task's set-up are almost all of it), and as many runs of /v between them (the program's
# start and end without a task).
# Then, for each side in BENCH_LARGE (none unless set, for example "16000 30000"), the pass-through of a plasma PNG
# of that side (zlib 1) to an 8-bit PNG at zlib 1 on one thread and on every processor, with the user and system
# time apart: the source's cells that leave its budget go to the scratch file, whose writes are system time.
# The two runs of each filter must give the same bytes. On a shared machine compare ratios within one run.
# Beside the heavy filter, a plain loop of fixed work per pixel (bench/tools/plain_loop.c) on 1 thread and on
# every processor, in the same minute: the heavy filter's speed-up is read as a share of the loop's.
# PARVANE_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${PARVANE_BUILD_DIR:-$root/build}")
size=${BENCH_SIZE:-4096}
heavy_size=${BENCH_HEAVY_SIZE:-1024}
iterations=${BENCH_ITERATIONS:-16}
large_sides=${BENCH_LARGE:-}
renderer="$build/PVN/Source/CmdRenderer/pvn-cmdrenderer"
conversion="$build/bench/bench_ResultSaving"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
fi
if ! log=$(cmake --build "$build" --parallel "$(nproc)" --target pvn-cmdrenderer bench_ResultSaving 2>&1); then
  echo "$log" >&2
  echo "cmdrenderer.sh: building the renderer failed" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
cp "$root/examples/filters/FlatColor.pvxml" "$work/FlatColor.pvxml"
cp "$root/examples/filters/blurs/GaussianPeer.pvxml" "$work/GaussianPeer.pvxml"
cp "$root/examples/filters/ImagePassThrough.pvxml" "$work/ImagePassThrough.pvxml"
cc -O2 -o "$work/plasma_png" "$root/bench/tools/plasma_png.c" -lpng
cc -O2 -o "$work/plain_loop" "$root/bench/tools/plain_loop.c" -lm -pthread
"$work/plasma_png" "$size" "$work/plasma.png"

# Not exec: the shell stays to run the clean-up trap when the timing ends.
PYTHONPATH="$root/bench/tools${PYTHONPATH:+:$PYTHONPATH}" python3 - "$renderer" "$conversion" "$work" "$size" "$heavy_size" "$iterations" "$large_sides" <<'PYTHON'
import os, re, subprocess, sys, time

from heavy_filter import write_heavy_filter

renderer, conversion, work, size, heavy_size, iterations, large_sides = sys.argv[1:8]
size, heavy_size, iterations = int(size), int(heavy_size), int(iterations)
processors = os.cpu_count() or 1

write_heavy_filter(os.path.join(work, "FlatColor.pvxml"), os.path.join(work, "Heavy.pvxml"), iterations)

def run(filter_name, side, multithreading, output, source=None, processors_held=None):
    tasks = os.path.join(work, "tasks.xml")
    image = f'<Image value="{source}"/>' if source else f'<Image value="" width="{side}" height="{side}"/>'
    result = (f'<Result path="{output}" format="PNG"><Options><BitDepth value="8"/><ImageCompression value="FAST"/>'
              f'<IncludeTransparency value="false"/></Options></Result>' if output.endswith(".png")
              else f'<Result path="{output}" format="BMP"/>')
    # A source picture is taken as it is and its result saved without dithering, as the peers do.
    plain = '<Dither value="false"/>' if source else ""
    gamma = '\n\t\t<Gamma><GammaValue value="1"/><GammaCorrection value="false"/></Gamma>' if source else ""
    with open(tasks, "w") as f:
        f.write(f"""<?xml version="1.0" encoding="utf-8"?>
<Tasks>
\t<Task>
\t\t{image}
\t\t<Selection value=""/>
\t\t{result}
\t\t<RenderingOptions><UseMultithreading value="{'true' if multithreading else 'false'}"/>{plain}</RenderingOptions>
\t\t<Filter value="{filter_name}"/>
\t\t<Preset value="0"/>{gamma}
\t</Task>
</Tasks>
""")
    env = dict(os.environ, HOME=os.path.join(work, "home"), TMPDIR=os.path.join(work, "tmp"))
    stolen_before = steal_ticks()
    start = time.monotonic()
    command = [renderer, "tasks.xml"]
    if processors_held:
        command = ["taskset", "-c", f"0-{processors_held - 1}"] + command
    child = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.PIPE)
    moments, text, pending = {}, [], b""
    while True:
        chunk = os.read(child.stdout.fileno(), 65536)
        if not chunk:
            break
        now = time.monotonic() - start
        pending += chunk
        *lines, pending = re.split(rb"[\r\n]", pending)
        for line in lines:
            line = line.decode(errors="replace")
            text.append(line)
            for key, marker in (("task", "Starting rendering task"), ("render", "  0% completed"),
                                ("saving", "Saving render to"), ("end", "Tasks completed")):
                if line.startswith(marker) and key not in moments:
                    moments[key] = now
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    stolen = (steal_ticks() - stolen_before) / os.sysconf("SC_CLK_TCK") / wall
    peak = usage.ru_maxrss  # KiB
    cpu = usage.ru_utime + usage.ru_stime
    rendered = [float(m.group(1)) for m in map(re.compile(r"Rendering completed in ([0-9.e+-]+) secs").search, text) if m]
    if status != 0 or not rendered or len(moments) != 4:
        sys.exit("cmdrenderer.sh: the renderer did not complete the task:\n" + "\n".join(text))
    data = open(os.path.join(work, output), "rb").read()
    return dict(loading=moments["render"] - moments["task"], rendering=rendered[0],
                saving=moments["end"] - moments["saving"], wall=wall, peak=peak, cpu=cpu, stolen=stolen,
                user=usage.ru_utime, system=usage.ru_stime, data=data)

def plain_loop(side, threads):
    # The plain loop's own time of its loop, and its CPU (user + system) from wait4.
    child = subprocess.Popen([os.path.join(work, "plain_loop"), str(side), str(iterations * 8), str(threads)],
                             stdout=subprocess.PIPE)
    out = child.stdout.read().decode()
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("cmdrenderer.sh: the plain loop failed")
    return dict(wall=float(out.split()[0]), cpu=usage.ru_utime + usage.ru_stime)

def steal_ticks():
    # The machine's steal time in clock ticks, summed over its processors (the eighth number of the "cpu" line).
    with open("/proc/stat") as f:
        fields = f.readline().split()
    return int(fields[8]) if len(fields) > 8 else 0

def conversion_times():
    out = subprocess.run([conversion, "--benchmark_format=csv"], capture_output=True, text=True, check=True).stdout
    times = {}
    for line in out.splitlines():
        m = re.match(r'"output_conversion/size:(\d+)/threads:(\d+)/dither:1/real_time",\d+,([0-9.e+-]+),', line)
        if m:
            times[(int(m.group(1)), int(m.group(2)))] = float(m.group(3)) / 1000.0
    return times

def load_average():
    return " ".join(f"{v:.2f}" for v in os.getloadavg())

converting = conversion_times()
print(f"{processors} processors; flat colour {size}x{size}, heavy filter ({iterations} loop passes) "
      f"{heavy_size}x{heavy_size}, both to BMP; seconds, peak resident MiB; load average {load_average()}")
print()
print("| run | threads | loading | rendering | conversion | encoding | whole run | CPU | stolen | peak MiB | ns per pixel |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for label, filter_name, side in (("flat colour", "FlatColor.pvxml", size), ("heavy filter", "Heavy.pvxml", heavy_size)):
    results = []
    for threads in (1, processors):
        r = run(filter_name, side, threads > 1, f"out_{threads}.bmp")
        convert = converting.get((side, threads))
        convert_text = f"{convert:.3f}" if convert is not None else "-"
        encode_text = f"{max(r['saving'] - convert, 0.0):.3f}" if convert is not None else f"{r['saving']:.3f} (saving)"
        per_pixel = r["rendering"] / (side * side) * 1e9
        print(f"| {label} | {threads} | {r['loading']:.3f} | {r['rendering']:.3f} | {convert_text} | {encode_text} | "
              f"{r['wall']:.3f} | {r['cpu']:.3f} | {r['stolen']:.1f} | {r['peak'] / 1024:.0f} | {per_pixel:.1f} |")
        results.append(r)
    one, many = results
    same = "same bytes" if one["data"] == many["data"] else "DIFFERENT BYTES"
    print(f"| {label}: speed-up 1 to {processors} | | | {one['rendering'] / many['rendering']:.2f}x | | | "
          f"{one['wall'] / many['wall']:.2f}x | CPU x{many['cpu'] / one['cpu']:.2f} | | | {same} |")
    if one["data"] != many["data"]:
        sys.exit(f"cmdrenderer.sh: {label}: one thread and {processors} threads gave different pictures")
    if label == "heavy filter":
        # What the machine gives, in the same minute: a plain loop of fixed work per pixel over the same side.
        floor = [plain_loop(heavy_size, threads) for threads in (1, processors)]
        loop_speed_up = floor[0]["wall"] / floor[1]["wall"]
        render_speed_up = one["rendering"] / many["rendering"]
        print(f"| plain loop | 1 | | {floor[0]['wall']:.3f} | | | | {floor[0]['cpu']:.3f} | | | |")
        print(f"| plain loop | {processors} | | {floor[1]['wall']:.3f} | | | | {floor[1]['cpu']:.3f} | | | |")
        print(f"| plain loop: speed-up 1 to {processors} | | | {loop_speed_up:.2f}x | | | | "
              f"CPU x{floor[1]['cpu'] / floor[0]['cpu']:.2f} | | | heavy filter at {render_speed_up / loop_speed_up:.2f} "
              f"of it |")
print()
print(f"Gaussian blur, sigma 10.5, of a {size}x{size} 8-bit plasma PNG (zlib 1) to an 8-bit PNG (zlib 1)")
print()
print("| run | processors | rendering | whole run | CPU | stolen | peak MiB | render speed-up |")
print("|---|---|---|---|---|---|---|---|")
gaussian = []
for label, multithreading, held in (("1 thread", False, None), (f"{processors} threads", True, min(4, processors)),
                                    (f"{processors} threads", True, None)):
    r = run("GaussianPeer.pvxml", size, multithreading, f"gaussian_{len(gaussian)}.png",
            source=os.path.join(work, "plasma.png"), processors_held=held)
    gaussian.append(r)
    print(f"| {label} | {held or (1 if not multithreading else processors)} | {r['rendering']:.3f} | {r['wall']:.3f} | "
          f"{r['cpu']:.3f} | {r['stolen']:.1f} | {r['peak'] / 1024:.0f} | "
          f"{gaussian[0]['rendering'] / r['rendering']:.2f}x |")
if any(r["data"] != gaussian[0]["data"] for r in gaussian):
    sys.exit("cmdrenderer.sh: the Gaussian blur gave different pictures on one thread and on many")
print(f"| CPU 1 to {processors} | | | | x{gaussian[2]['cpu'] / gaussian[0]['cpu']:.2f} | | | same bytes |")

if large_sides.split():
    print()
    print("Pass-through of a plasma PNG (zlib 1) to an 8-bit PNG (zlib 1)")
    print()
    print("| side | threads | whole run | CPU | user | system | stolen | peak MiB |")
    print("|---|---|---|---|---|---|---|---|")
for side in map(int, large_sides.split()):
    source = os.path.join(work, f"plasma{side}.png")
    subprocess.run([os.path.join(work, "plasma_png"), str(side), source], check=True)
    passes = []
    for threads in (1, processors):
        r = run("ImagePassThrough.pvxml", side, threads > 1, f"pass_{threads}.png", source=source)
        passes.append(r)
        print(f"| {side} | {threads} | {r['wall']:.3f} | {r['cpu']:.3f} | {r['user']:.3f} | {r['system']:.3f} | "
              f"{r['stolen']:.1f} | {r['peak'] / 1024:.0f} |")
    os.remove(source)
    if passes[1]["data"] != passes[0]["data"]:
        sys.exit(f"cmdrenderer.sh: the {side}x{side} pass-through gave different pictures on one thread and on many")

def start_up(count):
    tasks = os.path.join(work, "tiny.xml")
    with open(tasks, "w") as f:
        f.write("""<?xml version="1.0" encoding="utf-8"?>
<Tasks>
\t<Task>
\t\t<Image value="" width="16" height="16"/>
\t\t<Selection value=""/>
\t\t<Result path="tiny.tif" format="TIF"><Options><BitDepth value="8"/><ImageCompression value="NONE"/><IncludeTransparency value="false"/></Options></Result>
\t\t<RenderingOptions><UseMultithreading value="false"/></RenderingOptions>
\t\t<Filter value="FlatColor.pvxml"/>
\t\t<Preset value="0"/>
\t</Task>
</Tasks>
""")
    env = dict(os.environ, HOME=os.path.join(work, "home"), TMPDIR=os.path.join(work, "tmp"))
    # The program's start and end alone (/v), alternating with the task's runs.
    runs = {"help": ([], [], []), "task": ([], [], [])}
    for _ in range(count):
        for key, argument in (("help", "/v"), ("task", "tiny.xml")):
            cpu, wall, faults = runs[key]
            start = time.monotonic()
            child = subprocess.Popen([renderer, argument], cwd=work, env=env, stdout=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            wall.append(time.monotonic() - start)
            if status != 0 or (key == "task" and not os.path.exists(os.path.join(work, "tiny.tif"))):
                sys.exit(f"cmdrenderer.sh: the start-up run '{argument}' failed")
            cpu.append(usage.ru_utime + usage.ru_stime)
            faults.append(usage.ru_minflt)
    median = lambda values: sorted(values)[len(values) // 2]
    for key, label in (("help", "start-up, /v"), ("task", "start-up, 16x16 flat colour to TIFF")):
        cpu, wall, faults = runs[key]
        print(f"| {label} ({count} runs, median) | 1 | CPU {median(cpu):.4f} s | "
              f"wall {median(wall):.4f} s | {median(faults)} minor page faults |")

print()
print("| run | threads | CPU | wall | page faults |")
print("|---|---|---|---|---|")
start_up(int(os.environ.get("BENCH_STARTS", "20")))
print()
print(f"load average after the runs {load_average()}")
PYTHON
