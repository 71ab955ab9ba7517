#!/usr/bin/env bash
# Takes a picture of the main window on a sample problem file under a virtual
# X display: builds the program if needed, starts it under Xvfb, grabs the
# whole screen with ImageMagick's `import` and saves it as a PNG.
#
#   scripts/screenshot.sh [output.png] [problem-file.cp]
#
# Xvfb and ImageMagick are installed here when missing (this check only).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/screenshot.png}")"
problems="$(realpath -m "${2:-$root/samples/myChessProblems.cp}")"
build="${BUILD_DIR:-$root/build}"
wait_seconds="${SCREENSHOT_WAIT:-4}"

missing=()
command -v xvfb-run >/dev/null 2>&1 || missing+=(xvfb xauth)
command -v import >/dev/null 2>&1 || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 4)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$jobs" --target quorvane >/dev/null

# The program writes its settings and log into the current directory: keep
# them out of the source tree.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

xvfb-run -a -s "-screen 0 800x720x24" bash -c '
  "$1" "$2" &
  pid=$!
  sleep "$4"
  import -window root "$3"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' screenshot "$build/quorvane" "$problems" "$out" "$wait_seconds"

echo "Saved $out"
