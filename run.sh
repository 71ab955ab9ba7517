#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the sample file.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs" --target quorvane
exec ./build/quorvane samples/myChessProblems.cp "$@"
