#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with.
# Idempotent: prints nothing and changes nothing when everything is present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev
  libopenexr-dev libimath-dev
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  libminizip-dev
  libssl-dev libcurl4-openssl-dev openssl
  gsoap libgsoap-dev
  liblua5.3-dev dpkg-dev
  libclucene-dev
  unzip python3
  clang-14 libclang-rt-14-dev clang-format
  qt6-base-dev libxcb1-dev fonts-dejavu-core xvfb xauth
  libqscintilla2-qt6-dev
  openbox xdotool x11-apps x11-utils
  xdg-utils desktop-file-utils shared-mime-info dbus
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Lua's internal headers (the persistence of coroutines rebuilds interpreter objects) come from Debian's
# source package of the installed version, unpacked into a cache folder outside the repository. Without them
# the build goes on without the persistence of coroutines.
"$(dirname "$0")/fetch-lua-source.sh" >/dev/null ||
  echo "setup: Lua's source package is not reachable; coroutines in a script's prepared state will not be kept" >&2
