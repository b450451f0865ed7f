#!/usr/bin/env bash
# Writes the README's pictures of kovademo, taken from the real program in the generated data folder: the
# main form (a tool-bar button latched, the second picture chosen) and the information window over it.
#   demo/screens.sh [BUILD_DIR] [OUTPUT_DIR]     (defaults: build, docs; writes kovademo-form.png and
#                                                 kovademo-info.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=$(realpath -m "${2:-$root/docs}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/script.txt" <<SCRIPT
# after the start-up picture's two seconds
wait 40
# the second tool-bar button latched, the next picture
click 100 76
wait 2
click 584 328
wait 4
snap $work/form.png
# the information window
click 60 428
wait 8
snap $work/info.png
quit
SCRIPT
(cd "$build/share/kova" && "$build/bin/kovademo" --headless --script "$work/script.txt")
mkdir -p "$output"
cp "$work/form.png" "$output/kovademo-form.png"
cp "$work/info.png" "$output/kovademo-info.png"
echo "wrote $output/kovademo-form.png and $output/kovademo-info.png"
