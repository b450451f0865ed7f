#!/usr/bin/env bash
# Scripted headless runs of button_panel: each scenario feeds a script (with expect-pixel checks of the
# faces) and compares the turns the program prints with the expected ones, line for line.
#   button_panel_test.sh PROGRAM DATA_DIR SCENARIO
# Pixel attributes of the kernel palette: 0 black (Outlinecolr, ChkBoxcolr), 7 light grey (faces),
# 8 grey (shadows), 15 white (light edges, the window).
set -euo pipefail
program=$1 data=$2 scenario=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../../platform/host/tests/run_scenario.sh"

# Buttons (x1, y1)-(x2, y2): OK 64,100-96,126; Cancel 120,100-184,126; Sunken 208..272; Double 296..360;
# Toggle 384..448 (one pixel smaller during its turn); icon 64,150-108,194; Disabled 120,160-200,186.
# Check boxes 72,240-85,253 and 72,280-85,293; options 312,240 / 270 / 300 (centres at +7, +7).
case "$scenario" in
  press)  # the pressed face (dark inner lines, face one pixel down), the released face, result -2
    script='wait 2
expect-pixel 66 102 7
mouse 80 113
down left
wait 2
expect-pixel 66 102 0
expect-pixel 68 104 0
up left
wait 2
expect-pixel 66 102 7
expect-pixel 65 101 15
key Esc'
    expected='turn 1 result -2 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -3 focus 1 latch -1 values 0 -1 -1 0 0' ;;
  drag-off)  # pressed, dragged off and released outside: 0 and the face as it was
    script='mouse 80 113
down left
wait 2
mouse 200 230
wait 2
up left
wait 2
expect-pixel 66 102 7
expect-pixel 65 101 15
key Esc'
    expected='turn 1 result 0 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -3 focus 1 latch -1 values 0 -1 -1 0 0' ;;
  tab)  # Tab and Shift+Tab move the focus mark; the disabled button is skipped; the order wraps
    script='wait 2
expect-pixel 67 103 0
key Tab
wait 2
expect-pixel 123 103 0
expect-pixel 67 103 7
key Shift+Tab
key Shift+Tab
wait 2
expect-pixel 309 297 0
key Tab
key Tab
key Tab
key Tab
key Tab
key Tab
key Tab
wait 2
key Esc'
    expected='turn 1 result 9 focus 2 latch -1 values 0 -1 -1 0 0
turn 2 result -15 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -15 focus 12 latch -1 values 0 -1 -1 0 0
turn 12 result 0 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result 9 focus 2 latch -1 values 0 -1 -1 0 0
turn 2 result 9 focus 3 latch -1 values 0 -1 -1 0 0
turn 3 result 9 focus 4 latch -1 values 0 -1 -1 0 0
turn 4 result 9 focus 5 latch -1 values 0 -1 -1 0 0
turn 5 result 9 focus 6 latch -1 values 0 -1 -1 0 0
turn 6 result 9 focus 8 latch -1 values 0 -1 -1 0 0
turn 8 result -3 focus 8 latch -1 values 0 -1 -1 0 0' ;;
  click)  # a click on another button moves the focus there and pushes it with the same press
    script='click 150 113
wait 2
expect-pixel 123 103 0
click 240 113
wait 2
key Esc'
    expected='turn 1 result 0 focus 2 latch -1 values 0 -1 -1 0 0
turn 2 result -2 focus 2 latch -1 values 0 -1 -1 0 0
turn 2 result 0 focus 3 latch -1 values 0 -1 -1 0 0
turn 3 result -2 focus 3 latch -1 values 0 -1 -1 0 0
turn 3 result -3 focus 3 latch -1 values 0 -1 -1 0 0' ;;
  disabled)  # a click on the disabled button is no hit: OK keeps its turn and takes the Enter
    script='wait 2
expect-pixel 129 170 8
click 160 173
wait 2
key Enter
wait 8
key Esc'
    expected='turn 1 result -2 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -3 focus 1 latch -1 values 0 -1 -1 0 0' ;;
  checkbox)  # a click sets the check mark, Space clears it; the focus mark surrounds box and caption
    script='wait 2
expect-pixel 75 246 7
click 78 246
wait 2
expect-pixel 75 246 0
expect-pixel 69 237 0
key Space
wait 2
expect-pixel 75 246 7
key Esc'
    expected='turn 1 result 0 focus 8 latch -1 values 0 -1 -1 0 0
turn 8 result -2 focus 8 latch -1 values -1 -1 -1 0 0
turn 8 result -3 focus 8 latch -1 values 0 -1 -1 0 0
turn 8 result -3 focus 8 latch -1 values 0 -1 -1 0 0' ;;
  options)  # choosing Green clears Red; clicking the set Green again leaves it set (NoUncheck)
    script='wait 2
