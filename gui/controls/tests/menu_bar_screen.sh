#!/usr/bin/env bash
# Writes the screen of menu_bar_panel as a PNG: both bars moved, the File menu open on Open..., the focus
# on the menu bar.
#   gui/controls/tests/menu_bar_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/bars.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/bars.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script.txt" <<SCRIPT
key Tab
key PgDn
key PgDn
key PgDn
key Tab
key PgDn
key Tab
wait 2
key Enter
key Down
wait 4
snap $work/screen.png
key Esc
key Tab
key Esc
SCRIPT
(cd "$build/share/kova" && "$build/bin/menu_bar_panel" --headless --script "$work/script.txt" > /dev/null)
cp "$work/screen.png" "$output"
echo "wrote $output"
