#!/usr/bin/env bash
# Writes the test screen of kvview --fonts as a PNG, from a headless run that snaps it.
#   viewer/test_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/test-screen.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/test-screen.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wait 2\nsnap %s\nkey Esc\n' "$work/screen.png" > "$work/script.txt"
"$build/bin/kvview" --headless --script "$work/script.txt" --fonts "$build/share/kova"
cp "$work/screen.png" "$output"
echo "wrote $output"
