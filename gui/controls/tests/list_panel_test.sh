#!/usr/bin/env bash
# Scripted runs of list_panel (headless, and one in the SDL2 window under Xvfb): each scenario feeds a script
# (with expect-pixel checks) and compares the turns the program prints with the expected ones, line for
# line; some compare two snapshots.
#   list_panel_test.sh PROGRAM DATA_DIR SCENARIO
# The panel (font 8 x 16, rows of 16 pixels from Y + 4): Names X 13 -> 16, Y 64, 12 x 6, header and both
# bars (x2 135, y2 168); Files X 160 (no vertical bar, a drop shadow, Sort -2); Dirs X 304; Marks X 448
# (3 items in 6 rows: y2 120, x2 567); Notes
# X 12 -> 8, Y 250, edit mode; Big X 192, Y 250, 20 x 8, file-backed (1000 records, 40 in memory); the
# Colour field at column 52 (x 408), y 420, its drop button (532, 417)-(551, 437); Info at (440, 360).
# The working directory holds a.txt, b.pcx and the subdirectories ALPHA and BETA.
set -euo pipefail
program=$1 data=$2 scenario=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../../platform/host/tests/run_scenario.sh"
mkdir -p "$work/dir/ALPHA" "$work/dir/BETA"
: > "$work/dir/a.txt"
: > "$work/dir/b.pcx"
compare=""

case "$scenario" in
  geometry)  # X 13 puts the text at 16 (box from 12), X 12 at 8 (box from 4); 3 items in 6 rows: 3 rows
             # and the thumb over the whole track; the marked list is ruled in colour 8
    script='wait 3
expect-pixel 12 100 0
expect-pixel 14 100 15
expect-pixel 4 300 0
expect-pixel 6 300 15
expect-pixel 500 120 0
expect-pixel 500 121 15
expect-pixel 557 86 7
expect-pixel 557 99 7
expect-pixel 540 83 8
quit'
    expected='' ;;
  end)  # End on 100 items in 6 rows: items 95-100, the last highlighted on row 6; an extended key other
         # than Down before the list is entered ends the turn
    script='key Down
key End
wait 2
expect-pixel 111 152 0
expect-pixel 111 136 15
expect-pixel 118 160 7
key Esc
wait 2
key Home
wait 2
quit'
    expected='turn 1 result -3 focus 1 key 27 current 100 row 6 column 1 loaded 1+101 [Item 100 of the long names list] [Green]
turn 1 result -3 focus 1 key -71 current 100 row 6 column 1 loaded 1+101 [Item 100 of the long names list] [Green]' ;;
  letters)  # b from Banana goes to berry, b again wraps to Banana, each then on the top row; a digit that
             # no item starts with changes nothing
    script='key Down
key Down
key b
wait 2
key Esc
wait 2
key Down
key b
key 7
wait 2
key Esc
wait 2
quit'
    expected='turn 1 result -3 focus 1 key 27 current 3 row 1 column 1 loaded 1+101 [berry] [Green]
turn 1 result -3 focus 1 key 27 current 2 row 1 column 1 loaded 1+101 [Banana] [Green]' ;;
  columns)  # Right scrolls one column (the header too), the track of the horizontal bar HStep columns
    script='key Down
key Right
key Right
wait 2
key Esc
wait 2
click 90 178
wait 4
key Esc
wait 2
quit'
    expected='turn 1 result -3 focus 1 key 27 current 1 row 1 column 3 loaded 1+101 [apple] [Green]
turn 1 result -3 focus 1 key 27 current 1 row 1 column 7 loaded 1+101 [apple] [Green]' ;;
  marks)  # Space on the four-character "Tea " makes its last character 251 and back; a click marks too
    script='key Tab
key Tab
key Tab
wait 2
key Down
key Space
wait 2
key Esc
wait 2
key Down
key Space
wait 2
key Esc
wait 2
click 470 92
wait 4
key Esc
wait 2
quit'
    expected='turn 1 result 9 focus 2 key 9 current 1 row 1 column 1 loaded 1+101 [apple] [Green]
