#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the sample file;
# without a display it solves the sample file headless instead.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs" --target quorvane solve_file
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display available: solving the sample problems without the window."
  exec ./build/solve_file samples/myChessProblems.cp "$@"
fi
# The program looks for its shipped files (the Help menu, the sample
# compositions) in the directory it starts in: the build's copy of samples/.
# Its settings (options.ini), its log and its data folders go there too.
cd build/samples
exec "$root/build/quorvane" "$root/samples/myChessProblems.cp" "$@"
