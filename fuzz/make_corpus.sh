#!/usr/bin/env bash
# Regenerates the seed corpora under fuzz/corpus/ and the hostile image files
# of the tests from our own generator (fuzz/MakeCorpus.cpp), which builds
# every file from made-up pixels through the codec libraries or byte by byte.
# The output is deterministic; run it after changing the generator and check
# the files in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

g++ -std=c++20 -O1 -Wall -Wextra -Werror -I"$root/tests" $(pkg-config --cflags OpenEXR) \
  "$root/fuzz/MakeCorpus.cpp" -o "$tmp/make_corpus" \
  $(pkg-config --libs OpenEXR libpng libtiff-4 zlib minizip) -ljpeg
"$tmp/make_corpus" "$root/fuzz/corpus" "$root/tests/data/Zelk_Graphics/hostile" "$root/tests/data/PVNLib/hostile"
echo "make_corpus: $(find "$root/fuzz/corpus" -type f | wc -l) seed files"
