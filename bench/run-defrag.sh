#!/bin/sh
# Builds and runs the defragmenter benchmark: the fragmentation check of a
# 4 GB FAT32 card of 100,000 files against fsck.fat -n, and the
# defragmentation of a 1 GB card against a sequential dd copy of it.
# Usage: bench/run-defrag.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"${TMPDIR:-/tmp}/klemmick-build-bench"}
work=${2:-"${TMPDIR:-/tmp}/klemmick-defrag-bench"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" defrag-bench
rm -rf "$work"
"$build/bench/defrag-bench" "$work"
rm -rf "$work"
