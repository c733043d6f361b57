#!/usr/bin/env bash
# Builds the fuzz targets in their own clang tree and runs them all at once, each in one process
# over its seed corpus for a bounded time. A crash, a leak or a sanitizer report fails the run; the
# input is kept under <build>/findings/<target>/ for replay, and the grown corpus under
# <build>/corpus/<target>/ carries over to the next run.
#   tools/fuzz.sh [seconds]      (default 60; the test command's run; a longer search: tools/fuzz.sh 3600)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${VEZ_FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${1:-60}

generator=()
[ -f "$build/CMakeCache.txt" ] || ! command -v ninja >/dev/null || generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$src" -B "$build" "${generator[@]}" -DVEZ_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
mapfile -t targets <"$build/fuzz_targets.txt"
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# every target at once, one process (one core) each: the wall time is about the given seconds
declare -A pids
for t in "${targets[@]}"; do
  corpus="$src/tests/fuzz/$t"
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings" "$corpus"
  "$build/bin/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$findings/" -print_final_stats=0 "$work" "$corpus" >"$build/$t.log" 2>&1 &
  pids[$t]=$!
done
echo "fuzz: ${#targets[@]} targets for ${seconds}s each, in parallel"
failed=0
for t in "${targets[@]}"; do
  if ! wait "${pids[$t]}"; then
    echo "fuzz: $t FAILED (log $build/$t.log, inputs in $build/findings/$t)" >&2
    tail -n 40 "$build/$t.log" >&2
    failed=1
  fi
done
exit $failed
