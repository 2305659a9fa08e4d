#!/bin/sh
# Builds and runs the list-fill benchmark: the duplicate page with 10,000
# duplicate rows and the cleanup page with 10,000 matches against their
# engines alone, and how soon a Cancel tapped during the fill is answered.
# Usage: bench/run-list-fill.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"${TMPDIR:-/tmp}/klemmick-build-bench"}
work=${2:-"${TMPDIR:-/tmp}/klemmick-list-fill-bench"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" list-fill-bench
"$build/bench/list-fill-bench" "$work"
