#!/usr/bin/env bash
# The renderer's start on a tiny task against ImageMagick's: a 16 x 16 flat colour (the flat colour example's
# orange) to an uncompressed 8-bit TIFF on one thread, BENCH_STARTS (default 10) times each, the two programs
# alternating (ours, convert, ours, ...), with the median CPU (user + system, wait4) of each, their ratio and the
# load average before and after. With valgrind present it then counts one run's instructions under callgrind
# (robust on a busy machine), and how many of them read "CurvePresets.xml" and the dynamic loader's relocations.
# PARVANE_BUILD_DIR chooses the build folder (default: build); RENDERER a renderer binary to time instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${PARVANE_BUILD_DIR:-$root/build}")
renderer=${RENDERER:-$build/PVN/Source/CmdRenderer/pvn-cmdrenderer}
starts=${BENCH_STARTS:-10}
if ! command -v convert >/dev/null || ! convert -version 2>/dev/null | grep -q ImageMagick; then
  apt-get install -y imagemagick >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
cp "$root/examples/filters/FlatColor.pvxml" "$work/FlatColor.pvxml"
cat >"$work/tiny.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Tasks>
	<Task>
		<Image value="" width="16" height="16"/>
		<Selection value=""/>
		<Result path="tiny.tif" format="TIF"><Options><BitDepth value="8"/><ImageCompression value="NONE"/><IncludeTransparency value="false"/></Options></Result>
		<RenderingOptions><UseMultithreading value="false"/></RenderingOptions>
		<Filter value="FlatColor.pvxml"/>
		<Preset value="0"/>
	</Task>
</Tasks>
XML

python3 - "$renderer" "$work" "$starts" <<'PYTHON'
import os, subprocess, sys

renderer, work, starts = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = dict(os.environ, HOME=os.path.join(work, "home"), TMPDIR=os.path.join(work, "tmp"))
commands = {
    "ours": [renderer, "tiny.xml"],
    "ImageMagick": ["convert", "-size", "16x16", "xc:rgb(255,128,0)", "-depth", "8", "-compress", "None",
                    "TIFF:magick.tif"],
}

def cpu(command):
    child = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"tiny-start.sh: '{' '.join(command)}' failed")
    return usage.ru_utime + usage.ru_stime

load_before = os.getloadavg()[0]
times = {name: [] for name in commands}
for _ in range(starts):
    for name, command in commands.items():
        times[name].append(cpu(command))
load_after = os.getloadavg()[0]
median = lambda values: sorted(values)[len(values) // 2]
ours, peer = median(times["ours"]), median(times["ImageMagick"])
print(f"| 16 x 16 flat colour to TIFF, {starts} alternating starts, medians | {ours:.4f} s | "
      f"ImageMagick {peer:.4f} s | {ours / peer:.2f}x | load {load_before:.1f} to {load_after:.1f} |")

try:
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", renderer, "tiny.xml"],
                   cwd=work, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
except (OSError, subprocess.CalledProcessError):
    sys.exit(0)
report = subprocess.run(["callgrind_annotate", "--inclusive=yes", out], capture_output=True, text=True).stdout

def inclusive(marker):
    for line in report.splitlines():
        if marker in line:
            return int(line.split()[0].replace(",", ""))
    return 0

total = inclusive("PROGRAM TOTALS")
presets = inclusive("CurvePresetsCache::CurvePresetsCache(")
relocations = inclusive("_dl_relocate_object")
print(f"| callgrind, one run | {total / 1e6:.1f} M instructions | \"CurvePresets.xml\" {presets / 1e6:.1f} M | "
      f"relocations {relocations / 1e6:.1f} M |")
PYTHON
