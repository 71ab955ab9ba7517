#!/usr/bin/env bash
# The speed sets of the solver, each run with the heuristics as the analysis
# chooses them and with every heuristic off (bench/heuristics_speed.sh):
#
#   every16  every key, 16 threads: the first 20 White-to-move positions of
#            mates2000's #5, #6 and #7 and the first 10 of #8
#   every1   every key, 1 thread: the first 20 of #5, #6 and #7
#   first16  first key, 16 threads: every White-to-move #8 to #12 position
#            that the reference times (mates2000-chest.tsv) list with a time,
#            each stopped after 60 s; counts those within max(2 s, that time)
#            and the keys the plain search confirms (every Black reply to the
#            key solved as a mate in N-1 without heuristics)
#   plain    every key, 1 thread, heuristics off: the every1 sets against the
#            solve_file of another build (-v BUILD), nodes and time
#
#   bench/speed_acceptance.sh [-b BUILD] [-d DATA] [-v OTHER_BUILD] [-o DIR] [SECTION...]
#
# Without sections: every16 every1 first16 (and plain with -v). Each run's
# table goes to DIR (default: a fresh folder under /tmp) and a summary line
# per set to standard output. Exit status 1 when keys differ anywhere.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
data="$here/../shared/data"
other=""
out=""
while getopts "b:d:v:o:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    d) data=$OPTARG ;;
    v) other=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n '2,19p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
sections=("$@")
if [ ${#sections[@]} -eq 0 ]; then
    sections=(every16 every1 first16)
    [ -n "$other" ] && sections+=(plain)
fi
epd="$data/mates2000.epd"
chest="$data/mates2000-chest.tsv"
[ -f "$epd" ] || { echo "no $epd"; exit 2; }
[ -x "$build/solve_file" ] || { echo "no $build/solve_file (build it first)"; exit 2; }
[ -n "$out" ] || out=$(mktemp -d /tmp/speed_acceptance.XXXXXX)
mkdir -p "$out"
status=0

# One set through heuristics_speed.sh; prints its total and worst lines.
run_set() { # name threads n limit
    local name=$1 t=$2 n=$3 limit=$4
    local file="$out/$name-t$t-n$n.txt"
    "$here/bench/heuristics_speed.sh" -b "$build" -e "$epd" -m "$n-$n" -l "$limit" -t "$t" >"$file" 2>&1 || status=1
    awk -v name="$name t$t #$n" '
        $1 == "total" { printf "%-16s nodes %12d / %12d  msec %9d / %9d  on/off %5.2f  keys %s\n", name, $2, $6, $4, $7, $9, $11 }
        /^worst/ { print "                 " $0 }
        /cores busy/ { print "                 " $0 }' "$file"
    awk '$1 == "total" { print $4, $7 }' "$file" >>"$out/$name-t$t.sums"
}

sum_sets() { # name threads
    [ -f "$out/$1-t$2.sums" ] || return
    awk -v name="$1 t$2" '{ on += $1; off += $2 }
        END { printf "%-16s all sets: msec %d / %d  on/off %.2f\n", name, on, off, (off > 0 ? on / off : 0) }' "$out/$1-t$2.sums"
}

for section in "${sections[@]}"; do
    case $section in
    every16)
        rm -f "$out/every-t16.sums"
        for n in 5 6 7; do run_set every 16 $n 20; done
        run_set every 16 8 10
        sum_sets every 16
        ;;
    every1)
        rm -f "$out/every-t1.sums"
        for n in 5 6 7; do run_set every 1 $n 20; done
        sum_sets every 1
        ;;
    first16)
        [ -f "$chest" ] || { echo "no $chest"; continue; }
        set812="$out/first-key-set.epd"
        limits="$out/first-key-set.tsv"
        awk -F'\t' 'NR > 1 && $2 >= 8 && $2 <= 12 && $3 != ""' "$chest" >"$limits"
        awk -F'\t' 'NR == FNR { want[$1] = 1; next } (FNR in want)' "$limits" "$epd" >"$set812"
        "$build/solve_file" --epd "$set812" --mates 8-12 --threads 16 --first-solution --stop-after 60000 --confirm \
            >"$out/first16.txt" 2>"$out/first16.err"
        # The set's lines follow the table's order: the k-th solve is the k-th row.
        awk -F'\t' 'NR == FNR { line[FNR] = $1; n[FNR] = $2; ref[FNR] = $3; rows = FNR; next }
            /^epd: line / { nf = split($0, f, " "); k = f[3]; ms[k] = f[nf]; ok[k] = (f[5] == "keys") }
            /^confirm: line / { split($0, f, " "); if (f[8] == "confirmed") confirmed++; else { unconfirmed++; print "  not confirmed: " $0 } }
            END {
                for (k = 1; k <= rows; ++k) {
                    limit = ref[k] * 1000; if (limit < 2000) limit = 2000
                    if ((k in ms) && ok[k] && ms[k] <= limit) within++
                    else printf "  over: line %d #%d reference %s s, ours %s\n", line[k], n[k], ref[k], (k in ms) ? (ok[k] ? ms[k] " ms" : "no key") : "-"
                    if ((k in ms) && ok[k] && ms[k] <= 60000) minute++
                }
                printf "first t16 #8-#12: %d positions, %d (%.1f %%) within max(2 s, reference), %d within 60 s, %d keys confirmed, %d not\n",
                    rows, within, 100 * within / rows, minute, confirmed, unconfirmed
            }' "$limits" "$out/first16.txt"
        ;;
    plain)
        [ -x "$other/solve_file" ] || { echo "plain: no $other/solve_file"; continue; }
        for n in 5 6 7; do
            for b in "$build" "$other"; do
                # An older build may lack --no-heuristics: it then solves as it always did.
                extra=(--no-heuristics)
                "$b/solve_file" --help 2>&1 | grep -q -- --no-heuristics || extra=()
                TIMEFORMAT='%R'
                { time "$b/solve_file" --epd "$epd" --mates "$n-$n" --limit 20 --threads 1 --stats "${extra[@]}" \
                    >"$out/plain-$n-$(basename "$(dirname "$b")")-$(basename "$b").txt" 2>/dev/null; } 2>"$out/plain.t"
                awk -v who="$b" -v n="$n" -v wall="$(cat "$out/plain.t")" '/^stats:/ { nodes += $5; ms += $7 }
                    END { printf "plain #%d %-40s nodes %12d  msec %9d  wall %s s\n", n, who, nodes, ms, wall }' \
                    "$out/plain-$n-$(basename "$(dirname "$b")")-$(basename "$b").txt"
            done
        done
        ;;
    *) echo "unknown section $section"; status=2 ;;
    esac
done
echo "tables: $out"
exit $status
