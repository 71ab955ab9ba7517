#!/usr/bin/env bash
# The brute-force and hybrid brute-force solves against the plain search, on
# the every16 sets of bench/speed_acceptance.sh (the first 20 White-to-move
# positions of mates2000's #5, #6 and #7 and the first 10 of #8), each
# position given option BruteForce or HybridBruteForce:
#
#   bf      option BruteForce (its pass chooses its own threads: half the
#           logical processors)
#   plain   --no-heuristics, every key, on the brute-force pass's threads
#   hybrid  option HybridBruteForce (a heuristic first-key pass, then bf)
#   first   the default first-key solve on the physical cores
#
#   bench/brute_force_speed.sh [-b BUILD] [-d DATA] [-o DIR] [-s "5:20 6:20 7:20 8:10"]
#
# Prints per set the summed milliseconds, bf/plain, the worst bf/plain of a
# position (from 100 ms), whether the keys of bf and plain agree, and hybrid
# against first + bf. Exit status 1 when keys differ anywhere.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
data="$here/../shared/data"
out=""
sets="5:20 6:20 7:20 8:10"
while getopts "b:d:o:s:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    d) data=$OPTARG ;;
    o) out=$OPTARG ;;
    s) sets=$OPTARG ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
    esac
done
epd="$data/mates2000.epd"
solver="$build/solve_file"
[ -f "$epd" ] || { echo "no $epd"; exit 2; }
[ -x "$solver" ] || { echo "no $solver (build it first)"; exit 2; }
[ -n "$out" ] || out=$(mktemp -d /tmp/brute_force_speed.XXXXXX)
mkdir -p "$out"
logical=$(nproc)
bfThreads=$((logical / 2))
[ "$bfThreads" -ge 1 ] || bfThreads=1
cores=$(lscpu -p=CORE 2>/dev/null | grep -v '^#' | sort -u | wc -l)
[ "$cores" -ge 1 ] || cores=$logical
status=0

printf "%-4s %4s | %9s %9s %6s %6s | %9s %9s %9s %6s | %s\n" set n bf plain bf/pl worst hybrid first first+bf hy/sum keys
for entry in $sets; do
    n=${entry%%:*}
    limit=${entry##*:}
    common=(--epd "$epd" --mates "$n-$n" --limit "$limit")
    "$solver" "${common[@]}" --brute-force >"$out/bf-$n.txt" 2>/dev/null
    "$solver" "${common[@]}" --no-heuristics --threads "$bfThreads" >"$out/plain-$n.txt" 2>/dev/null
    "$solver" "${common[@]}" --hybrid-brute-force >"$out/hybrid-$n.txt" 2>/dev/null
    "$solver" "${common[@]}" --first-solution --threads "$cores" >"$out/first-$n.txt" 2>/dev/null
    # One line per position: line number, sorted keys, msec.
    for run in bf plain hybrid first; do
        awk '/^epd: line / {
                k = ""; c = 0
                if ($5 == "keys") for (i = 6; i <= NF && $i != "msec"; ++i) a[++c] = $i
                for (i = 1; i <= c; ++i) for (j = i + 1; j <= c; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                for (i = 1; i <= c; ++i) k = k (i > 1 ? "," : "") a[i]
                print $3, (k == "" ? "-" : k), $NF
            }' "$out/$run-$n.txt" | sort >"$out/$run-$n.s"
    done
    join "$out/bf-$n.s" "$out/plain-$n.s" | join - "$out/hybrid-$n.s" | join - "$out/first-$n.s" |
        awk -v set="#$n" -v threads="$bfThreads" '
        # line bfkeys bfms plainkeys plainms hykeys hyms firstkeys firstms
        {
            ++count; bf += $3; pl += $5; hy += $7; fi += $9
            if ($2 != $4 || $6 != $4) { bad = 1; print "  keys differ: line " $1 " bf " $2 " plain " $4 " hybrid " $6 }
            q = ($3 > 0 ? $3 : 1) / ($5 > 0 ? $5 : 1)
            if (($3 >= 100 || $5 >= 100) && q > worst) { worst = q; worstAt = $1 }
            if ($7 > $9 + $3 + 50) print "  hybrid over first + bf: line " $1 " " $7 " > " $9 " + " $3
        }
        END {
            printf "%-4s %4d | %9d %9d %6.2f %6.2f | %9d %9d %9d %6.2f | %s (bf threads %d; worst at line %s)\n",
                set, count, bf, pl, (pl > 0 ? bf / pl : 0), worst, hy, fi, fi + bf, (fi + bf > 0 ? hy / (fi + bf) : 0),
                bad ? "DIFFER" : "equal", threads, (worstAt == "" ? "-" : worstAt)
            exit bad ? 1 : 0
        }' || status=1
done
echo "tables: $out"
exit $status
