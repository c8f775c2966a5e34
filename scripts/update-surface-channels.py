#!/usr/bin/env python3
"""Writes the channel copies of the factory surfaces that the example task list surfaces.xml renders.

The command-line renderer renders the channel its preset's map type names, so each channel of a surface is
rendered from a copy of the surface whose default preset holds that map type and which keeps no other preset:
examples/filters/surfaces/channels/<surface>-<channel>.pvxml, one for every channel of the surface's type
(docs/task-lists.md, "Channels"), and the task list examples/tasks/surfaces.xml with one task per copy.

Usage: scripts/update-surface-channels.py [--check]
With --check nothing is written: the script names every file that differs from what it would write and exits
with 1 when there is one, so that a changed surface whose copies were not written again is found.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SURFACES = os.path.join(ROOT, "examples", "filters", "surfaces")
CHANNELS = os.path.join(SURFACES, "channels")
TASK_LIST = os.path.join(ROOT, "examples", "tasks", "surfaces.xml")
# The side of every rendered channel: large enough to show each surface's pattern, small for the references.
SIDE = 64

# The filter type numbers of the result's "FilterType" and the channels each type exports: name, map type.
LEGACY_SURFACE = "1"
PBR_SURFACE = "2"
TYPE_CHANNELS = {
    LEGACY_SURFACE: [("final", 0), ("diffuse", 2), ("bump", 3), ("normal", 4), ("specular", 5), ("exponent", 6),
                     ("metallic", 7), ("ambient-occlusion", 8), ("reflective-occlusion", 9)],
    PBR_SURFACE: [("final", 0), ("albedo", 10), ("normal", 4), ("metallic", 7), ("roughness", 14), ("height", 15),
                  ("occlusion", 16), ("emission", 17)],
}


def read(path):
    with open(path, encoding="utf-8", newline="") as file:
        return file.read()


def channel_copy(text, map_type):
    """The surface with its default preset exporting the channel and without its other presets."""
    start = text.index("<DefaultPreset>")
    settings = re.compile(r'map_type="\d+"').search(text, start)
    text = text[:settings.start()] + 'map_type="%d"' % map_type + text[settings.end():]
    return re.sub(r"\n\t\t<Preset [^>]*>.*?</Preset>", "", text, flags=re.S)


def task(result, filter_path):
    return ("\t<Task>\n"
            "\t\t<Image value=\"\" width=\"%d\" height=\"%d\"/>\n"
            "\t\t<Selection value=\"\"/>\n"
            "\t\t<Result path=\"%s\" format=\"PNG\"/>\n"
            "\t\t<Filter value=\"%s\"/>\n"
            "\t\t<Preset value=\"0\"/>\n"
            "\t</Task>\n") % (SIDE, SIDE, result, filter_path)


def wanted_files():
    files = {}
    tasks = []
    for name in sorted(os.listdir(SURFACES)):
        if not name.endswith(".pvxml"):
            continue
        text = read(os.path.join(SURFACES, name))
        filter_type = re.search(r'<FilterType value="(\d+)"/>', text).group(1)
        stem = name[:-len(".pvxml")]
        for channel, map_type in TYPE_CHANNELS[filter_type]:
            copy = "%s-%s.pvxml" % (stem, channel)
            files[os.path.join(CHANNELS, copy)] = channel_copy(text, map_type)
            tasks.append(task("examples/output/surfaces_%s-%s.png" % (stem, channel),
                              "examples/filters/surfaces/channels/" + copy))
    files[TASK_LIST] = ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<!-- Every channel of every factory surface, each from its copy in\n"
                        "     examples/filters/surfaces/channels/ (scripts/update-surface-channels.py writes both). -->\n"
                        "<Tasks>\n"
                        "\t<GlobalSettings>\n"
                        "\t\t<Gamma>\n"
                        "\t\t\t<GammaValue value=\"2.2\"/>\n"
                        "\t\t\t<GammaCorrection value=\"true\"/>\n"
                        "\t\t</Gamma>\n"
                        "\t</GlobalSettings>\n" + "".join(tasks) + "</Tasks>\n")
    return files


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    files = wanted_files()
    stale = [path for path, text in files.items() if not os.path.exists(path) or read(path) != text]
    existing = {os.path.join(CHANNELS, name) for name in os.listdir(CHANNELS)} if os.path.isdir(CHANNELS) else set()
    extra = sorted(existing - set(files))
    if check:
        for path in stale:
            print("update-surface-channels.py: %s is not as the surfaces make it" % os.path.relpath(path, ROOT))
        for path in extra:
            print("update-surface-channels.py: %s is no channel of a surface" % os.path.relpath(path, ROOT))
        return 1 if stale or extra else 0
    os.makedirs(CHANNELS, exist_ok=True)
    for path in stale:
        with open(path, "w", encoding="utf-8", newline="") as file:
            file.write(files[path])
    for path in extra:
        os.remove(path)
    print("update-surface-channels.py: %d written, %d removed; render the references with "
          "scripts/update-references.sh surfaces and look at every picture" % (len(stale), len(extra)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
