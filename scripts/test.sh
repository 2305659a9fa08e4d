#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KLEMMICK_BUILD:-$root/build}"
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh"
# A test that hangs fails after 15 minutes instead of holding CI until its limit.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900
