#!/usr/bin/env bash
# Writes the screen of edit_field_panel as a PNG: text in the scrolling field, capitals in Code, a number,
# a phone number in the mask, the caret in the masked field.
#   gui/controls/tests/edit_field_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/edit-field.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/edit-field.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script.txt" <<SCRIPT
type Ada Lovelace
wait 2
key Tab
wait 2
type kv12
wait 2
key Tab
wait 2
type 1250.75
wait 2
key Tab
wait 2
type 55512
wait 2
type 34
wait 2
wait 4
snap $work/screen.png
key Esc
SCRIPT
(cd "$build/share/kova" && "$build/bin/edit_field_panel" --headless --script "$work/script.txt" > /dev/null)
cp "$work/screen.png" "$output"
echo "wrote $output"
