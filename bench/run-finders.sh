#!/bin/sh
# Builds and runs the finders' benchmark: the duplicate finder on 50,000
# files against fdupes -r and jdupes -r, the large-folder finder on 100,000
# files against du -s.
# Usage: bench/run-finders.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"${TMPDIR:-/tmp}/klemmick-build-bench"}
work=${2:-"${TMPDIR:-/tmp}/klemmick-finder-bench"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" finder-bench
"$build/bench/finder-bench" "$work"
