#!/usr/bin/env bash
# One command on a fresh machine: install what is missing, build the desktop application `parvane` and start
# it. It needs an X11 display: the one in $DISPLAY, else (a headless machine) a virtual one of Xvfb with the
# openbox window manager, which this script starts and ends with the program.
# PARVANE_BUILD_DIR chooses the build folder (default: build); arguments are passed on to parvane.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARVANE_BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVANE_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target parvane
program="$build/PVN/Source/CmdRenderer/parvane"

helpers=()
end_helpers() {
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap end_helpers EXIT

if [[ -z "${DISPLAY:-}" ]]; then
  # A display number no other X server holds.
  number=90
  while [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]]; do
    number=$((number + 1))
  done
  Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  helpers+=("$!")
  export DISPLAY=":$number"
  for _ in $(seq 50); do
    [[ -e "/tmp/.X11-unix/X$number" ]] && break
    sleep 0.1
  done
  openbox >/dev/null 2>&1 &
  helpers+=("$!")
  echo "run-application.sh: no DISPLAY; parvane runs on the virtual display $DISPLAY (Xvfb)."
  echo "  Screenshot: xwd -root -display $DISPLAY > screen.xwd    End: Ctrl+C here, or File > Quit."
fi

echo "run-application.sh: starting $program"
"$program" "$@"
