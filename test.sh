#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
# The tests that time how fast a stop ends a solve run on their own after the
# rest: beside a full parallel run their timings measure the load.
timed='Stop.*(Quickly|AtOnce|Within[0-9])'
status=0
ctest --test-dir build -j"$jobs" --output-on-failure -E "$timed" || status=$?
ctest --test-dir build --output-on-failure -R "$timed" || status=$?
exit $status
