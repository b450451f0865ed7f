#!/usr/bin/env bash
# Writes the screen of window_focus_demo as a PNG: both windows open, the focus moved once with Tab.
#   gui/kernel/tests/window_demo_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/window-focus.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/window-focus.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script.txt" <<SCRIPT
wait 2
key Tab
wait 2
snap $work/screen.png
key Esc
SCRIPT
(cd "$build/share/kova" && "$build/bin/window_focus_demo" --headless --script "$work/script.txt" > /dev/null)
cp "$work/screen.png" "$output"
echo "wrote $output"
