#!/usr/bin/env bash
# Builds every fuzz target (fuzz/fuzz_*.cpp) with AddressSanitizer and UBSan
# and runs each over its seed corpus (fuzz/corpus/<name without fuzz_>). With
# clang's libFuzzer each target then fuzzes for FUZZ_SECONDS (default 5) on a
# scratch copy of its corpus; with g++ alone the seeds are replayed. A failed
# check, a sanitizer report, a leak or a target without its corpus fails the
# script; a crashing input is kept under <build>/fuzz-artifacts/.
#
#   FUZZ_SECONDS=0   replay the seeds only
#   FUZZ_CXX=g++     use g++ and the plain driver even where clang is present
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
seconds=${FUZZ_SECONDS:-5}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}

libfuzzer_works() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  local ok=1
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 && ok=0
  rm -rf "$probe"
  return $ok
}

if [ "${FUZZ_CXX:-}" != "g++" ] && libfuzzer_works; then
  mode=libfuzzer
  build=build-fuzz
  CC=clang CXX=clang++ cmake -S . -B "$build" -DQUORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  mode=replay
  build=build-fuzz-gcc
  CC=gcc CXX=g++ cmake -S . -B "$build" -DQUORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$jobs"

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
targets=0
for source in fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  corpus=fuzz/corpus/${name#fuzz_}
  binary=$build/$name
  targets=$((targets + 1))
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    echo "== $name: no seed corpus at $corpus"
    failed+=("$name")
    continue
  fi
  echo "== $name: $(ls -A "$corpus" | wc -l) seeds"
  log=$scratch/$name.log
  status=0
  # The seeds, each run once.
  "$binary" "$corpus"/* >"$log" 2>&1 || status=$?
  if [ $status -eq 0 ] && [ "$mode" = libfuzzer ] && [ "$seconds" -gt 0 ]; then
    # New inputs go to a scratch folder: the corpus in the tree stays as it is.
    mkdir -p "$scratch/$name"
    "$binary" -seed=1 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$artifacts/$name-" "$scratch/$name" "$corpus" >>"$log" 2>&1 || status=$?
  fi
  if [ $status -ne 0 ]; then
    echo "== $name FAILED (exit $status):"
    tail -n 40 "$log"
    failed+=("$name")
  fi
done

if [ $targets -eq 0 ]; then
  echo "no fuzz targets found"
  exit 1
fi
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
echo "all $targets fuzz targets passed ($mode)"
