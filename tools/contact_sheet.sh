#!/usr/bin/env bash
# Makes the contact sheet of every generated icon, picture and font table (docs/data-files.png) for a
# person to look at. The icons and pictures are read back by the standard tools (icotool for the ICO
# icons, pcxtoppm for the pictures); the block-image icons and the font file, which no standard tool reads,
# come from the generator's previews.
#   tools/contact_sheet.sh [BUILD_DIR] [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
output=${2:-$root/docs/data-files.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/kova_datagen" --out "$work/data" --preview "$work/preview" >/dev/null
mkdir -p "$work/tiles"
font=(-font DejaVu-Sans -pointsize 11)

# Icons on the light grey face of a button, three times their size.
icons=()
for f in "$work"/data/*.ICN "$work"/data/*.icn; do
  name=$(basename "$f")
  if [ "$(head -c 4 "$f" | tr -d '\0')" = "kvIH" ]; then
    src="$work/preview/$name.ppm"
  else
    icotool -x -o "$work/tiles/$name.png" "$f"
    src="$work/tiles/$name.png"
  fi
  icons+=(-label "$name" "$src")
done
montage "${font[@]}" -background '#bebebe' -filter point -geometry 96x96+6+6 -tile 10x "${icons[@]}" \
  "$work/icons.png"

# Pictures at their own size.
pictures=()
for f in "$work"/data/*.pcx "$work"/data/*.PX; do
  name=$(basename "$f")
  pcxtoppm "$f" > "$work/tiles/$name.ppm"
  pictures+=(-label "$name" "$work/tiles/$name.ppm")
done
montage "${font[@]}" -background '#202020' -fill white -geometry '+6+6' -tile 6x "${pictures[@]}" \
  "$work/pictures.png"

montage "${font[@]}" -label 'KVSYS.FNT: fonts 5, 6 (8x8), 2, 3 (8x14)' "$work/preview/KVSYS.FNT.pgm" \
  -filter point -geometry '+6+6' "$work/font.png"

mkdir -p "$(dirname "$output")"
montage -background '#202020' -geometry '+0+4' -tile 1x "$work/icons.png" "$work/pictures.png" \
  "$work/font.png" "$output"
echo "contact sheet: $output"