expect-pixel 319 247 0
expect-pixel 319 277 7
click 319 277
wait 2
expect-pixel 319 247 7
expect-pixel 319 277 0
click 319 277
wait 2
expect-pixel 319 277 0
key Tab
key Space
wait 2
expect-pixel 319 277 7
expect-pixel 319 307 0
key Esc'
    expected='turn 1 result 0 focus 11 latch -1 values 0 -1 -1 0 0
turn 11 result -2 focus 11 latch -1 values 0 -1 0 -1 0
turn 11 result -2 focus 11 latch -1 values 0 -1 0 -1 0
turn 11 result 0 focus 12 latch -1 values 0 -1 0 -1 0
turn 12 result -3 focus 12 latch -1 values 0 -1 0 0 -1
turn 12 result -3 focus 12 latch -1 values 0 -1 0 0 -1' ;;
  toggle)  # a toggle latches on one click (inverted, shifted face) and comes up on the next
    script='click 416 113
wait 2
key Tab
wait 2
expect-pixel 400 103 0
expect-pixel 416 110 8
click 416 113
wait 2
key Tab
wait 2
expect-pixel 400 103 7
key Esc'
    expected='turn 1 result 0 focus 5 latch -1 values 0 -1 -1 0 0
turn 5 result -2 focus 5 latch -2 values 0 -1 -1 0 0
turn 5 result 9 focus 6 latch -2 values 0 -1 -1 0 0
turn 6 result 0 focus 5 latch -2 values 0 -1 -1 0 0
turn 5 result -2 focus 5 latch -1 values 0 -1 -1 0 0
turn 5 result 9 focus 6 latch -1 values 0 -1 -1 0 0
turn 6 result -3 focus 6 latch -1 values 0 -1 -1 0 0' ;;
  keys)  # Space shows the pushed look for five ticks; Double hands the focus to OK; right click -4
    script='key Tab
key Tab
key Tab
wait 2
key Space
wait 2
expect-pixel 299 104 0
wait 8
expect-pixel 299 104 7
wait 2
key F1
mouse 300 300
down right
wait 2
up right
wait 2
key Esc'
    expected='turn 1 result 9 focus 2 latch -1 values 0 -1 -1 0 0
turn 2 result 9 focus 3 latch -1 values 0 -1 -1 0 0
turn 3 result 9 focus 4 latch -1 values 0 -1 -1 0 0
turn 4 result -2 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -3 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -4 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -3 focus 1 latch -1 values 0 -1 -1 0 0' ;;
  option-press)  # a held option button shows its arcs exchanged; dragged off, it stays as it was
    script='wait 2
expect-pixel 319 302 15
mouse 319 307
down left
wait 2
expect-pixel 319 302 7
mouse 200 330
wait 2
up left
wait 2
expect-pixel 319 302 15
expect-pixel 319 307 7
key Esc'
    expected='turn 1 result 0 focus 12 latch -1 values 0 -1 -1 0 0
turn 12 result 0 focus 12 latch -1 values 0 -1 -1 0 0
turn 12 result -3 focus 12 latch -1 values 0 -1 -1 0 0' ;;
  drag)  # a title-bar drag ends the turn with the focus 0; the rebuilt form works at its new place
    script='mouse 200 50
down left
wait 2
mouse 264 90
wait 2
up left
wait 4
expect-pixel 131 143 0
click 144 153
wait 2
key Esc'
    expected='turn 1 result 0 focus 0 latch -1 values 0 -1 -1 0 0
turn 1 result -2 focus 1 latch -1 values 0 -1 -1 0 0
turn 1 result -3 focus 1 latch -1 values 0 -1 -1 0 0' ;;
  window)  # the same program in the real SDL2 window under Xvfb: a click, a check box, Tab, Esc
    window=1
    script='wait 5
click 150 113
wait 3
expect-pixel 123 103 0
click 78 246
wait 3
expect-pixel 75 246 0
key Tab
wait 3
expect-pixel 69 277 0
key Esc'
    expected='turn 1 result 0 focus 2 latch -1 values 0 -1 -1 0 0
turn 2 result -2 focus 2 latch -1 values 0 -1 -1 0 0
turn 2 result 0 focus 8 latch -1 values 0 -1 -1 0 0
turn 8 result -2 focus 8 latch -1 values -1 -1 -1 0 0
turn 8 result 0 focus 9 latch -1 values -1 -1 -1 0 0
turn 9 result -3 focus 9 latch -1 values -1 -1 -1 0 0' ;;
  elsewhere)  # started in a folder without the data files: it takes them from the build's share/kova, and
    # the icon button shows its icon (black where the face would be light grey without it)
    script='wait 2
expect-pixel 72 158 0
expect-pixel 129 170 8
key Esc'
    expected='turn 1 result -3 focus 1 latch -1 values 0 -1 -1 0 0'
    mkdir "$work/elsewhere"
    data="$work/elsewhere" ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

run_scenario button_panel "$program" "$data"
