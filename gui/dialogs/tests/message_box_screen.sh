#!/usr/bin/env bash
# Writes a message box of the Retry / Cancel kind over the caller window as a PNG, the focus on "Cancel".
#   gui/dialogs/tests/message_box_screen.sh [BUILD_DIR] [OUTPUT.png]     (defaults: build, docs/message-box.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs/message-box.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script.txt" <<SCRIPT
wait 2
key Space
wait 3
key Tab
wait 3
snap $work/screen.png
key Esc
wait 3
key Space
SCRIPT
(cd "$build/share/kova" && "$build/bin/message_box_demo" --headless --script "$work/script.txt" message:3 > /dev/null)
cp "$work/screen.png" "$output"
echo "wrote $output"
