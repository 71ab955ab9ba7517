#!/usr/bin/env bash
# run.sh with the installer, cmake and the two programs replaced by stubs
# that record where they were started and with what: the window program
# must start where the shipped files are, on the sample problem file; the
# headless branch must still find that file.
#   run_sh_test.sh RUN_SH SHIPPED_FOLDER
set -euo pipefail
run_sh=$1
shipped=$2
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

mkdir -p "$fake/scripts" "$fake/samples" "$fake/build/samples" "$fake/bin"
cp "$run_sh" "$fake/run.sh"
printf '#!/bin/sh\nexit 0\n' > "$fake/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$fake/bin/cmake"
cp "$shipped"/* "$fake/build/samples/"
printf '1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n' > "$fake/samples/myChessProblems.cp"
for program in quorvane solve_file; do
  printf '#!/bin/sh\npwd > "%s/%s.cwd"\nprintf "%%s\\n" "$@" > "%s/%s.args"\n' \
    "$fake" "$program" "$fake" "$program" > "$fake/build/$program"
done
chmod +x "$fake/run.sh" "$fake/scripts/install-deps.sh" "$fake/bin/cmake" "$fake/build/quorvane" "$fake/build/solve_file"

fail() { echo "FAIL: $*"; exit 1; }

# With a display: the window program.
(cd / && PATH="$fake/bin:$PATH" QT_QPA_PLATFORM=offscreen "$fake/run.sh" -style fusion) >/dev/null
[ -f "$fake/quorvane.cwd" ] || fail "the window program was not started"
cwd=$(cat "$fake/quorvane.cwd")
for file in readme.txt help.png sample_problems.cp; do
  [ -f "$cwd/$file" ] || fail "started in $cwd, which has no $file"
done
file=$(head -n 1 "$fake/quorvane.args")
(cd "$cwd" && [ -f "$file" ]) || fail "the problem file $file is not found from $cwd"
[ "$(cd "$cwd" && realpath "$file")" = "$(realpath "$fake/samples/myChessProblems.cp")" ] ||
  fail "the problem file is $file, not samples/myChessProblems.cp"
[ "$(sed -n 2,3p "$fake/quorvane.args" | tr '\n' ' ')" = "-style fusion " ] || fail "the options were not passed on"

# Without a display: the headless solve of the same file.
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$fake/bin:$PATH" "$fake/run.sh" --threads 2) >/dev/null
[ -f "$fake/solve_file.cwd" ] || fail "the headless solve was not started"
cwd=$(cat "$fake/solve_file.cwd")
file=$(head -n 1 "$fake/solve_file.args")
[ "$(cd "$cwd" && realpath "$file")" = "$(realpath "$fake/samples/myChessProblems.cp")" ] ||
  fail "the headless solve got $file from $cwd"
[ "$(sed -n 2,3p "$fake/solve_file.args" | tr '\n' ' ')" = "--threads 2 " ] || fail "the options were not passed on"
echo "run.sh starts both programs as expected"
