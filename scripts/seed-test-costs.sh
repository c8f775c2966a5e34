#!/usr/bin/env bash
# Gives a build tree that has never run its tests the times its longest tests took here, so that CTest starts
# them first instead of leaving a four-minute test to the end of a parallel run (CTest orders by the times it
# records in the tree, which a fresh clone does not have yet).
# Usage: scripts/seed-test-costs.sh <build tree> <normal|address|thread>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
costs=$1/Testing/Temporary/CTestCostData.txt
[[ -f $costs ]] && exit 0
mkdir -p "$(dirname "$costs")"
{
  cat "$root/tests/support/test-costs/$2.txt"
  echo "---"
} >"$costs"
