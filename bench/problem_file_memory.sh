#!/usr/bin/env bash
# Writes a ".cp" file of one problem whose description is one line of BYTES
# bytes (default 200 MB), then opens it, saves it and opens the saved file
# again with build/problem_file_memory, which prints the peak resident size.
# With -w the file is in Windows-1250, half its bytes Polish letters, and is
# saved as half as much again in UTF-8.
#
#   bench/problem_file_memory.sh [-b BUILD] [-n BYTES] [-w]
set -u -o pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
bytes=200000000
make=--make

while getopts "b:n:w" opt; do
    case $opt in
    b) build=$OPTARG ;;
    n) bytes=$OPTARG ;;
    w) make=--make-1250 ;;
    *) sed -n '2,8p' "$0"; exit 2 ;;
    esac
done

tool="$build/problem_file_memory"
[ -x "$tool" ] || { echo "no $tool (build it first)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$make" "$bytes" "$work/long.cp" "$work/saved.cp" | grep -v "read from file"
