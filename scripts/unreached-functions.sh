#!/usr/bin/env bash
# Lists the functions that no path of the programs reaches: built without
# optimisation or inlining, one section per function, the linker drops every
# section nothing refers to. An engine function counts when both `quorvane`
# and `solve_file` drop it, a window function when `quorvane` does.
# A library member no symbol pulls into a link counts as dropped whole.
# Templates, destructors, operators, anonymous-namespace helpers, the
# library's reserved names (__gthread_...) and the headless host are left out.
#
#   scripts/unreached-functions.sh [FOLDER...]     (default: src)
#
# Prints "file<TAB>function" for each dropped function defined under the
# folders; exits 1 when one of them is not in scripts/unreached-allowed.txt
# (one line each: the function as printed here, a tab, the reason), and, over
# the whole of src, when a listed function is reached or gone.
# UNREACHED_BUILD names the build folder (default build-unreached).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${UNREACHED_BUILD:-build-unreached}
allowed=scripts/unreached-allowed.txt
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(src)
jobs=$(nproc 2>/dev/null || echo 4)

# A build type of its own: the project sets the Release flags (-O2) itself,
# and a function inlined into every caller would count as dropped.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Unreached \
    -DCMAKE_CXX_FLAGS="-O0 -fno-inline -DNDEBUG -ffunction-sections -fdata-sections" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,--gc-sections -Wl,--print-gc-sections -Wl,--trace,--trace" >/dev/null
cmake --build "$dir" -j"$jobs" --target quorvane_engine quorvane_gui >/dev/null
# Link each program afresh so that the linker reports what it drops.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for prog in quorvane solve_file; do
    rm -f "$dir/$prog"
    cmake --build "$dir" --target "$prog" -- -j1 >"$work/$prog.log" 2>&1 ||
        { cat "$work/$prog.log" >&2; exit 2; }
done

# Where each function is defined: the object's source path. A function
# defined only in one object (not weak) goes in "strong" as well: when no
# symbol pulls that object into a link, the function is not in the program.
for lib in quorvane_engine_obj quorvane_gui; do
    objs="$dir/CMakeFiles/$lib.dir"
    [ -d "$objs" ] || continue
    find "$objs" -name '*.o' | while read -r obj; do
        src=${obj#"$objs/"}
        src=${src%.o}
        # An object left from a source that is gone is in no program.
        [ -f "$src" ] || continue
        nm --defined-only "$obj" | awk -v src="$src" -v lib="$lib" '$2 ~ /^[TtWw]$/ {
            print $3 "\t" src >"/dev/stdout"
            if ($2 ~ /^[Tt]$/) print lib "\t" $3 "\t" src >"/dev/stderr"
        }'
    done
done 2>"$work/strong" | sort -u -t$'\t' -k1,1 >"$work/where"

# The mangled names a library drops in one link: the sections the linker
# removes, and the functions of the members it never loads.
dropped() { # log library objlib
    {
        sed -n "s/.*removing unused section '\\.text\\.\\([^']*\\)' in file '[^']*$2[^']*'.*/\\1/p" "$1"
        # The linker's trace names each member it loads as "(library)member".
        sed -n "s/^(.*$2)\\(.*\\)$/\\1/p" "$1" | sort -u |
            awk -F'\t' -v lib="$3" 'NR == FNR { loaded[$1] = 1; next }
                $1 == lib { m = $3; sub(/.*\//, "", m); if (!((m ".o") in loaded)) print $2 }' - "$work/strong"
    } | sort -u
}
dropped "$work/quorvane.log" libquorvane_engine.a quorvane_engine_obj >"$work/eq"
dropped "$work/solve_file.log" libquorvane_engine.a quorvane_engine_obj >"$work/es"
comm -12 "$work/eq" "$work/es" >"$work/dropped"
dropped "$work/quorvane.log" libquorvane_gui.a quorvane_gui >>"$work/dropped"

sort -u "$work/dropped" | join -t$'\t' - "$work/where" >"$work/found" || true
cut -f1 "$work/found" | c++filt >"$work/names"
cut -f2 "$work/found" | paste - "$work/names" |
    awk -F'\t' '{
        name = $2; head = name; sub(/\(.*/, "", head)
        if (head ~ /</ || head ~ /^__/ || head ~ /^_GLOBAL__/ || name ~ /::~|operator|\(anonymous namespace\)|THeadlessWindowHost/) next
        print $1 "\t" $2
    }' | sort -u >"$work/list"

status=0
printed=0
: >"$work/allowed"
[ -f "$allowed" ] && cut -f1 "$allowed" >"$work/allowed"
while IFS=$'\t' read -r file name; do
    keep=0
    for f in "${folders[@]}"; do
        f=${f%/}
        case "$file" in "$f"/*) keep=1 ;; esac
    done
    [ $keep -eq 1 ] || continue
    printed=$((printed + 1))
    # A file, not a pipe: grep -q ends at the first match, and under
    # pipefail the writer's broken pipe would fail the test.
    if grep -qxF -- "$name" "$work/allowed"; then
        continue
    fi
    printf '%s\t%s\n' "$file" "$name"
    status=1
done <"$work/list"
# Over the whole of src, a listed function that a program reaches (or that
# is gone) makes the list say something untrue.
if [ "${folders[*]}" = src ]; then
    cut -f2 "$work/list" | sort -u >"$work/names-dropped"
    grep -v '^#' "$work/allowed" | grep -v '^$' | sort -u | comm -23 - "$work/names-dropped" >"$work/stale" || true
    if [ -s "$work/stale" ]; then
        sed 's/^/listed but reached or gone: /' "$work/stale"
        status=1
    fi
fi
if [ $status -eq 0 ]; then
    echo "unreached functions: none outside $allowed (${folders[*]})"
else
    echo "unreached functions above are called by no program and not in $allowed" >&2
fi
exit $status
