#!/usr/bin/env bash
# A Slurm job array that renders the parts of a split task list, one part per array task:
#
#     python3 scripts/split-task-list.py --parts 4 tasks.xml parts
#     sbatch --array=1-4 scripts/render-array.sbatch parts
#
# Submit it from the folder the whole task list renders from (the repository root for the examples):
# the job starts there, and the tasks' relative paths are resolved against it. The renderer, the
# filters, the source pictures and the results must be on a file system every node sees. An array
# task fails (state FAILED, exit code 1) when any of its tasks failed, 255 when the renderer stopped on
# an internal error; each part's output is also in PARTS/logs/part-NNNN.out.
#SBATCH --job-name=parvane-render
#SBATCH --cpus-per-task=16
#SBATCH --output=parvane-render-%A_%a.out
set -euo pipefail
parts=${1:?usage: sbatch --array=1-N render-array.sbatch PARTS_FOLDER}
part=$(printf '%s/part-%04d.xml' "$parts" "$SLURM_ARRAY_TASK_ID")
exec bash scripts/render-part.sh "$part" "$parts/logs"
