#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the same
# tree with AddressSanitizer and UndefinedBehaviorSanitizer (into build-sanitize/,
# or $KLEMMICK_SANITIZE_BUILD) and runs every test once more, so a memory error
# or undefined behaviour fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KLEMMICK_BUILD:-$root/build}"
sanitize_build="${KLEMMICK_SANITIZE_BUILD:-$root/build-sanitize}"
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh"
# A test that hangs fails after 15 minutes instead of holding CI until its limit.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900
KLEMMICK_BUILD="$sanitize_build" "$root/scripts/build.sh" -DKLEMMICK_SANITIZE=ON
ctest --test-dir "$sanitize_build" --output-on-failure -j "$(nproc)" --timeout 900
