#!/usr/bin/env bash
# Compares solves with FindForcedMate forced on at the root (then relaxed as
# usual) with the plain search: the key sets of every problem must be equal,
# and every key the FindForcedMate pass proves alone (--ffm-only) must be a
# key of the plain search. Prints nodes and time of each run.
#
#   bench/ffm_compare.sh [-b BUILD] [-d DATA] [-k "2 3 9"] [-v 1] [-t 1]
#                        [-s "direct composed mates2000"] [-m 4-7] [-l 20] [-o OUT]
#
# Exit status 0 when every comparison agrees, 1 otherwise.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
data="$here/../shared/data"
kinds="2 3 9"
verify=1
threads=1
sets="direct composed mates2000"
mates=4-7
limit=20
out=""

while getopts "b:d:k:v:t:s:m:l:o:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    d) data=$OPTARG ;;
    k) kinds=$OPTARG ;;
    v) verify=$OPTARG ;;
    t) threads=$OPTARG ;;
    s) sets=$OPTARG ;;
    m) mates=$OPTARG ;;
    l) limit=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
    esac
done

solver="$build/solve_file"
[ -x "$solver" ] || { echo "no $solver (build it first)"; exit 2; }
[ -n "$out" ] || out=$(mktemp -d /tmp/ffm_compare.XXXXXX)
mkdir -p "$out"
echo "runs in $out"

# composed.tsv as EPD lines: FEN fields, "bm #N;" and the id.
tsv_to_epd() {
    awk -F'\t' 'NR > 1 && $2 ~ /^#[0-9]+$/ { print $3 " bm " $2 "; id " $1 }' "$1"
}

# One run: the set's solve_file arguments plus the extra ones.
run() {
    local name=$1 tag=$2
    shift 2
    local log="$out/$name.$tag.log"
    local start end
    start=$(date +%s%N)
    # The per-second lines on the standard error would stand in front of
    # the parsed lines.
    "$solver" "$@" --threads "$threads" --keys --stats >"$log" 2>"$log.err"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000)) >"$out/$name.$tag.wall"
    # "N: k1 k2 ..." with the keys sorted; "-" for none.
    awk '
        /^keys: problem / { n = $3; k = ""; for (i = 4; i <= NF; ++i) k = k " " $i; print n ":" k; next }
        /^epd: line / {
            n = $3; k = ""
            if ($5 == "keys") for (i = 6; i <= NF && $i != "msec"; ++i) k = k " " $i
            print n ":" k
        }' "$log" |
        while IFS=: read -r n k; do
            echo "$n: $(echo $k | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')"
        done | sort -n >"$out/$name.$tag.keys"
    awk '/^stats: / { nodes += $5; msec += $7; ++n } END { printf "%d problems, %d nodes, %d msec", n, nodes, msec }' \
        "$log" >"$out/$name.$tag.stats"
}

status=0
for set in $sets; do
    case $set in
    direct) args=("$here/tests/data/direct_mates.cp") ;;
    composed)
        [ -f "$data/composed.tsv" ] || { echo "$set: no $data/composed.tsv, skipped"; continue; }
        tsv_to_epd "$data/composed.tsv" >"$out/composed.epd"
        args=(--epd "$out/composed.epd") ;;
    mates2000)
        [ -f "$data/mates2000.epd" ] || { echo "$set: no $data/mates2000.epd, skipped"; continue; }
        args=(--epd "$data/mates2000.epd" --mates "$mates" --limit "$limit") ;;
    *) echo "unknown set $set"; exit 2 ;;
    esac
    run "$set" plain "${args[@]}" --no-heuristics
    run "$set" default "${args[@]}"
    echo "$set plain:   $(cat "$out/$set.plain.stats"), wall $(cat "$out/$set.plain.wall") ms"
    echo "$set default: $(cat "$out/$set.default.stats"), wall $(cat "$out/$set.default.wall") ms," \
        "keys $(cmp -s "$out/$set.plain.keys" "$out/$set.default.keys" && echo same || echo DIFFER)"
    for kind in $kinds; do
        tag="ffm$kind.$verify"
        run "$set" "$tag" "${args[@]}" --force-ffm "$kind,$verify"
        if cmp -s "$out/$set.plain.keys" "$out/$set.$tag.keys"; then
            verdict="keys same"
        else
            verdict="KEYS DIFFER"
            status=1
            diff "$out/$set.plain.keys" "$out/$set.$tag.keys" | sed 's/^/    /'
        fi
        echo "$set --force-ffm $kind,$verify: $(cat "$out/$set.$tag.stats"), wall $(cat "$out/$set.$tag.wall") ms, $verdict"
        # The keys of the FindForcedMate pass alone must be plain keys.
        run "$set" "$tag.only" "${args[@]}" --force-ffm "$kind,$verify" --ffm-only
        bad=$(awk -F': *' 'NR == FNR { plain[$1] = $2; next }
            { n = split($2, k, " "); for (i = 1; i <= n; ++i) if (index(" " plain[$1] " ", " " k[i] " ") == 0) print $1 ": " k[i] }' \
            "$out/$set.plain.keys" "$out/$set.$tag.only.keys")
        proven=$(awk -F: '{ n += split($2, k, " ") } END { print n + 0 }' "$out/$set.$tag.only.keys")
        if [ -n "$bad" ]; then
            status=1
            echo "  --ffm-only: keys that are not plain keys:"
            echo "$bad" | sed 's/^/    /'
        else
            echo "  --ffm-only: $proven keys of the unrelaxed passes, all plain keys" \
                "($(cat "$out/$set.$tag.only.stats"))"
        fi
    done
done
exit $status
