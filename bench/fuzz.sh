#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer for SECONDS each (default 60), starting from the
# saved corpus in fuzz/corpus/. The build (clang) goes to build-fuzz/ (or
# $KLEMMICK_FUZZ_BUILD). New inputs gather in build-fuzz/corpus/<target>/;
# a crash is written to build-fuzz/crashes/ and makes the script fail. Copy a
# crash into the target's folder of fuzz/corpus/ once it is mended: the test suite replays
# that folder. Each target's line gives the inputs it ran and how many a
# second. With KLEMMICK_FUZZ_PARALLEL=1 the targets run at the same time,
# one process (one core) each. Usage: bench/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KLEMMICK_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true

"$root/scripts/bootstrap.sh"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKLEMMICK_LIBFUZZER=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz-all -j "$(nproc)"

# One target: its run, then its summary from libFuzzer's final statistics.
fuzz_one() {
  local name="$1" max_len="$2" corpus="$3" log="$build/crashes/$1.log" status=0
  mkdir -p "$build/corpus/$name"
  "$build/fuzz/fuzz-$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 \
    "$build/corpus/$name" "$root/fuzz/corpus/$corpus" 2>"$log" || status=$?
  local runs rate
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  if [ "$status" -ne 0 ]; then
    echo "== $name: FAILED after ${runs:-?} inputs, see $log"
    return 1
  fi
  echo "== $name: $seconds s, ${runs:-?} inputs, ${rate:-?} inputs a second, no finding"
}

mkdir -p "$build/crashes"
failed=0
pids=()
while read -r name max_len corpus; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  if [ "${KLEMMICK_FUZZ_PARALLEL:-0}" = 1 ]; then
    fuzz_one "$name" "$max_len" "$corpus" &
    pids+=($!)
  else
    fuzz_one "$name" "$max_len" "$corpus" || failed=1
  fi
done < "$build/fuzz-targets.txt"
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
