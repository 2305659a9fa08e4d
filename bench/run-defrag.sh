#!/bin/sh
# Builds and runs the defragmenter benchmark: the fragmentation check of a
# 4 GB FAT32 card of 100,000 files against fsck.fat -n, and the
# defragmentation of 1 GB cards of small and of large files against a
# durable sequential dd copy of them.
# Usage: bench/run-defrag.sh [BUILD_DIR] [WORK_DIR] [SCALE_DOWN]
# SCALE_DOWN n makes the cards n times smaller, for a quick look.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"${TMPDIR:-/tmp}/klemmick-build-bench"}
work=${2:-"${TMPDIR:-/tmp}/klemmick-defrag-bench"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" defrag-bench
rm -rf "$work"
"$build/bench/defrag-bench" "$work" "${3:-1}"
rm -rf "$work"