turn 2 result 9 focus 3 key 9 current 1 row 1 column 1 loaded 1+4 [LISTPANL.LST] [Green]
turn 3 result 9 focus 4 key 9 current 1 row 1 column 1 loaded 1+5 [..] [Green]
turn 4 result -3 focus 4 key 27 current 1 row 1 column 1 loaded 1+4 [Tea\xfb] [Green]
turn 4 result -3 focus 4 key 27 current 1 row 1 column 1 loaded 1+4 [Tea] [Green]
turn 4 result -3 focus 4 key 27 current 2 row 2 column 1 loaded 1+4 [Coffee\xfb] [Green]' ;;
  dirs)  # DirList in a subdirectory: ".." first, the directories sorted, the drives last; the file list sorted
         # descending (Sort -2)
    script='key Tab
wait 2
key Down
key End
wait 2
key Esc
wait 2
key Tab
wait 2
key Down
key End
wait 2
key Esc
wait 2
key Down
key Home
wait 2
key Esc
wait 2
quit'
    expected='turn 1 result 9 focus 2 key 9 current 1 row 1 column 1 loaded 1+101 [apple] [Green]
turn 2 result -3 focus 2 key 27 current 3 row 3 column 1 loaded 1+4 [A.TXT] [Green]
turn 2 result 9 focus 3 key 9 current 3 row 3 column 1 loaded 1+4 [A.TXT] [Green]
turn 3 result -3 focus 3 key 27 current 4 row 4 column 1 loaded 1+5 [C:] [Green]
turn 3 result -3 focus 3 key 27 current 1 row 1 column 1 loaded 1+5 [..] [Green]' ;;
  filebacked)  # End and Home on the 1000 records, never more than 40 in memory; PgDn in two steps; Right
                # stops at the record length (24) minus the width (20) plus 1
    script='click 250 270
wait 4
key End
wait 2
expect-pixel 365 364 7
expect-pixel 365 340 8
key Esc
wait 2
key Down
key Home
key PgDn
wait 2
key Esc
wait 2
key Down
key PgDn
key Up
wait 2
key Esc
wait 2
key Down
key Right
key Right
key Right
key Right
key Right
key Right
wait 2
key Esc
wait 2
quit'
    expected='turn 1 result 9 focus 6 key 0 current 1 row 1 column 1 loaded 1+101 [apple] [Green]
turn 6 result -3 focus 6 key 27 current 1000 row 8 column 1 loaded 961+40 [Record 1000 of 1000] [Green]
turn 6 result -3 focus 6 key 27 current 8 row 8 column 1 loaded 1+40 [Record 0008 of 1000] [Green]
turn 6 result -3 focus 6 key 27 current 15 row 7 column 1 loaded 1+40 [Record 0015 of 1000] [Green]
turn 6 result -3 focus 6 key 27 current 15 row 7 column 5 loaded 1+40 [Record 0015 of 1000] [Green]' ;;
  edit)  # edit mode: a click on line 2 and typing into it, Enter to line 3, Ctrl+L a blank line there
          # (the last line is blank), typing into it, Down, Ctrl+D deletes "third line"; a right click after
          # the field had its turns ends the list's
    script='click 30 270
wait 4
type X
wait 2
key Enter
wait 2
key Ctrl+L
wait 2
type new
wait 2
key Down
wait 2
key Ctrl+D
wait 2
key Esc
wait 2
key Down
wait 2
type Z
wait 2
click 30 300 right
wait 2
quit'
    expected='turn 1 result 9 focus 5 key 0 current 1 row 1 column 1 loaded 1+101 [apple] [Green]
turn 5 result -3 focus 5 key 27 current 4 row 4 column 1 loaded 1+6 [] {first line|Xsecond line|new||} [Green]
turn 5 result -4 focus 5 key 90 current 4 row 4 column 1 loaded 1+6 [Z] {first line|Xsecond line|new|Z|} [Green]' ;;
  mouse)  # a row by the mouse, a double click on it (-3 with Enter put back into the buffer, which enters
           # the next turn), the down arrow, the arrow held for 20 ticks (a step every Mousewait = 8), a
           # right click after an arrow (RightButtonEnds still holds)
    script='click 60 100
