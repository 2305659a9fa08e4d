#!/usr/bin/env bash
# Makes the rule sets every new device ships (resources/device/FSCRules/)
# with klemmick-cli, so they hold exactly the bytes the program writes:
#   make-rule-sets.sh [OUTPUT_FOLDER]
# Run it after changing the sets below or the rule-set file format; the
# files are committed, and a test checks they are what this script makes.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cli="${KLEMMICK_CLI:-${KLEMMICK_BUILD:-$root/build}/cli/klemmick-cli}"
out="${1:-$root/resources/device/FSCRules}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cli" mkdevice "$work/device" >/dev/null
rules="$work/device/store/Program Files/Klemmick/FSCRules"
rm -f "$rules"/*.fsc
add() { "$cli" --device "$work/device" cleanup rules add "$@" >/dev/null; }

add "Temporary files" --start '\' --include-folder '\Temp' --include-file '*.tmp' --include-file '*.log'
add "Browser caches" --start '\' --include-folder '%IE_CACHE%' --include-folder '%IE_HISTORY%' \
  --include-folder '%IE_COOKIES%' --include-folder '%NETFRONT_CACHE%'
# Cookies and history hold logins and what the owner may want to keep: the
# owner switches this set on.
"$cli" --device "$work/device" cleanup rules disable "Browser caches" >/dev/null
add "Empty folders" --start '\' --include-folder '%MY_DOCS%' --include-folder '\Temp' --empty-only

mkdir -p "$out"
rm -f "$out"/*.fsc
cp "$rules"/*.fsc "$out/"
