#!/usr/bin/env bash
# Scripted headless runs of menu_bar_panel: each scenario feeds a script (with expect-pixel checks of the
# thumbs and menus) and compares the turns the program prints with the expected ones, line for line.
#   menu_bar_test.sh PROGRAM DATA_DIR SCENARIO
# Pixel attributes of the kernel palette: 0 black (outlines, the highlight bar, the menu shadow), 8 grey
# (the scroll track), 15 white (the window, the menus, the thumbs' light edges).
set -euo pipefail
program=$1 data=$2 scenario=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../../platform/host/tests/run_scenario.sh"
same=()  # pairs of snaps that must be equal

# Tab positions: 1 the menu bar (40..183 x 61..79: File 40..87, Edit 88..135, Help 136..183), 2 the vertical
# bar (470,100)-(489,300): arrows 100..119 and 281..300, track 120..280, thumb 16 long, top 120 + value *
# 1.44; 3 the horizontal bar (80,320)-(380,339): track 100..360, thumb 26 long, left 100 + value * 2.34.
# File menu (40,78)-(128,174): New 86..101, Open... 102..117, separator at 126, Save 134..149 (disabled),
# Exit 150..165; the highlight bar from x 44 to 124; the shadow at x 129 and y 175.
# Edit menu (88,78)-(160,142): Cut, Copy, Paste (disabled).
case "$scenario" in
  arrows)  # the arrows step by one and the thumb follows
    script='key Tab
click 480 290
wait 2
expect-pixel 475 122 15
expect-pixel 475 121 0
expect-pixel 475 119 0
key Tab
click 370 330
wait 2
expect-pixel 220 330 15
expect-pixel 218 330 8
click 90 330
wait 2
click 90 330
wait 2
expect-pixel 216 330 15
key Esc'
    expected='turn 1 result -3 focus 2 menu 0 item 0 key 9 values 0 50
turn 2 result -2 focus 2 menu 0 item 0 key 9 values 1 50
turn 2 result 0 focus 3 menu 0 item 0 key 9 values 1 50
turn 3 result -2 focus 3 menu 0 item 0 key 9 values 1 51
turn 3 result -2 focus 3 menu 0 item 0 key 9 values 1 50
turn 3 result -2 focus 3 menu 0 item 0 key 9 values 1 49
turn 3 result -3 focus 3 menu 0 item 0 key 27 values 1 49' ;;
  paging)  # PgDn, a press on the track after the thumb, End; Down at Max changes nothing
    script='key Tab
key PgDn
wait 2
expect-pixel 475 135 15
expect-pixel 475 125 8
click 480 250
wait 2
expect-pixel 475 150 15
key End
wait 2
expect-pixel 475 265 15
expect-pixel 475 200 8
key Down
key Home
wait 2
expect-pixel 475 121 15
click 480 128
wait 2
key Esc'
    expected='turn 1 result -3 focus 2 menu 0 item 0 key 9 values 0 50
turn 2 result -2 focus 2 menu 0 item 0 key -81 values 10 50
turn 2 result -2 focus 2 menu 0 item 0 key -81 values 20 50
turn 2 result -2 focus 2 menu 0 item 0 key -79 values 100 50
turn 2 result -2 focus 2 menu 0 item 0 key -71 values 0 50
turn 2 result -3 focus 2 menu 0 item 0 key 27 values 0 50' ;;
  keys)  # the horizontal bar: Left, Home, PgDn, Shift+Tab back, an unused key
    script='key Tab
key Tab
key Left
key Home
key PgDn
wait 2
expect-pixel 124 330 15
key F1
wait 2
key Up
wait 2
key Shift+Tab
key Esc'
    expected='turn 1 result -3 focus 2 menu 0 item 0 key 9 values 0 50
turn 2 result 0 focus 3 menu 0 item 0 key 9 values 0 50
turn 3 result -2 focus 3 menu 0 item 0 key -75 values 0 49
turn 3 result -2 focus 3 menu 0 item 0 key -71 values 0 0
turn 3 result -2 focus 3 menu 0 item 0 key -81 values 0 10
turn 3 result -3 focus 3 menu 0 item 0 key -59 values 0 10
turn 3 result -3 focus 3 menu 0 item 0 key -72 values 0 10
turn 3 result 0 focus 2 menu 0 item 0 key -15 values 0 10
turn 2 result -3 focus 2 menu 0 item 0 key 27 values 0 10' ;;
  menu-click)  # a click opens Edit; a click on Copy chooses it; the screen under the menu comes back
    script='wait 2
expect-pixel 120 110 15
click 110 70
wait 2
expect-pixel 100 90 0
expect-pixel 161 120 0
click 110 110
wait 2
expect-pixel 120 110 15
expect-pixel 161 120 15
click 60 70
wait 2
expect-pixel 100 126 0
click 60 158'
    expected='turn 1 result -3 focus 1 menu 2 item 2 key 13 values 0 50
turn 1 result -3 focus 1 menu 1 item 5 key 13 values 0 50' ;;
  menu-alt)  # Alt alone ends the turn; Alt+F opens File; its hot key x chooses Exit
    script='wait 2
alt down
wait 2
alt up
wait 2
alt down
key f
alt up
wait 2
expect-pixel 100 126 0
expect-pixel 129 150 0
key x'
    expected='turn 1 result 0 focus 1 menu 0 item 0 key 0 values 0 50
turn 1 result -3 focus 1 menu 1 item 5 key 120 values 0 50' ;;
  menu-keys)  # Enter opens, Down and Up move (wrapping, over the separator), Right / Left move the title
    script='key Enter
wait 2
expect-pixel 120 90 0
key Down
wait 2
expect-pixel 120 90 15
expect-pixel 120 106 0
key Down
wait 2
expect-pixel 120 138 0
key Down
key Down
wait 2
expect-pixel 120 90 0
key Right
wait 2
expect-pixel 100 126 15
expect-pixel 150 90 0
key Down
key Enter
key Left
key Right
key Enter
key Up
key Enter'
    expected='turn 1 result -3 focus 1 menu 2 item 2 key 13 values 0 50
turn 1 result -3 focus 1 menu 1 item 5 key 13 values 0 50' ;;
  menu-esc)  # Esc closes the open menu and the screen is exactly as before
    script="wait 2
snap $work/before.png
key Enter
key Down
wait 2
expect-pixel 100 126 0
key Esc
wait 4
snap $work/after.png
key Tab
key Esc"
    same=("$work/before.png" "$work/after.png")
    expected='turn 1 result -3 focus 1 menu 0 item 0 key 27 values 0 50
turn 1 result -3 focus 2 menu 0 item 0 key 9 values 0 50
turn 2 result -3 focus 2 menu 0 item 0 key 27 values 0 50' ;;
  menu-disabled)  # Enter and the hot key do nothing on the disabled Save; Esc then chooses nothing
    script='key Enter
key Down
key Down
wait 2
expect-pixel 120 138 0
key Enter
key s
key Esc
key Tab
key Esc'
    expected='turn 1 result -3 focus 1 menu 0 item 0 key 27 values 0 50
turn 1 result -3 focus 2 menu 0 item 0 key 9 values 0 50
turn 2 result -3 focus 2 menu 0 item 0 key 27 values 0 50' ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

run_scenario menu_bar_panel "$program" "$data"
if [ ${#same[@]} -eq 2 ] && ! cmp -s "${same[0]}" "${same[1]}"; then
  echo "the screen after closing the menu differs from the screen before it" >&2
  exit 1
fi
