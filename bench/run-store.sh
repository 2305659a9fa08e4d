#!/bin/sh
# Builds and runs the object-store benchmark: start-up and shut-down, the
# notification queue, the database browser, the registry cleanup, the
# duplicate finder and the large-item, shortcut and cleanup finders on
# stores and trees of 1,000, 10,000, 100,000 and 300,000 items, against the
# sqlite3 shell, jdupes, du -s and find.
# Usage: bench/run-store.sh [BUILD_DIR] [WORK_DIR] [SIZE...]
# STORE_BENCH_ONLY=WORD times only the rows whose name holds WORD.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"${TMPDIR:-/tmp}/klemmick-build-bench"}
work=${2:-"${TMPDIR:-/tmp}/klemmick-store-bench"}
[ $# -gt 2 ] && shift 2 || set --
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" store-bench klemmick-cli
"$build/bench/store-bench" --only "${STORE_BENCH_ONLY:-}" "$work" "$@"
