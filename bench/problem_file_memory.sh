#!/usr/bin/env bash
# Writes a ".cp" file of one problem whose description is one line of BYTES
# bytes (default 200 MB), then opens it, saves it and opens the saved file
# again with build/problem_file_memory, which prints the peak resident size.
#
#   bench/problem_file_memory.sh [-b BUILD] [-n BYTES]
set -u -o pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
bytes=200000000

while getopts "b:n:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    n) bytes=$OPTARG ;;
    *) sed -n '2,6p' "$0"; exit 2 ;;
    esac
done

tool="$build/problem_file_memory"
[ -x "$tool" ] || { echo "no $tool (build it first)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --make "$bytes" "$work/long.cp" "$work/saved.cp" | grep -v "read from file"
