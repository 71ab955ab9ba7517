#!/usr/bin/env bash
# Solves the same positions with the heuristics as the analysis chooses them
# and with every heuristic off, prints per problem and in total the nodes,
# the FindForcedMate nodes and the time of both runs, and compares the keys;
# then the pass account of both runs summed per pass kind.
#
#   bench/heuristics_speed.sh [-b BUILD] [-e EPD] [-m 5-7] [-l 12] [-t 1]
#                             [-c FILE.cp] [-f "KIND[,VERIFY]"] [-o OUT] [-1]
#
# With -c the ".cp" file is solved instead of the EPD set. With -f the "on" run
# forces FindForcedMate at the root (relaxed as usual). With -1 both runs solve
# the EPD positions for their first key only; two runs may then find two
# different keys of a position with duals ("other" below, not a failure:
# compare with the all-solutions run for those).
# Exit status 0 when the keys of every problem agree, 1 otherwise.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
epd="$here/../shared/data/mates2000.epd"
mates=5-7
limit=12
threads=1
cpfile=""
force=""
out=""
first=0

while getopts "b:e:m:l:t:c:f:o:1" opt; do
    case $opt in
    b) build=$OPTARG ;;
    e) epd=$OPTARG ;;
    m) mates=$OPTARG ;;
    l) limit=$OPTARG ;;
    t) threads=$OPTARG ;;
    c) cpfile=$OPTARG ;;
    f) force=$OPTARG ;;
    o) out=$OPTARG ;;
    1) first=1 ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
    esac
done

solver="$build/solve_file"
[ -x "$solver" ] || { echo "no $solver (build it first)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -n "$cpfile" ]; then
    input=("$cpfile" --keys)
else
    [ -f "$epd" ] || { echo "no $epd"; exit 2; }
    input=(--epd "$epd" --mates "$mates" --limit "$limit")
    [ "$first" = 1 ] && input+=(--first-solution)
fi
onExtra=()
[ -n "$force" ] && onExtra=(--force-ffm "$force")

# Wall, user and system seconds of each run; (user + sys) / wall is the number
# of cores the solve kept busy (lower on a loaded machine: compare with the load).
TIMEFORMAT='%R %U %S'
{ time "$solver" "${input[@]}" --threads "$threads" --stats "${onExtra[@]}" >"$work/on" 2>/dev/null; } 2>"$work/on.t"
{ time "$solver" "${input[@]}" --threads "$threads" --stats --no-heuristics >"$work/off" 2>/dev/null; } 2>"$work/off.t"

# One line per problem: number, sorted keys, nodes, ffm-nodes, msec.
summarise() {
    awk '
        /^epd: line / {
            n = $3; k = ""
            if ($5 == "keys") for (i = 6; i <= NF && $i != "msec"; ++i) k = k " " $i
            keys[n] = k
        }
        /^keys: problem / { n = $3; k = ""; for (i = 4; i <= NF; ++i) k = k " " $i; keys[n] = k }
        /^stats: problem / { nodes[$3] = $5; msec[$3] = $7; ffm[$3] = ($8 == "ffm-nodes") ? $9 : 0 }
        END {
            for (n in nodes) {
                c = split(keys[n], a, " "); s = ""
                for (i = 1; i <= c; ++i) for (j = i + 1; j <= c; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                for (i = 1; i <= c; ++i) s = s (i > 1 ? "," : "") a[i]
                printf "%d %s %d %d %d\n", n, (s == "" ? "-" : s), nodes[n], ffm[n], msec[n]
            }
        }' "$1" | sort
}
summarise "$work/on" >"$work/on.s"
summarise "$work/off" >"$work/off.s"

report=$(join "$work/on.s" "$work/off.s" | sort -n | awk -v first="$first" '
    BEGIN { printf "%8s %12s %10s %9s | %12s %9s | %6s | %s\n", "problem", "nodes on", "ffm on", "msec on", "nodes off", "msec off", "on/off", "keys" }
    {
        same = ($2 == $6) ? "equal" : (first == 1 && $2 != "-" && $6 != "-") ? "other" : "DIFFER"
        if (same == "DIFFER") bad = 1
        # Time ratio; a millisecond floor keeps instant solves finite.
        q = ($5 > 0 ? $5 : 1) / ($9 > 0 ? $9 : 1)
        printf "%8s %12d %10d %9d | %12d %9d | %6.2f | %s\n", $1, $3, $4, $5, $7, $9, q, same
        a += $3; f += $4; b += $5; c += $7; d += $9
        if (q > worst) { worst = q; worstAt = $1 }
        # Solves of 100 ms or more, where the ratio is not timer noise.
        if (($5 >= 100 || $9 >= 100) && q > worstLong) { worstLong = q; worstLongAt = $1 }
    }
    END {
        printf "%8s %12d %10d %9d | %12d %9d | %6.2f | %s\n", "total", a, f, b, c, d, (d > 0 ? b / d : 0), bad ? "DIFFER" : "equal"
        printf "worst on/off %.2f (problem %s); of solves from 100 ms: %.2f (problem %s)\n", worst, worstAt, worstLong, (worstLongAt == "" ? "-" : worstLongAt)
        exit bad ? 1 : 0
    }')
status=$?
[ "$(wc -l <"$work/on.s")" = "$(wc -l <"$work/off.s")" ] || status=1
busy=$(for run in on off; do
    read -r wall user sys <"$work/$run.t"
    awk -v r="$run" -v w="$wall" -v u="$user" -v s="$sys" -v l="$(cut -d' ' -f1 /proc/loadavg 2>/dev/null)" \
        'BEGIN { printf "%-3s wall %8.2f s  user %9.2f s  sys %8.2f s  cores busy %5.2f  (load %s)\n", r, w, u, s,
                 (w > 0 ? (u + s) / w : 0), l }'
done)
# The pass account summed over the problems, per pass kind (the "other" row:
# the root analysis and the work between passes), and the final pass of the
# "on" run against the plain search: nodes at every depth, processor time of
# every thread, time per node.
passes=$(awk '
    /^pass: / { run = (FILENAME ~ /off$/) ? "off" : "on"; k = run " " $5
        n[k] += $13; c[k] += $15; w[k] += $17; seen[k] = 1 }
    END {
        for (k in seen) printf "pass %-16s nodes %12d  cpu-ms %11.1f  wall-ms %10.1f  ns-per-node %6.0f\n",
            k, n[k], c[k], w[k], (n[k] > 0 ? c[k] * 1e6 / n[k] : 0)
        f = "on final"; p = "off final"
        if ((f in seen) && (p in seen) && n[p] > 0 && c[p] > 0)
            printf "final pass against the plain search: nodes %.2f, cpu %.2f, per node %.2f\n",
                n[f] / n[p], c[f] / c[p], (n[f] > 0 ? (c[f] / n[f]) / (c[p] / n[p]) : 0)
        r = "on restricted"
        if ((r in seen) && (p in seen) && n[r] > 0 && n[p] > 0)
            printf "restricted passes against the plain search: nodes %.2f, cpu %.2f, per node %.2f\n",
                n[r] / n[p], c[r] / c[p], (c[r] / n[r]) / (c[p] / n[p])
    }' "$work/on" "$work/off" | sort)
passes=$(grep '^pass' <<<"$passes"; grep -v '^pass' <<<"$passes")
report="$report
$busy
$passes"
echo "$report"
[ -n "$out" ] && echo "$report" >"$out"
exit $status
