#!/usr/bin/env bash
# Runs one long solve and samples its resident memory and thread count, to see
# whether memory follows the register limit. Prints one line per sample
# (seconds, VmRSS MiB, threads) and the peaks at the end.
#
#   bench/solve_memory.sh [-b BUILD] [-e EPD] [-m 8-10] [-l 1] [-t 16]
#                         [-r REGISTER_MIB] [-d SECONDS] [-s STEP]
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

while getopts "b:e:m:l:t:r:d:s:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    e) epd=$OPTARG ;;
    m) mates=$OPTARG ;;
    l) limit=$OPTARG ;;
    t) threads=$OPTARG ;;
    r) register=$OPTARG ;;
    d) duration=$OPTARG ;;
    s) step=$OPTARG ;;
    *) exit 2 ;;
    esac
done

args=(--epd "$epd" --mates "$mates" --limit "$limit" --threads "$threads" --stats)
[ -n "$register" ] && args+=(--register-limit "$register")
"$build/solve_file" "${args[@]}" >/dev/null 2>&1 &
pid=$!
peak_rss=0
peak_threads=0
start=$(date +%s)
echo "seconds rss_mib threads"
while kill -0 "$pid" 2>/dev/null; do
    now=$(($(date +%s) - start))
    [ "$now" -ge "$duration" ] && break
    rss=$(awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null)
    thr=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    if [ -n "$rss" ]; then
        echo "$now $rss $thr"
        [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
        [ "${thr:-0}" -gt "$peak_threads" ] && peak_threads=$thr
    fi
    sleep "$step"
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "peak rss_mib $peak_rss threads $peak_threads (register limit ${register:-default} MiB)"
