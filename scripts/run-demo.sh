#!/usr/bin/env bash
# Installs what is missing, builds, and starts the suite on the demo device
# (created in demo-device/ on first use). Until the launcher window exists
# this runs the headless boot of the demo device and prints its log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KLEMMICK_BUILD:-$root/build}"
device="${KLEMMICK_DEVICE:-$root/demo-device}"
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh"
cli="$build/cli/klemmick-cli"
[ -f "$device/device.toml" ] || "$cli" mkdevice "$device" --demo
"$cli" --device "$device" boot --print-log
