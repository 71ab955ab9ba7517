#!/usr/bin/env bash
# Stops long solves at several moments and prints how long each stop took
# (from the request to the end of the solve), then the median and the maximum
# per thread count. Run it on an idle machine and under load (for instance
# with `stress -c 50` beside it) to compare.
#
#   bench/stop_latency.sh [-b BUILD] [-e EPD] [-m 8-10] [-l 12] [-t "1 16"]
#                         [-d "150 400 900 1700"] [-p PAUSED_MS [-r RESUMED_MS]] [-s EPD]
#                         [-v LEVELS]
#
# Beside the EPD selection, every position of bench/stop_positions.epd (or -s)
# is stopped at each delay too: positions whose stops once waited.
#
# With -p each solve is paused that long before the stop; with -r as well it
# is resumed after the pause and stopped that long after the resume, as a
# user pauses, resumes and stops in the window. -v sets the multithreading
# levels (the window uses 2 on a machine of 8 cores or more).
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
resumed=-1
levels=1
stubborn="$here/bench/stop_positions.epd"

while getopts "b:e:m:l:t:d:p:r:v:s:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    e) epd=$OPTARG ;;
    m) mates=$OPTARG ;;
    l) limit=$OPTARG ;;
    t) threads=$OPTARG ;;
    d) delays=$OPTARG ;;
    p) paused=$OPTARG ;;
    r) resumed=$OPTARG ;;
    v) levels=$OPTARG ;;
    s) stubborn=$OPTARG ;;
    *) exit 2 ;;
    esac
done

pause_args=(--levels "$levels")
[ "$paused" -gt 0 ] && pause_args+=(--paused "$paused")
[ "$paused" -gt 0 ] && [ "$resumed" -ge 0 ] && pause_args+=(--resumed "$resumed")

# Prints the count, median and maximum of the stop times in file $1.
summary() {
    sort -n "$1" | awk -v what="$2" '{v[NR] = $1}
        END {
            if (NR == 0) { printf "%s: no solve lasted until its stop\n", what; exit }
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s: %d stops, median %s ms, max %s ms\n", what, NR, m, v[NR]
        }'
}

for t in $threads; do
    all=$(mktemp)
    hard=$(mktemp)
    for d in $delays; do
        "$build/solve_file" --epd "$epd" --mates "$mates" --limit "$limit" --threads "$t" --stop-after "$d" "${pause_args[@]}" |
            awk '/^stop: .* took/ {print $(NF-1)}' >>"$all"
        if [ -f "$stubborn" ]; then
            "$build/solve_file" --epd "$stubborn" --threads "$t" --stop-after "$d" "${pause_args[@]}" |
                awk '/^stop: .* took/ {print $(NF-1)}' >>"$hard"
        fi
    done
    summary "$all" "threads $t"
    [ -f "$stubborn" ] && summary "$hard" "threads $t, $(basename "$stubborn")"
    rm -f "$all" "$hard"
done
