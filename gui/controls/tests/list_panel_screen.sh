#!/usr/bin/env bash
# Writes the screen of list_panel as a PNG: every kind of list, after three Down keys in the names list.
#   gui/controls/tests/list_panel_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/lists.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/lists.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script.txt" <<SCRIPT
wait 2
key Down
key Down
key Down
wait 2
snap $work/screen.png
quit
SCRIPT
# In a folder of its own: the file list shows what is there, and the list file is written there.
mkdir "$work/folder"
touch "$work/folder/NOTES.TXT" "$work/folder/PICTURE.PCX"
mkdir "$work/folder/SUBDIR"
(cd "$work/folder" && "$build/bin/list_panel" --headless --script "$work/script.txt" > /dev/null)
cp "$work/screen.png" "$output"
echo "wrote $output"
