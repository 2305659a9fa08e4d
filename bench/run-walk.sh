#!/bin/sh
# Builds and runs the FAT walk benchmark: EnumFATFS over a 4 GB FAT32 card
# of 100,000 files against fsck.fat -n on the same image.
# Usage: bench/run-walk.sh [BUILD_DIR] [WORK_DIR] [SCALE_DOWN]
# SCALE_DOWN n makes the card n times smaller, for a quick look.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"${TMPDIR:-/tmp}/klemmick-build-bench"}
work=${2:-"${TMPDIR:-/tmp}/klemmick-walk-bench"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" walk-bench
rm -rf "$work"
"$build/bench/walk-bench" "$work" "${3:-1}"
rm -rf "$work"
