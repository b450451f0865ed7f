#!/usr/bin/env bash
# Scripted headless runs of message_box_demo: each scenario shows boxes over the caller window, checks the
# icons, the text lines and the buttons with expect-pixel, answers them with keys and clicks, and compares
# the printed results with the expected ones, line for line.
#   message_box_test.sh PROGRAM DATA_DIR SCENARIO
#
# The message box starts at (104, 164)-(536, 320): icon at (124, 204), text from row 196 at x 192 (with an
# icon) or 120 (without), first button (132, 280)-(207, 303), second (236, 280)-(311, 303), close box
# (109, 169). The bottom row of each "Line n" text starts with a black bar at row 196 + 11 + n's offset
# (14 pixels a line in font 1, 16 in font 0). The focus mark is the dotted rectangle 3 pixels inside a
# button. Attributes: 0 black, 4 navy, 7 light grey (button faces), 9 red, 12 blue, 15 white.
# The error box starts at (128, 155)-(528, 310): "Message:" at (144, 185), "Code:" at (144, 205),
# "Postion:" at (144, 225) in navy; its "OK" button at (156, 271); its close box at (130, 157).
set -euo pipefail
program=$1 data=$2 scenario=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../../platform/host/tests/run_scenario.sh"
expected_status=0
compare_snaps=0

case "$scenario" in
  icons)  # each icon kind, the text lines, which buttons are drawn
    boxes=(message:1 message:2 message:3 message:4 message:5 message:-2 message:9)
    script='wait 2
key Space
wait 3
expect-pixel 130 220 12
expect-pixel 140 222 15
expect-pixel 193 207 0
expect-pixel 193 263 0
expect-pixel 193 277 15
expect-pixel 135 283 0
expect-pixel 241 288 15
key Esc
wait 3
expect-pixel 148 230 9
expect-pixel 130 220 15
expect-pixel 241 288 15
key Esc
wait 3
expect-pixel 140 220 9
expect-pixel 241 288 7
expect-pixel 239 283 7
key Esc
wait 3
expect-pixel 130 220 9
expect-pixel 140 220 15
expect-pixel 241 288 15
key Esc
wait 3
expect-pixel 130 220 15
expect-pixel 193 207 15
expect-pixel 121 207 0
expect-pixel 241 288 7
key Esc
wait 3
expect-pixel 130 220 0
expect-pixel 193 207 0
expect-pixel 241 288 15
key Esc
wait 3
expect-pixel 130 220 12
expect-pixel 241 288 15
key Esc
wait 3
key Space'
    expected='message 1 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 2 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 3 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 4 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 5 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message -2 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 9 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1' ;;
  lines)  # at most four lines of 16 pixels, five of 14
    boxes=(message:6:0 message:6:1)
    script='wait 2
key Space
wait 3
expect-pixel 121 255 0
expect-pixel 121 271 15
key Esc
wait 3
expect-pixel 121 263 0
expect-pixel 121 277 15
key Esc
wait 3
key Space'
    expected='message 6 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 6 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1' ;;
  keys)  # Enter answers 13 and Esc 27 whichever button has the focus; Space pushes the focused button;
         # Tab moves the focus and wraps, and skips the hidden second button of a one-button box
    boxes=(message:5 message:5 message:5 message:3 message:6 message:1 message:1)
    script='wait 2
key Space
wait 3
key Enter
wait 10
key Tab
wait 3
expect-pixel 239 283 0
expect-pixel 135 283 7
key Enter
wait 10
key Tab
wait 3
key Space
wait 10
key Esc
wait 3
key Tab
key Tab
wait 3
expect-pixel 135 283 0
key Space
wait 10
key Tab
wait 3
expect-pixel 135 283 0
key Space
wait 10
key Enter
wait 10
key Space'
    expected='message 5 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 5 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 5 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 3 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 6 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 1 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 1 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1' ;;
  clicks)  # the buttons and the close box with the mouse; a click on the hidden second button does nothing
    boxes=(message:5 message:6 message:3 message:1 error:53)
    script='wait 2
key Space
wait 3
click 270 291
wait 3
click 170 291
wait 3
click 116 176
wait 3
click 270 291
wait 3
expect-pixel 135 283 0
click 170 291
wait 3
click 137 164
wait 3
key Space'
    expected='message 5 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 6 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 3 result -1 boxtype 1 lines 1 fonts 1 focus 2 windows 1
message 1 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1
error 53 result -1 focus 2 windows 1' ;;
  error)  # the error box: its lines, "Postion:" only with a position; OK, Enter and Esc all answer 27
    boxes=(error:53 "error:5:Custom text:Module X" error:2)
    script='wait 2
key Space
wait 3
expect-pixel 144 187 4
expect-pixel 144 210 4
expect-pixel 145 228 15
expect-pixel 159 274 0
click 190 283
wait 3
expect-pixel 145 228 4
key Enter
wait 10
key Esc
wait 3
key Space'
    expected='error 53 result 27 focus 2 windows 1
error 5 result 27 focus 2 windows 1
error 2 result 27 focus 2 windows 1' ;;
  restore)  # the screen under a box comes back exactly after it closes, also after a drag
    compare_snaps=1
    boxes=(message:5 error:53 message:1)
    script="wait 2
snap $work/before.png
key Space
wait 3
key Esc
wait 3
key Esc
wait 3
mouse 300 176
down left
wait 2
mouse 360 236
wait 2
up left
wait 4
expect-pixel 195 343 0
click 230 351
wait 3
snap $work/after.png
key Space"
    expected='message 5 result 27 boxtype 1 lines 1 fonts 1 focus 2 windows 1
error 53 result 27 focus 2 windows 1
message 1 result 13 boxtype 1 lines 1 fonts 1 focus 2 windows 1' ;;
  overflow)  # seven windows open: an eighth shows the overflow box (error icon, one button) and is refused
    boxes=(overflow)
    script='wait 2
key Space
wait 3
expect-pixel 130 220 9
expect-pixel 241 288 15
key Enter
wait 10
key Space'
    expected='overflow open 6 windows 7' ;;
  fatal)  # an unrecoverable error shows its box, then the program ends with status 1
    expected_status=1
    boxes=(fatal:61)
    script='wait 2
key Space
wait 3
expect-pixel 130 220 9
expect-pixel 135 283 0
key Enter'
    expected='' ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

run_scenario message_box_demo "$program" "$data" "${boxes[@]}"
if [ "$scenario" = fatal ] && ! grep -q 'Unrecoverable Error! ERROR:  61' "$work/err.txt"; then
  echo "the unrecoverable-error report is missing:" >&2; cat "$work/err.txt" >&2
  exit 1
fi
if [ "$compare_snaps" = 1 ] && ! cmp -s "$work/before.png" "$work/after.png"; then
  echo "the screen after the boxes differs from the screen before them" >&2
  exit 1
fi
