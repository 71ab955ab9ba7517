#!/usr/bin/env bash
# Stops long solves at several moments and prints how long each stop took
# (from the request to the end of the solve), then the median and the maximum
# per thread count. Run it on an idle machine and under load (for instance
# with `stress -c 50` beside it) to compare.
#
#   bench/stop_latency.sh [-b BUILD] [-e EPD] [-m 8-10] [-l 12] [-t "1 16"]
#                         [-d "150 400 900 1700"] [-p PAUSED_MS]
#
# With -p each solve is paused that long before the stop.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
epd="$here/../shared/data/mates2000.epd"
[ -f "$epd" ] || epd=/work/shared/data/mates2000.epd
mates=8-10
limit=12
threads="1 16"
delays="150 400 900 1700"
paused=0

while getopts "b:e:m:l:t:d:p:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    e) epd=$OPTARG ;;
    m) mates=$OPTARG ;;
    l) limit=$OPTARG ;;
    t) threads=$OPTARG ;;
    d) delays=$OPTARG ;;
    p) paused=$OPTARG ;;
    *) exit 2 ;;
    esac
done

pause_args=()
[ "$paused" -gt 0 ] && pause_args=(--paused "$paused")
for t in $threads; do
    all=$(mktemp)
    for d in $delays; do
        "$build/solve_file" --epd "$epd" --mates "$mates" --limit "$limit" --threads "$t" --stop-after "$d" "${pause_args[@]}" |
            awk '/^stop: .* took/ {print $(NF-1)}' >>"$all"
    done
    sort -n "$all" | awk -v t="$t" '{v[NR] = $1}
        END {
            if (NR == 0) { printf "threads %s: no solve lasted until its stop\n", t; exit }
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "threads %s: %d stops, median %s ms, max %s ms\n", t, NR, m, v[NR]
        }'
    rm -f "$all"
done
