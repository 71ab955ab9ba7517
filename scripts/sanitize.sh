#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs every test there; fails
# on a failing test or on any sanitizer report.
#   scripts/sanitize.sh [ctest arguments...]   e.g. -R WindowState
# JOBS=N limits the parallel compiles and tests (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
root=$PWD
build=$root/build-asan

# Relative paths in the compiler cache: other checkouts hit it too.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_SANITIZE=ON
cmake --build "$build" -j"$jobs"

# Every report fails its test: UBSan stops at the first one, AddressSanitizer
# and LeakSanitizer end the process with an error. Their reports also go to
# files, so that one from a forked child is not lost with the child.
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
if [ $# -eq 0 ]; then
    # The tests that time how fast a stop ends a solve run on their own after
    # the rest: beside a full parallel run their timings measure the load.
    timed='Stop.*(Quickly|AtOnce|Within[0-9])'
    ctest --test-dir "$build" -j"$jobs" --output-on-failure -E "$timed" || status=$?
    ctest --test-dir "$build" --output-on-failure -R "$timed" || status=$?
else
    ctest --test-dir "$build" -j"$jobs" --output-on-failure "$@" || status=$?
fi
if compgen -G "$reports/*" > /dev/null; then
    echo "Sanitizer reports:" >&2
    for report in "$reports"/*; do
        echo "== $report" >&2
        cat "$report" >&2
    done
    exit 1
fi
exit "$status"
