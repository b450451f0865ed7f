#!/usr/bin/env bash
# Scripted runs of kovademo: headless with expect-pixel checks of the main form and of what each control
# does, runs on damaged and missing data files, and the real SDL2 window under Xvfb.
#   kovademo_run_test.sh KOVADEMO DATA_DIR SCENARIO
# Each run works in a copy of the generated data folder in which the pictures are netpbm's: solid 216 x 240
# pictures in attribute 9 (P1.PCX), 10 (P2.PCX) and 12 (P3.PCX), from netpbm's 16-colour standard palette.
#
# Geometry of the form at its first place (8, 8)-(632, 475), in screen pixels: title bar 12 at (100, 20);
# picture box (400, 40)-(616, 280); tool-bar button 2 (80, 56)-(120, 96), its top-left inner ring (82, 60) is
# 7 when up and 0 when latched; check box marks (213, 286) raised and (213, 318) sunken; option dots
# (246, 382), (246, 406), (246, 430); picture list rows 1-3 at y 366, 382, 398 (16 high) from x 424, the
# highlighted row's background 0 at (424, 374 + 16 * (row - 1)), 7 otherwise; arrows left (528, 312) and right (568, 312), 32 x 32; information
# button (40, 408)-(80, 448), end button (104, 408)-(144, 448); close box (13, 13)-(29, 29). The information
# window (72, 112)-(570, 416) has its close box at (77, 117)-(93, 133).
set -euo pipefail
demo=$1
data=$2
scenario=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL ($scenario): $*" >&2; exit 1; }

