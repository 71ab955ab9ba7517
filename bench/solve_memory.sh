#!/usr/bin/env bash
# Runs long solves and samples their resident memory and thread count, to see
# whether memory follows the register limit and the thread count stays put.
#
#   bench/solve_memory.sh [-b BUILD] [-e EPD] [-m 8-10] [-l 1] [-t 16]
#                         [-r REGISTER_MIB] [-d SECONDS] [-s STEP] [-q] [-M]
#
# One solve: prints one line per sample (seconds, VmRSS MiB, threads) and the
# peaks at the end. -q prints only the peak line. -M runs the matrix instead:
# register limits 1, 64 and 256 MiB against 1, 4 and 16 threads (-r and -t
# then name the lists, e.g. -r "1 64" -t "16"), one summary line each: peak
# resident size, the highest thread count, and both as they stood after a
# fifth of the run (a count that still rises shows there).
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
epd="$here/../shared/data/mates2000.epd"
[ -f "$epd" ] || epd=/work/shared/data/mates2000.epd
mates=8-10
limit=1
threads=16
register=""
duration=60
step=3
quiet=0
matrix=0
threadsGiven=0

while getopts "b:e:m:l:t:r:d:s:qM" opt; do
    case $opt in
    b) build=$OPTARG ;;
    e) epd=$OPTARG ;;
    m) mates=$OPTARG ;;
    l) limit=$OPTARG ;;
    t) threads=$OPTARG; threadsGiven=1 ;;
    r) register=$OPTARG ;;
    d) duration=$OPTARG ;;
    s) step=$OPTARG ;;
    q) quiet=1 ;;
    M) matrix=1 ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
    esac
done

[ -x "$build/solve_file" ] || { echo "no $build/solve_file (build it first)"; exit 2; }

# One solve: THREADS REGISTER_MIB (empty: the default limit).
run_one() {
    local t=$1 r=$2
    local args=(--epd "$epd" --mates "$mates" --limit "$limit" --threads "$t")
    [ -n "$r" ] && args+=(--register-limit "$r")
    "$build/solve_file" "${args[@]}" >/dev/null 2>&1 &
    local pid=$!
    local peak_rss=0 peak_threads=0 early_rss=0 early_threads=0
    local start now rss thr
    local early=$((duration / 5))
    start=$(date +%s)
    [ "$quiet" = 1 ] || echo "seconds rss_mib threads"
    while kill -0 "$pid" 2>/dev/null; do
        now=$(($(date +%s) - start))
        [ "$now" -ge "$duration" ] && break
        rss=$(awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null)
        thr=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
        if [ -n "$rss" ]; then
            [ "$quiet" = 1 ] || echo "$now $rss $thr"
            [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
            [ "${thr:-0}" -gt "$peak_threads" ] && peak_threads=$thr
            if [ "$now" -le "$early" ]; then
                early_rss=$peak_rss
                early_threads=$peak_threads
            fi
        fi
        sleep "$step"
    done
    local ended=""
    kill -0 "$pid" 2>/dev/null || ended=" (the solve ended first)"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "threads $t register ${r:-default} MiB: peak rss_mib $peak_rss threads $peak_threads;" \
         "after ${early} s rss_mib $early_rss threads $early_threads$ended"
}

if [ "$matrix" = 1 ]; then
    registers=${register:-"1 64 256"}
    threadCounts="1 4 16"
    [ "$threadsGiven" = 1 ] && threadCounts=$threads
    quiet=1
    for r in $registers; do
        for t in $threadCounts; do run_one "$t" "$r"; done
    done
else
    run_one "$threads" "$register"
fi
