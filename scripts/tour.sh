#!/usr/bin/env bash
# Regenerates the screenshot tour (docs/tour.md and its pictures in docs/tour/) from the journeys: each journey's
# session runs with PARVANE_TOUR_DIR set and leaves the pictures of its steps with one sentence each.
# Usage: scripts/tour.sh [build folder]   (default: build; the program and the sessions must be built there)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
journeys=(FirstStart UseAFilter Tweak EditGraph KeepResults Projects SafetyNet OnlineLibrary PluginRoundTrip)
titles=("The first start" "Using a filter" "Tweaking a filter" "Editing the graph" "Keeping the results"
        "Projects" "The safety net" "The online library" "From a host editor")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The journeys run side by side, each with its own folder of pictures.
pids=()
for index in "${!journeys[@]}"; do
  name=${journeys[$index]}
  PARVANE_TOUR_DIR="$work/$index" ctest --test-dir "$build" -R "^Session\.Journey$name\$" --output-on-failure \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
done
failed=0
for index in "${!pids[@]}"; do
  if ! wait "${pids[$index]}"; then
    echo "tour: the journey ${journeys[$index]} failed (its log: $build/sessions/Journey${journeys[$index]})" >&2
    cat "$work/${journeys[$index]}.log" >&2
    failed=1
  fi
done
[[ $failed == 0 ]] || exit 1

rm -rf "$root/docs/tour"
mkdir -p "$root/docs/tour"
{
  echo "# A tour of Parvane"
  echo
  echo "The program as a new user meets it, one picture per step. The pictures are taken by the journeys, the"
  echo "sessions that drive the real program with real input (\`tests/sessions/journeys/\`), so they show the program"
  echo "as it is; \`scripts/tour.sh\` takes them again."
  for index in "${!journeys[@]}"; do
    captions="$work/$index/captions.txt"
    [[ -s $captions ]] || continue
    echo
    echo "## ${titles[$index]}"
    step=0
    while IFS=$'\t' read -r name sentence; do
      step=$((step + 1))
      picture=$(printf '%d-%d-%s.png' "$((index + 1))" "$step" "$name")
      cp "$work/$index/$name.png" "$root/docs/tour/$picture"
      echo
      echo "$sentence"
      echo
      echo "![$sentence](tour/$picture)"
    done <"$captions"
  done
} >"$root/docs/tour.md"
echo "tour: docs/tour.md and $(ls "$root/docs/tour" | wc -l) pictures in docs/tour"
