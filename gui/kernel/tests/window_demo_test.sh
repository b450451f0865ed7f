#!/usr/bin/env bash
# Scripted headless runs of window_focus_demo: the tab order, clicks on controls and beside them, the close
# box with the screen restored pixel for pixel, and title-bar drags with their outline and the rebuilt window.
#   window_demo_test.sh DEMO SCENARIO
# Geometry: "Main" (40, 40)-(340, 260), "Second" (280, 180)-(600, 420) with controls 1 (300, 220)-(400, 250),
# 2 (420, 220)-(520, 250) no tab stop, 3 (300, 270)-(400, 300) skipped by Tab, 4 (420, 270)-(520, 300) and
# 5 (300, 320)-(400, 350) disabled; its close box (285, 185)-(301, 201), its title bar 303 < x < 597,
# 185 < y < 203. Attributes: desktop 4, active bar and border 12, inactive 7, focus fill 11 (Yellow),
# control fill 15; the drag outline is XORed in 11, so over the desktop it shows 15.
set -euo pipefail
demo=$1
scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL ($scenario): $*" >&2; exit 1; }

run() {  # run SCRIPT: status in $status, standard output in out.txt, standard error in err.txt
  set +e
  ZV_SOUND_LOG="$work/sound.txt" timeout 60 "$demo" --headless --script "$1" > out.txt 2> err.txt
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "status $status: $(cat err.txt)"
}

expect_output() {  # expect_output LINE...: the program's standard output, line by line
  printf '%s\n' "$@" > expected.txt
  diff -u expected.txt out.txt >&2 || fail "unexpected events"
}

pixels() { pngtopnm "$1" | pnmtoplainpnm; }

case "$scenario" in
  tab-order)
    cat > script.txt <<'SCRIPT'
wait 2
expect-pixel 350 235 11
expect-pixel 450 190 12
expect-pixel 100 50 7
expect-pixel 41 150 7
expect-pixel 281 300 12
key Tab
wait 1
expect-pixel 470 285 11
expect-pixel 350 235 15
key Tab
key Shift+Tab
key Shift+Tab
wait 1
expect-pixel 350 235 11
expect-pixel 470 285 15
key Esc
SCRIPT
    run script.txt
    expect_output "focus 1" "focus 4" "focus 1" "focus 4" "focus 1"
    ;;
  clicks)
    cat > script.txt <<'SCRIPT'
wait 2
click 350 285
wait 1
expect-pixel 350 285 11
click 350 335
click 470 235
click 400 270
click 620 10
click 100 95
wait 1
expect-pixel 470 235 11
key Esc
SCRIPT
    run script.txt
    # Control 3 is skipped by Tab but takes a click; the disabled control 5 and a control's border line
    # are no hits; the desktop and the covered window are refused with the signal.
    expect_output "focus 1" "focus 3" "activated 3" "focus 2" "activated 2"
    [ "$(cat sound.txt)" = "$(printf 'L48N62L48N52\nL48N62L48N52')" ] || fail "refusals: $(cat sound.txt)"
    ;;
  close-restores)
    cat > script.txt <<'SCRIPT'
wait 2
click 293 193
wait 1
expect-pixel 100 50 12
expect-pixel 41 150 12
expect-pixel 580 400 4
snap one.png
key n
wait 1
expect-pixel 450 190 12
expect-pixel 100 50 7
snap two.png
click 293 193
wait 1
snap three.png
click 53 53
SCRIPT
    run script.txt
    expect_output "focus 1" "closed Second" "closed Second" "closed Main"
    pixels one.png > one.txt
    pixels two.png > two.txt
    pixels three.png > three.txt
    cmp -s one.txt two.txt && fail "the second window did not show"
    cmp -s one.txt three.txt || fail "closing did not restore the screen pixel for pixel"
    # Where "Second" stood beside "Main", the desktop is back.
    colours=$(pngtopnm one.png | pamcut -left 341 -top 180 -width 259 -height 241 | ppmhist -noheader | wc -l)
    [ "$colours" -eq 1 ] || fail "the desktop under the closed window is not restored"
    ;;
  drag)
    cat > script.txt <<'SCRIPT'
wait 2
mouse 400 190
down left
wait 1
mouse 133 200
wait 1
expect-pixel 13 300 15
expect-pixel 200 430 15
expect-pixel 333 380 4
snap during.png
up left
wait 1
expect-pixel 17 300 12
expect-pixel 300 200 12
expect-pixel 580 400 4
expect-pixel 338 250 7
expect-pixel 100 50 7
key Tab
wait 1
expect-pixel 206 295 11
key Esc
SCRIPT
    run script.txt
    # The outline's left edge at 13 is dropped at 16.
    expect_output "focus 1" "moved 16 190 336 430" "focus 4"
    ;;
  drag-click)
    printf 'MoveSizeCheck=-1\r\n' > KOVA.INI
    cat > script.txt <<'SCRIPT'
wait 2
click 400 190
wait 1
mouse 133 200
wait 1
expect-pixel 13 300 15
key Esc
wait 1
expect-pixel 13 300 4
expect-pixel 100 50 7
expect-pixel 450 190 12
click 400 190
wait 1
mouse 133 200
click 133 200
wait 1
expect-pixel 17 300 12
expect-pixel 300 200 12
expect-pixel 580 400 4
key Esc
SCRIPT
    run script.txt
    expect_output "focus 1" "moved 16 190 336 430"
    ;;
  window)
    # The same program in the real SDL2 window under Xvfb: Tab, a click moving the focus, the close box.
    command -v xvfb-run > /dev/null || fail "xvfb-run is missing (package xvfb)"
    cat > script.txt <<'SCRIPT'
wait 5
key Tab
wait 2
expect-pixel 470 285 11
click 350 285
wait 2
expect-pixel 350 285 11
click 293 193
wait 2
expect-pixel 100 50 12
expect-pixel 580 400 4
key Esc
SCRIPT
    # The X and D-Bus client libraries under SDL keep allocations until exit, which the leak checker of a
    # sanitizer build reports; leaks are checked in the headless runs.
    set +e
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy timeout 60 \
      xvfb-run -a -s "-screen 0 1400x1100x24" "$demo" --scale 1 --script script.txt > out.txt 2> err.txt
    status=$?
    set -e
    [ "$status" -eq 0 ] || fail "status $status: $(cat err.txt)"
    expect_output "focus 1" "focus 4" "focus 3" "activated 3" "closed Second" "focus 1"
    ;;
  *) fail "unknown scenario" ;;
esac
