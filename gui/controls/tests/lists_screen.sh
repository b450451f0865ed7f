#!/usr/bin/env bash
# Writes the screen of list_panel as a PNG: a mark in the marked list, the file-backed list paged down,
# the names list scrolled one column, and the combo box's list open above its field.
#   gui/controls/tests/lists_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/lists.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/lists.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dir/PICTURES" "$work/dir/NOTES"
for name in readme.txt kova.ini sunset.pcx flowers.pcx; do : > "$work/dir/$name"; done
cat > "$work/script.txt" <<SCRIPT
key Down
key Down
key Right
wait 2
key Tab
wait 2
key Tab
wait 2
key Tab
wait 2
key Down
key Down
key Space
wait 2
key Tab
wait 2
key Tab
wait 2
key Down
key PgDn
key PgDn
key Down
wait 2
click 541 427
wait 4
key Down
wait 3
snap $work/screen.png
quit
SCRIPT
(cd "$build/share/kova" && env -u KOVA_DRIVE_A -u KOVA_DRIVE_B -u KOVA_DRIVE_D \
  "$build/bin/list_panel" --headless --script "$work/script.txt" "$work/dir" > /dev/null)
cp "$work/screen.png" "$output"
echo "wrote $output"
