#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of the installed Lua 5.3 (the same version as liblua5.3-dev),
# whose internal headers the script persistence needs, into a cache folder outside the repository:
#   ${PARVANE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/parvane}/lua5.3-<Debian version>/
# apt reads a private source list, package lists and cache under that folder, so the system's apt
# configuration stays untouched. apt checks the archive's signed Release file and the files' hashes
# against it. Prints the unpacked tree's path. Idempotent: an existing tree is reused.
set -euo pipefail

version=$(dpkg-query -W -f='${Version}' liblua5.3-dev 2>/dev/null || true)
if [[ -z "$version" ]]; then
  echo "fetch-lua-source: liblua5.3-dev is not installed (run scripts/setup.sh)" >&2
  exit 1
fi
cache=${PARVANE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/parvane}
target="$cache/lua5.3-$version"
if [[ -f "$target/src/lstate.h" ]]; then
  echo "$target"
  exit 0
fi

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [[ -z "$suite" || ! -f "$keyring" ]]; then
  echo "fetch-lua-source: needs a Debian system with $keyring" >&2
  exit 1
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $suite main" > "$work/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=$(id -un)"
  -qq
)
apt-get "${apt_options[@]}" update >&2
(cd "$work/src" && apt-get "${apt_options[@]}" source "lua5.3=$version" >&2)
unpacked=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'lua5.3-*' | head -n 1)
if [[ -z "$unpacked" || ! -f "$unpacked/src/lstate.h" ]]; then
  echo "fetch-lua-source: the source package did not unpack" >&2
  exit 1
fi
# Published by one rename, which fails when another fetch got there first; its tree is then used.
if ! mv -T "$unpacked" "$target" 2>/dev/null && [[ ! -f "$target/src/lstate.h" ]]; then
  echo "fetch-lua-source: cannot create $target" >&2
  exit 1
fi
echo "$target"