wait 4
dblclick 60 100
wait 4
key Esc
wait 2
click 125 158
wait 2
key Esc
wait 2
mouse 125 158
down left
wait 20
up left
wait 2
key Esc
wait 2
click 125 158
wait 2
click 60 100 right
wait 2
quit'
    expected='turn 1 result -3 focus 1 key 13 current 3 row 3 column 1 loaded 1+101 [berry] [Green]
turn 1 result -3 focus 1 key 27 current 3 row 3 column 1 loaded 1+101 [berry] [Green]
turn 1 result -3 focus 1 key 27 current 4 row 4 column 1 loaded 1+101 [Item 004 of the long names list] [Green]
turn 1 result -3 focus 1 key 27 current 7 row 6 column 1 loaded 1+101 [Item 007 of the long names list] [Green]
turn 1 result -4 focus 1 key 27 current 8 row 6 column 1 loaded 1+101 [Item 008 of the long names list] [Green]' ;;
  combo-above)  # near the bottom the list opens above the field, over the Info button; after Esc the
                # screen is what it was before, pixel for pixel
    script='click 410 427
wait 4
snap '"$work"'/before.png
key Down
wait 3
expect-pixel 420 327 0
expect-pixel 420 330 15
expect-pixel 450 365 15
key Down
key Down
wait 2
key Esc
wait 3
snap '"$work"'/after.png
quit'
    compare="before.png after.png"
    expected='turn 1 result 9 focus 7 key 0 current 1 row 1 column 1 loaded 1+101 [apple] [Green]
turn 7 result -3 focus 8 key -80 [Green]
turn 8 result -3 focus 7 key 27 [Green]' ;;
  combo-choose)  # a click on the drop button, Down, Enter: the item goes into the field, the focus back to
                 # it; Tab in an open list gives the text back
    script='click 541 427
wait 4
key Down
key Enter
wait 3
key Tab
wait 2
click 541 427
wait 4
key Down
wait 2
key Tab
wait 3
quit'
    expected='turn 1 result 9 focus 8 key 0 current 1 row 1 column 1 loaded 1+101 [apple] [Green]
turn 8 result -3 focus 7 key 13 [Blue]
turn 7 result 9 focus 9 key 9 [Blue]
turn 9 result 0 focus 8 key 9 [Blue]
turn 8 result 9 focus 9 key 9 [Blue]' ;;
  click-away)  # in the tracking loop a click on the Info button ends the turn with -2 and the button, still
                # held, is pushed; a click on the file list from the button
    script='key Down
wait 2
click 460 370
wait 4
key Esc
wait 2
click 200 100
wait 4
quit'
    expected='turn 1 result -2 focus 9 key 0 current 1 row 1 column 1 loaded 1+101 [apple] [Green]
turn 9 result -2 focus 9 key 0 [Green]
turn 9 result -3 focus 9 key 27 [Green]
turn 9 result 0 focus 2 key 27 [Green]' ;;
  window)  # the same program in the real SDL2 window under Xvfb: End by key, a row by the mouse, the combo
           # list opened and closed with the screen as before
    window=1
    script='wait 5
key Down
key End
wait 3
expect-pixel 111 152 0
click 60 100
wait 4
key Esc
wait 3
click 410 427
wait 4
snap '"$work"'/before.png
key Down
wait 4
expect-pixel 420 327 0
key Esc
wait 4
snap '"$work"'/after.png
quit'
    compare="before.png after.png"
    expected='turn 1 result -3 focus 1 key 27 current 97 row 3 column 1 loaded 1+101 [Item 097 of the long names list] [Green]
turn 1 result 9 focus 7 key 27 current 97 row 3 column 1 loaded 1+101 [Item 097 of the long names list] [Green]
turn 7 result -3 focus 8 key -80 [Green]
turn 8 result -3 focus 7 key 27 [Green]' ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

# Only drive C: is valid (no mapped drives), and the equipment word reports one floppy drive.
unset KOVA_DRIVE_A KOVA_DRIVE_B KOVA_DRIVE_D
run_scenario list_panel "$program" "$data" "$work/dir"
if [ -n "$compare" ]; then
  set -- $compare
  if ! cmp -s "$work/$1" "$work/$2"; then
    echo "the screens $1 and $2 differ" >&2
    exit 1
  fi
fi
