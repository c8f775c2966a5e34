#!/usr/bin/env bash
# Writes examples/gallery.md and its thumbnails (examples/gallery/<task list>/<result>.png, at most 128 pixels a
# side) from the reference pictures of the example task lists: one entry per task with its filter's name; then
# the picture of every shipped curve preset (examples/gallery/curve_presets.png) with a table of their names; then
# every factory filter with its presets' thumbnails and the names of its controls and presets.
# Run scripts/update-references.sh first when an example changed.
# PARVANE_BUILD_DIR chooses the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}
side=128

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
fi
cmake --build "$build" --target pvn-thumbnail pvn-curve-presets-picture pvn-factory-library >/dev/null
thumbnail="$build/tests/pvn-thumbnail"
presets_picture="$build/tests/pvn-curve-presets-picture"

cd "$root/examples"
rm -rf gallery
mkdir -p gallery
{
  echo "# Gallery"
  echo
  echo "Every example filter as the example task lists render it (their reference pictures, made smaller or"
  echo "enlarged to at most $side pixels a side). \`scripts/update-gallery.sh\` writes this page."
  echo
  echo "| picture | filter | task list |"
  echo "| --- | --- | --- |"
} >gallery.md
for task_list in tasks/*.xml; do
  stem=$(basename "$task_list" .xml)
  # One "filter<TAB>result" line per task, in task order.
  awk '
    /<!--/ { comment = 1 }
    comment { if (/-->/) comment = 0; next }
    /<Task>/ { filter = ""; result = "" }
    /<Filter / && match($0, /value="[^"]*"/) { filter = substr($0, RSTART + 7, RLENGTH - 8) }
    /<Result / && match($0, /path="[^"]*"/) { result = substr($0, RSTART + 6, RLENGTH - 7) }
    /<\/Task>/ { print filter "\t" result }
  ' "$task_list" | while IFS=$'\t' read -r filter result; do
    name=$(basename "$result")
    reference="$root/tests/data/references/$stem/$name"
    [[ -f "$reference" ]] || continue # a task expected to fail has no picture
    mkdir -p "gallery/$stem"
    "$thumbnail" "$reference" "gallery/$stem/${name%.*}.png" "$side"
    title=$(basename "$filter" .pvxml)
    echo "| ![$title](gallery/$stem/${name%.*}.png) | [$title](${filter#examples/}) | [$stem.xml]($task_list) |" >>gallery.md
  done
done

# The curve presets: one plot per preset in file order, a table of names laid out like the plots.
layout=$("$presets_picture" "$root/resources" gallery/curve_presets.png)
columns=$(awk -F'\t' '$2 > n { n = $2 } END { print n }' <<<"$layout")
{
  echo
  echo "## Curve presets"
  echo
  echo "Every curve preset of [resources/CurvePresets.xml](../resources/CurvePresets.xml) that curve inputs offer"
  echo "by name, each plotted over 0..1 (\"Linear\" is built in); the table gives the names in the same places."
  echo
  echo "![curve presets](gallery/curve_presets.png)"
  echo
  awk -F'\t' -v columns="$columns" '
    BEGIN {
      line = "|"; rule = "|"
      for (c = 1; c <= columns; ++c) { line = line " " c " |"; rule = rule " --- |" }
      print line; print rule
    }
    { name[$1, $2] = $3; if ($1 > rows) rows = $1 }
    END {
      for (r = 1; r <= rows; ++r) {
        line = "|"
        for (c = 1; c <= columns; ++c) line = line " " name[r, c] " |"
        print line
      }
    }
  ' <<<"$layout"
} >>gallery.md

# The factory library: each filter's thumbnail and those of its presets as the build rendered them (the strips of
# pvn-make-factory-library), with the names of its controls and presets.
presets="$build/FactoryLibraryPresets"
{
  echo
  echo "## Factory library"
  echo
  echo "Every filter that ships with the program, in the library's order: its thumbnail and those of its presets"
  echo "(48 pixels a side, as the browser shows them), the controls its Settings page lists and its presets' names."
  echo
  echo "| default and presets | filter | controls | presets |"
  echo "| --- | --- | --- | --- |"
} >>gallery.md
while IFS=$'\t' read -r file name controls preset_names; do
  strip="gallery/factory/${file%.*}.png"
  mkdir -p "$(dirname "$strip")"
  cp "$presets/${file%.*}.png" "$strip"
  echo "| ![$name]($strip) | [$name](filters/$file) | ${controls:-(none)} | ${preset_names:-(none)} |" >>gallery.md
done <"$presets/presets.txt"
echo "update-gallery.sh: wrote $root/examples/gallery.md"
