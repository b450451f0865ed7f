#!/usr/bin/env bash
# Writes the screen of button_panel as a PNG: the toggle latched, a check box set, the second option
# chosen, the focus on the toggle.
#   gui/controls/tests/controls_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/controls.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/controls.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script.txt" <<SCRIPT
click 78 246
wait 2
click 319 277
wait 2
click 416 113
wait 4
snap $work/screen.png
key Esc
SCRIPT
(cd "$build/share/kova" && "$build/bin/button_panel" --headless --script "$work/script.txt" > /dev/null)
cp "$work/screen.png" "$output"
echo "wrote $output"
