#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs every test there; fails
# on a failing test or on any sanitizer report.
#   scripts/sanitize.sh [ctest arguments...]   e.g. -R WindowState
# With "thread" first: ThreadSanitizer in build-tsan, over the test binaries
# named in TSAN_TARGETS (default: the engine's), each split into TSAN_SHARDS
# processes (default 6) by gtest's sharding; Qt's own internals are
# suppressed by scripts/tsan-suppressions.txt.
#   scripts/sanitize.sh thread [gtest arguments...]
# JOBS=N limits the parallel compiles and tests (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
root=$PWD
build=$root/build-asan

# Relative paths in the compiler cache: other checkouts hit it too.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

if [ "${1:-}" = thread ]; then
    shift
    build=${TSAN_BUILD:-$root/build-tsan}
    # The slowest binaries first, so that their shards do not start last.
    targets=${TSAN_TARGETS:-"tests_solver tests_precalc tests_heuristics tests_search tests_board tests_register tests_online tests_problem tests_platform"}
    shards=${TSAN_SHARDS:-6}
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_SANITIZE=thread
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$jobs" --target $targets
    reports=$build/sanitizer-reports
    rm -rf "$reports"
    mkdir -p "$reports"
    # Every race is reported (not only the first) and fails the run.
    export TSAN_OPTIONS="suppressions=$root/scripts/tsan-suppressions.txt:halt_on_error=0:log_path=$reports/tsan"
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
    export QUORVANE_DATA_DIR=${QUORVANE_DATA_DIR:-$root/../shared/data}
    status=0
    # The tests that time how fast a stop ends a solve run on their own
    # after the rest (as in the AddressSanitizer stage): beside the shards
    # their timings measure the load.
    timed='*Stop*Quickly*:*Stop*AtOnce*:*Stop*Within*'
    args=("$@")
    [ $# -eq 0 ] && args=(--gtest_filter="-$timed")
    # A few processes per binary rather than one per test: a process start
    # under the sanitizer is slow, and one whole binary took most of the stage.
    # Tests find their data from the source root.
    pids=()
    for target in $targets; do
        for ((shard = 0; shard < shards; ++shard)); do
            run=$target.$shard
            (cd "$root" && GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$build/$target" "${args[@]}" \
                > "$reports/$run.out" 2>&1; echo $? > "$reports/$run.rc") &
            pids+=($!)
            while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
        done
    done
    for pid in "${pids[@]}"; do wait "$pid" || true; done
    runs=()
    for target in $targets; do
        for ((shard = 0; shard < shards; ++shard)); do runs+=("$target.$shard"); done
    done
    if [ $# -eq 0 ]; then
        for target in $targets; do
            run=$target.timed
            rc=0
            (cd "$root" && "$build/$target" --gtest_filter="$timed") > "$reports/$run.out" 2>&1 || rc=$?
            echo "$rc" > "$reports/$run.rc"
            runs+=("$run")
        done
    fi
    for run in "${runs[@]}"; do
        rc=$(cat "$reports/$run.rc" 2>/dev/null || echo missing)
        tail -n 3 "$reports/$run.out" | sed "s|^|$run: |"
        if [ "$rc" != 0 ]; then
            echo "$run failed ($rc):" >&2
            grep -A8 -E '^\[  FAILED|Failure$' "$reports/$run.out" | head -n 60 >&2 || true
            status=1
        fi
    done
    if compgen -G "$reports/tsan*" > /dev/null; then
        echo "ThreadSanitizer reports:" >&2
        cat "$reports"/tsan* >&2
        exit 1
    fi
    exit "$status"
fi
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
