#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer for SECONDS each (default 60), starting from the
# saved corpus in fuzz/corpus/. The build (clang) goes to build-fuzz/ (or
# $KLEMMICK_FUZZ_BUILD). New inputs gather in build-fuzz/corpus/<target>/;
# a crash is written to build-fuzz/crashes/ and makes the script fail. Copy a
# crash into the target's folder of fuzz/corpus/ once it is mended: the test suite replays
# that folder. Usage: bench/fuzz.sh [SECONDS] [TARGET...]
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

mkdir -p "$build/crashes"
failed=0
while read -r name max_len corpus; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  mkdir -p "$build/corpus/$name"
  echo "== $name: $seconds s"
  if ! "$build/fuzz/fuzz-$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
       -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 \
       "$build/corpus/$name" "$root/fuzz/corpus/$corpus" 2>"$build/crashes/$name.log"; then
    echo "   FAILED: see $build/crashes/$name.log"
    failed=1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/crashes/$name.log" || true
done < "$build/fuzz-targets.txt"
exit $failed
