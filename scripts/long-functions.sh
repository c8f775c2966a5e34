#!/usr/bin/env bash
# Lists the product's functions longer than a number of lines (150 unless given), longest first:
# "<lines>  <file>:<first line>  <name>". The count of such functions is the last line.
# Needs Universal Ctags (Debian package universal-ctags) for the functions' first and last lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
limit=${1:-150}
cd "$root"
rows=$(ctags -R --languages=C++ --kinds-C++=f --fields=+ne -f - PVN/Source Zelk/Source |
  awk -F'\t' -v limit="$limit" '
    {
      first = ""; last = ""
      for (i = 4; i <= NF; i++) {
        if ($i ~ /^line:/) first = substr($i, 6)
        if ($i ~ /^end:/) last = substr($i, 5)
      }
      if (first != "" && last != "" && last - first + 1 > limit)
        printf "%d\t%s:%d\t%s\n", last - first + 1, $2, first, $1
    }' |
  sort -t$'\t' -k1,1nr -k2,2)
[ -n "$rows" ] && printf '%s\n' "$rows"
echo "functions over $limit lines: $(printf '%s' "$rows" | grep -c . || true)"
