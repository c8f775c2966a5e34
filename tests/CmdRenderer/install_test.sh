#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the installed renderer: every resource file found
# next to the built renderer is installed next to the installed one, unchanged, and the installed program
# renders the flat colour example into the scratch folder.
# Usage: install_test.sh <build dir> <examples dir> [<folder of the built renderer>]
set -euo pipefail

build=$1
examples=$(cd "$2" && pwd)
built_dir=${3:-$build/PVN/Source/CmdRenderer}

fail() {
  echo "install_test: $*" >&2
  exit 1
}

[[ -x $built_dir/pvn-cmdrenderer ]] || fail "no built renderer in '$built_dir'"
[[ -f $examples/tasks/flat_color.xml ]] || fail "no example task list in '$examples'"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pvn-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

installed=$prefix/bin/pvn-cmdrenderer
[[ -x $installed ]] || fail "no renderer at '$installed'"

# Resource folders beside the built renderer; Previews and Environments only when the build made them.
[[ -d $built_dir/Resources ]] || fail "no Resources folder beside the built renderer"
checked=0
for folder in Resources Previews Environments; do
  [[ -d $built_dir/$folder ]] || continue
  while IFS= read -r -d '' file; do
    relative=${file#"$built_dir"/}
    [[ -f $prefix/bin/$relative ]] || fail "'$relative' is not installed"
    cmp -s "$file" "$prefix/bin/$relative" || fail "installed '$relative' differs from the built one"
    checked=$((checked + 1))
  done < <(find "$built_dir/$folder" -type f -print0)
done
((checked > 0)) || fail "no resource file found beside the built renderer"

# The example task list with its filter read from the examples and its result written into the scratch
# folder. The program runs there, with its user data and temporary files there too.
run=$scratch/run
mkdir -p "$run/home" "$run/tmp"
result=$run/out/flat_color.png
sed -e "s|<Result path=\"[^\"]*\"|<Result path=\"$result\"|" \
    -e "s|<Filter value=\"examples/|<Filter value=\"$examples/|" \
    "$examples/tasks/flat_color.xml" >"$run/tasks.xml"
grep -q "<Result path=\"$result\"" "$run/tasks.xml" || fail "the result path was not rewritten"

status=0
(cd "$run" && HOME=$run/home TMPDIR=$run/tmp XDG_DATA_HOME=$run/home/data "$installed" tasks.xml) \
  >"$scratch/output.txt" 2>&1 || status=$?
output=$(tr '\r' '\n' <"$scratch/output.txt")
[[ $status -eq 0 ]] || { echo "$output" >&2; fail "the installed renderer ended with status $status"; }
grep -q "Tasks completed 1. Tasks failed 0." <<<"$output" || { echo "$output" >&2; fail "the task did not complete"; }
if grep -q "Internal error" <<<"$output"; then
  echo "$output" >&2
  fail "the installed renderer reported an internal error"
fi

# A PNG picture of the task's size (256 x 256).
[[ -s $result ]] || fail "no result at '$result'"
signature=$(od -An -tx1 -N8 "$result" | tr -d ' \n')
[[ $signature == 89504e470d0a1a0a ]] || fail "the result is no PNG file"
size=$(od -An -tu1 -j16 -N8 "$result" | tr -s ' ' | sed 's/^ //')
[[ $size == "0 0 1 0 0 0 1 0" ]] || fail "the result is not 256 x 256 pixels (header bytes: $size)"

# The page on task files is installed, and the installed program prints its usage.
page=$prefix/share/doc/parvane/task-lists.md
[[ -f $page ]] || fail "no page on task files at '$page'"
usage=$(cd "$run" && HOME=$run/home TMPDIR=$run/tmp XDG_DATA_HOME=$run/home/data "$installed" '/?')
grep -qF "$(printf 'Usage:\tpvn-cmdrenderer [-l log_file_name_prefix] task_file')" <<<"$usage" ||
  { echo "$usage" >&2; fail "the installed program prints no usage"; }

echo "install_test: $checked resource files installed; the installed renderer wrote $(stat -c %s "$result") bytes"