cp -r "$data" "$work/data"
cd "$work/data"
rm -f ./*.pcx ./*.PCX
std=/usr/share/netpbm/pcxstd.ppm
[ -r "$std" ] || fail "netpbm's $std is missing"
solid() {  # solid ATTRIBUTE FILE
  pamcut -left "$1" -top 0 -width 1 -height 1 "$std" | pamscale -xsize 216 -ysize 240 |
    ppmtopcx -stdpalette -planes=4 > "$2" 2>/dev/null
}
solid 9 P1.PCX
solid 10 P2.PCX
solid 12 P3.PCX

run() {  # run SCRIPT: status in $status, standard error in err.txt
  set +e
  timeout 60 "$demo" --headless --script "$1" 2> "$work/err.txt"
  status=$?
  set -e
}
expect_status() {  # expect_status N
  [ "$status" -eq "$1" ] || fail "status $status, expected $1: $(cat "$work/err.txt")"
}
region() {  # region PNG LEFT TOP WIDTH HEIGHT: that part of a snapshot as plain text
  pngtopnm "$1" | pamcut -left "$2" -top "$3" -width "$4" -height "$5" | pnmtoplainpnm
}
same_png() {  # same_png A B: the two snapshots agree pixel for pixel
  cmp -s <(pngtopnm "$1") <(pngtopnm "$2") || fail "$1 and $2 differ"
}

# Every script starts after the start-up picture's two seconds.
start='wait 40'

case "$scenario" in
  form)
    cat > "$work/s.txt" <<SCRIPT
$start
# frame, title bar, client area
expect-pixel 8 200 0
expect-pixel 9 200 12
expect-pixel 100 20 12
expect-pixel 300 100 7
# raised tool-bar panel (24, 40)-(272, 104): light top, dark bottom
expect-pixel 24 40 15
expect-pixel 100 104 8
# "Command Buttons" on colour 11, inside the box (24, 120)-(176, 392)
expect-pixel 36 121 11
expect-pixel 24 300 0
expect-pixel 176 300 0
expect-pixel 100 392 0
# etched frames: dark line, light line one pixel right
expect-pixel 192 400 8
expect-pixel 193 400 15
expect-pixel 384 300 8
expect-pixel 385 300 15
# the first picture fills the box from its byte column on, the box's last column stays the form's
expect-pixel 400 40 9
expect-pixel 615 279 9
expect-pixel 616 150 7
expect-pixel 399 150 7
# tool bar up, check boxes raised set and sunken clear, Option2 set
expect-pixel 82 60 7
expect-pixel 213 286 0
expect-pixel 213 318 7
expect-pixel 246 382 0
expect-pixel 246 406 7
expect-pixel 246 430 7
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  arrows)
    # Left on the first picture shows the last, right on the last shows the first; the list follows.
    cat > "$work/s.txt" <<SCRIPT
$start
expect-pixel 500 150 9
expect-pixel 424 374 0
click 544 328
wait 2
expect-pixel 500 150 12
expect-pixel 424 406 0
expect-pixel 424 374 7
click 584 328
wait 2
expect-pixel 500 150 9
expect-pixel 424 374 0
expect-pixel 424 406 7
click 584 328
wait 2
expect-pixel 500 150 10
click 544 328
wait 2
expect-pixel 500 150 9
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  list)
    # A click on the third file and Enter show its picture; by keys, Up and Enter the second one.
    cat > "$work/s.txt" <<SCRIPT
$start
click 450 405
wait 2
expect-pixel 500 150 9
key Enter
wait 2
expect-pixel 500 150 12
expect-pixel 424 406 0
expect-pixel 424 374 7
key Down
key Up
key Enter
wait 2
expect-pixel 500 150 10
expect-pixel 424 390 0
expect-pixel 424 406 7
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  combo)
    # The drop button opens the lines under the edit field; Esc closes them and the form under them is
    # back pixel for pixel; Down, Down, Enter take the third line into the field, which keeps it through a
    # drag of the window.
    cat > "$work/s.txt" <<SCRIPT
$start
snap $work/before.png
click 380 127
wait 4
expect-pixel 194 150 0
key Esc
wait 4
snap $work/esc.png
click 380 127
wait 4
key Down
key Down
key Enter
wait 4
snap $work/chosen.png
mouse 300 20
down left
wait 1
mouse 292 16
wait 1
up left
wait 4
snap $work/moved.png
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    # under the list: (184, 136)-(395, 250); the field's text: (192, 120)-(367, 135)
    [ "$(region "$work/before.png" 184 136 212 115)" = "$(region "$work/esc.png" 184 136 212 115)" ] ||
      fail "the form under the list is not restored after Esc"
    [ "$(region "$work/before.png" 184 136 212 115)" = "$(region "$work/chosen.png" 184 136 212 115)" ] ||
      fail "the form under the list is not restored after a choice"
    [ "$(region "$work/before.png" 192 120 176 16)" != "$(region "$work/chosen.png" 192 120 176 16)" ] ||
      fail "the chosen line is not in the field"
    [ "$(region "$work/chosen.png" 192 120 176 16)" = "$(region "$work/moved.png" 184 116 176 16)" ] ||
      fail "the field lost its text in the drag"
    ;;
  options)
    # Option3 clears Option1 and the three are redrawn; a click on the set option leaves it set.
    cat > "$work/s.txt" <<SCRIPT
$start
click 246 430
wait 2
expect-pixel 246 382 7
expect-pixel 246 406 7
expect-pixel 246 430 0
click 246 382
wait 2
expect-pixel 246 382 0
expect-pixel 246 430 7
click 246 382
wait 2
expect-pixel 246 382 0
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  toolbar)
    # The tool-bar buttons latch one at a time: the second one down releases the first.
    cat > "$work/s.txt" <<SCRIPT
$start
click 100 76
wait 2
expect-pixel 82 60 0
click 196 76
wait 2
expect-pixel 178 60 0
expect-pixel 82 60 7
click 196 76
wait 2
expect-pixel 178 60 7
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  drag)
    # Values set before the drag are drawn at the new place (8 pixels left, 4 up): the sunken check box
    # set, the raised one cleared, Option3, the second picture, tool-bar button 2 latched.
    cat > "$work/s.txt" <<SCRIPT
$start
click 213 318
wait 2
click 213 286
wait 2
click 246 430
wait 2
click 584 328
wait 2
click 100 76
wait 2
mouse 300 20
down left
wait 1
mouse 296 18
wait 1
mouse 292 16
wait 1
up left
wait 4
snap $work/moved.png
expect-pixel 630 200 4
expect-pixel 92 16 12
expect-pixel 205 314 0
expect-pixel 205 282 7
expect-pixel 238 426 0
expect-pixel 238 402 7
expect-pixel 492 146 10
expect-pixel 74 56 0
expect-pixel 392 36 10
expect-pixel 416 386 0
expect-pixel 416 370 7
# the controls answer at their new places
click 576 324
wait 2
expect-pixel 492 146 12
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  end-click|end-esc|end-enter)
    # The end button ends the program by a click, by Esc and by Enter; the script has more to come, so a
    # run that did not end would exhaust it (status 3).
    case "$scenario" in
      end-click) action='click 124 428' ;;
      end-esc) action=$'key Shift+Tab\nwait 2\nkey Esc' ;;
      *) action=$'key Shift+Tab\nwait 2\nkey Enter' ;;
    esac
    cat > "$work/s.txt" <<SCRIPT
$start
$action
wait 100
wait 1000
SCRIPT
    run "$work/s.txt"
    expect_status 0
    if grep -q 'script exhausted' "$work/err.txt"; then fail "the program did not end"; fi
    ;;
  keys-elsewhere)
    # Esc and Enter on another button end nothing.
    cat > "$work/s.txt" <<SCRIPT
$start
key Esc
key Enter
key Tab
key Esc
wait 60
expect-pixel 100 20 12
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  close-box)
    cat > "$work/s.txt" <<SCRIPT
$start
click 21 21
wait 100
wait 1000
SCRIPT
    run "$work/s.txt"
    expect_status 0
    if grep -q 'script exhausted' "$work/err.txt"; then fail "the close box did not end the program"; fi
    ;;
  info-window)
    # The information window opens over the form; its close box closes it alone and the form underneath
    # comes back pixel for pixel (the focus is on the information button before and after). Its "Ok"
    # closes it the same way; a drag moves it.
    cat > "$work/s.txt" <<SCRIPT
$start
key Shift+Tab
key Shift+Tab
wait 4
snap $work/before.png
key Enter
wait 8
expect-pixel 200 125 12
expect-pixel 300 300 7
snap $work/info.png
click 85 125
wait 8
snap $work/after.png
expect-pixel 100 20 12
click 60 428
wait 8
expect-pixel 200 125 12
click 320 384
wait 8
snap $work/after-ok.png
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    same_png "$work/before.png" "$work/after.png"
    same_png "$work/before.png" "$work/after-ok.png"
    if cmp -s <(pngtopnm "$work/before.png") <(pngtopnm "$work/info.png"); then fail "no information window"; fi
    ;;
  missing-icon)
    # Without its icon file the end button shows its bare face and still ends the program.
    rm -f outdoor.icn
    cat > "$work/s.txt" <<SCRIPT
$start
expect-pixel 124 428 0
expect-pixel 60 428 15
click 124 428
wait 100
wait 1000
SCRIPT
    run "$work/s.txt"
    expect_status 0
    if grep -q 'script exhausted' "$work/err.txt"; then fail "the program did not end"; fi
    ;;
  damaged-picture)
    # P2.PCX is not a picture: the box stays empty and the next picture shows as before.
    head -c 300 /dev/urandom > P2.PCX
    printf '\x0a\x05\x07' | dd of=P2.PCX conv=notrunc status=none
    cat > "$work/s.txt" <<SCRIPT
$start
click 584 328
wait 2
expect-pixel 500 150 7
expect-pixel 400 40 7
click 584 328
wait 2
expect-pixel 500 150 12
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  no-pictures)
    # No "*.pcx" file: the list holds its one placeholder item (highlighted, a single row), the box stays
    # empty, and the arrows and the list change nothing.
    rm -f ./*.PCX
    cat > "$work/s.txt" <<SCRIPT
$start
expect-pixel 500 150 7
expect-pixel 500 374 0
expect-pixel 500 392 7
click 450 374
wait 2
key Enter
wait 2
expect-pixel 500 150 7
click 584 328
wait 2
click 544 328
wait 2
expect-pixel 500 150 7
expect-pixel 400 40 7
quit
SCRIPT
    run "$work/s.txt"
    expect_status 0
    ;;
  no-display)
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$demo" > /dev/null 2> "$work/err.txt"
    status=$?
    set -e
    expect_status 1
    grep -q -- '--headless' "$work/err.txt" || fail "no hint at --headless: $(cat "$work/err.txt")"
    ;;
  window)
    # The SDL2 window under Xvfb: it opens, and a real click on the end button ends the program (status 0).
    command -v xvfb-run > /dev/null || fail "xvfb-run is missing (package xvfb)"
    command -v xdotool > /dev/null || fail "xdotool is missing (package xdotool)"
    cat > "$work/click.sh" <<'CLICK'
#!/usr/bin/env bash
# Runs kovademo in the window, waits for the window, clicks the end button as a user would.
"$1" --scale 1 2> "$2" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name kovademo | head -n 1)
[ -n "$wid" ] || { kill "$pid"; exit 90; }
# The click is repeated until the program ends: the first ones may land during the start-up picture.
for _ in $(seq 60); do
  kill -0 "$pid" 2> /dev/null || break
  xdotool mousemove --window "$wid" 124 428 mousedown 1
  sleep 0.2
  xdotool mouseup 1
  sleep 0.8
done
wait "$pid"
CLICK
    chmod +x "$work/click.sh"
    set +e
    # The X and D-Bus client libraries under SDL keep allocations until exit, which the leak checker of a
    # sanitizer build reports; leaks are checked in the headless runs.
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy timeout 90 \
      xvfb-run -a -s "-screen 0 1024x768x24" "$work/click.sh" "$demo" "$work/err.txt"
    status=$?
    set -e
    expect_status 0
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
