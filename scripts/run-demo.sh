#!/usr/bin/env bash
# Installs what is missing, builds, and starts the launcher on the demo
# device (created in demo-device/ on first use). On a machine without a
# display the program says so and runs the headless boot, printing its log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KLEMMICK_BUILD:-$root/build}"
device="${KLEMMICK_DEVICE:-$root/demo-device}"
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh"
cli="$build/cli/klemmick-cli"
[ -f "$device/device.toml" ] || "$cli" mkdevice "$device" --demo
exec "$build/ui/klemmick" --device "$device"
