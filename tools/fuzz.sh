#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a
# given time, several at once, starting from the committed seeds under
# fuzz/corpus/<target>/. New inputs collect in build/fuzz/corpus/<target>/,
# crashes in build/fuzz/artifacts/. Prints the executions per target and
# fails when any target found a crash, a hang or a sanitizer report.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]    (default: 60 seconds, every target)
#   NIGHTJOB_FUZZ_JOBS=N                   targets run at once (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null || cmake --build --preset fuzz

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

out=$PWD/build/fuzz
mkdir -p "$out/artifacts" "$out/logs"
run_target() {
  local target=$1 seconds=$2 out=$3
  mkdir -p "$out/corpus/$target"
  "$out/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$out/corpus/$target" "$PWD/fuzz/corpus/$target" \
    >"$out/logs/$target.log" 2>&1
}
export -f run_target
status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "${NIGHTJOB_FUZZ_JOBS:-$(nproc)}" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "$out" || status=$?

for target in "${targets[@]}"; do
  log="$out/logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |.*deadly signal|.*ERROR: libFuzzer)' "$log" || [ -z "$runs" ]; then
    echo "$target: FAILED (see $log)"
    grep -E 'broken promise|ERROR|SUMMARY|Test unit written' "$log" | head -20 || true
    status=1
  else
    echo "$target: $runs executions in ${seconds}s, nothing found"
  fi
done
exit "$status"
