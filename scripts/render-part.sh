#!/usr/bin/env bash
# Renders one task list with pvn-cmdrenderer and exits non-zero when any task failed, so that a
# scheduler (GNU parallel, a Slurm job array) sees a failed task: the renderer's own exit status is 0
# whenever the task list could be read, however many of its tasks failed.
#
#     render-part.sh TASK_LIST [LOG_FOLDER]
#
# The renderer's output goes to standard output as it comes and, with LOG_FOLDER, to LOG_FOLDER/<list>.out too.
# Exit status: the renderer's own when it is not 0 (255: it stopped on an internal error), 1 when its
# last line counts failed tasks or is missing (the renderer was stopped), 0 when every task completed.
# PVN_CMDRENDERER names the renderer; by default the one the README's commands build.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
renderer=${PVN_CMDRENDERER:-$root/build/PVN/Source/CmdRenderer/pvn-cmdrenderer}
list=${1:?usage: render-part.sh TASK_LIST [LOG_FOLDER]}
if [[ $# -ge 2 ]]; then
  mkdir -p "$2"
  log="$2/$(basename "$list" .xml).out"
else
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
fi
"$renderer" "$list" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[[ $status -ne 0 ]] && exit "$status"
summary=$(tr '\r' '\n' <"$log" | grep -E '^Tasks completed [0-9]+\. Tasks failed [0-9]+\.$' | tail -1)
if [[ -z "$summary" ]]; then
  echo "render-part.sh: '$list' ended without its summary line" >&2
  exit 1
fi
failed=$(sed -E 's/.*Tasks failed ([0-9]+)\./\1/' <<<"$summary")
[[ $failed -eq 0 ]] || exit 1
