#!/usr/bin/env bash
# Runs of kvview (headless, and in the SDL2 window under Xvfb) on PCX pictures written by netpbm, icons
# written by icotool, and the test screen of --fonts.
#   kvview_run_test.sh KVVIEW SCENARIO
# The pictures are netpbm's own 16-colour standard palette (pcxstd.ppm, one pixel per colour) enlarged to
# bars of 20 x 20 pixels, so that the attribute of bar i is i; ppmtopcx writes them as 4 planes of 1 bit.
set -euo pipefail
kvview=$1
scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL ($scenario): $*" >&2; exit 1; }

std=/usr/share/netpbm/pcxstd.ppm
[ -r "$std" ] || fail "netpbm's $std is missing"
# bars.pcx: 320 x 20 at (40, 100); flipped.pcx: the bars right to left at (0, 0).
pamenlarge 20 "$std" > bars.ppm
ppmtopcx -stdpalette -planes=4 -xpos=40 -ypos=100 bars.ppm > bars.pcx 2>/dev/null
pamflip -lr bars.ppm > flipped.ppm
ppmtopcx -stdpalette -planes=4 flipped.ppm > flipped.pcx 2>/dev/null

run() {  # run SCRIPT ARGS...: kvview's exit status in $status, its standard error in stderr.txt
  local script=$1
  shift
  set +e
  timeout 60 "$kvview" --headless --script "$script" "$@" 2> stderr.txt
  status=$?
  set -e
}

case "$scenario" in
  picture)
    cat > script.txt <<'SCRIPT'
wait 2
snap shot.png
expect-pixel 50 110 0
expect-pixel 70 110 1
expect-pixel 330 119 14
expect-pixel 359 100 15
expect-pixel 39 110 0
expect-pixel 360 110 0
expect-pixel 50 99 0
expect-pixel 50 120 0
key Esc
SCRIPT
    run script.txt bars.pcx
    [ "$status" -eq 0 ] || fail "status $status: $(cat stderr.txt)"
    [ -s shot.png ] || fail "no snapshot"
    # Pixel by pixel: the snapshot's picture area against the source image, and black around it.
    pngtopnm shot.png > shot.ppm
    pamcut -left 40 -top 100 -width 320 -height 20 shot.ppm | pnmtoplainpnm > shown.txt
    pnmtoplainpnm bars.ppm > source.txt
    cmp -s shown.txt source.txt || fail "the shown picture differs from the source"
    pamcut -left 0 -top 0 -width 640 -height 100 shot.ppm | ppmhist -noheader | grep -q . || fail "empty cut"
    colours=$(pamcut -left 0 -top 0 -width 640 -height 100 shot.ppm | ppmhist -noheader | wc -l)
    [ "$colours" -eq 1 ] || fail "pixels above the picture are not all background"
    ;;
  navigation)
    cat > script.txt <<'SCRIPT'
wait 2
expect-pixel 50 110 0
key Right
wait 2
expect-pixel 10 10 15
expect-pixel 310 10 0
expect-pixel 50 110 0
key Space
wait 2
expect-pixel 10 10 15
key Left
wait 2
expect-pixel 70 110 1
expect-pixel 10 10 0
key Left
wait 2
expect-pixel 70 110 1
key Esc
SCRIPT
    run script.txt bars.pcx flipped.pcx
    [ "$status" -eq 0 ] || fail "status $status: $(cat stderr.txt)"
    ;;
  bad-files)
    # A missing file, a truncated picture and a 256-colour ImageMagick picture, then a good one.
    head -c 300 bars.pcx > cut.pcx
    convert bars.ppm -colors 16 pcx:magick.pcx
    cat > script.txt <<'SCRIPT'
wait 2
key Space
wait 2
key Space
wait 2
key Space
wait 2
expect-pixel 70 110 1
key Esc
SCRIPT
    run script.txt missing.pcx cut.pcx magick.pcx bars.pcx
    [ "$status" -eq 0 ] || fail "status $status: $(cat stderr.txt)"
    [ "$(wc -l < stderr.txt)" -eq 3 ] || fail "expected three messages, got: $(cat stderr.txt)"
    grep -q "missing.pcx: cannot open" stderr.txt || fail "no message for the missing file"
    grep -q "cut.pcx: the picture data end early" stderr.txt || fail "no message for the truncated file"
    grep -q "magick.pcx: not a 16-colour picture (8 bits per pixel, 1 plane)" stderr.txt ||
      fail "no message for the 256-colour file"
    # The message is drawn on the screen: white text on the bottom line.
    cat > script2.txt <<'SCRIPT'
wait 2
snap message.png
key Esc
SCRIPT
    run script2.txt missing.pcx
    [ "$status" -eq 1 ] || fail "no file could be shown: expected status 1, got $status"
    grep -q "kvview: none of the files could be shown" stderr.txt || fail "no final message: $(cat stderr.txt)"
    white=$(pngtopnm message.png | pamcut -top 464 -height 16 | ppmhist -noheader | grep -c "255   255   255" || true)
    [ "$white" -eq 1 ] || fail "no white message text on the bottom line"
    ;;
  exhausted)
    printf 'wait 2\n' > script.txt
    run script.txt bars.pcx
    [ "$status" -eq 3 ] || fail "expected status 3, got $status"
    grep -q "script exhausted: the program kept waiting for input for 30 virtual seconds" stderr.txt ||
      fail "no 'script exhausted' message in virtual seconds: $(cat stderr.txt)"
    # Without a script the headless viewer has no input at all: the same end.
    set +e
    timeout 60 "$kvview" --headless bars.pcx 2> stderr.txt
    status=$?
    set -e
    [ "$status" -eq 3 ] || fail "without a script: expected status 3, got $status"
    ;;
  window)
    # The real SDL2 window under Xvfb: the script drives the window host as it drives the headless one.
    command -v xvfb-run > /dev/null || fail "xvfb-run is missing (package xvfb)"
    cat > script.txt <<'SCRIPT'
wait 5
snap window.png
expect-pixel 70 110 1
expect-pixel 339 110 14
key Esc
SCRIPT
    # The X and D-Bus client libraries under SDL keep allocations until exit, which the leak checker of a
    # sanitizer build reports; leaks are checked in the headless runs, which load none of them.
    set +e
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 1400x1100x24" \
      "$kvview" --scale 1 --script script.txt bars.pcx 2> stderr.txt
    status=$?
    set -e
    [ "$status" -eq 0 ] || fail "status $status: $(cat stderr.txt)"
    pngtopnm window.png | pamcut -left 40 -top 100 -width 320 -height 20 | pnmtoplainpnm > shown.txt
    pnmtoplainpnm bars.ppm > source.txt
    cmp -s shown.txt source.txt || fail "the window's snapshot differs from the source"
    ;;
  icon)
    # An icon written by icotool: drawn at (16, 16), its copy four times enlarged beside it at (64, 16).
    convert -size 32x32 xc:none -fill '#ff0000' -draw 'rectangle 2,2 29,12' -fill '#0000ff' \
      -draw 'rectangle 4,16 27,29' -fill black -draw 'point 30,30' icon.png
    icotool -c -b 4 -o TEST.ICO icon.png
    cat > script.txt <<'SCRIPT'
wait 2
snap icon-shot.png
expect-pixel 16 16 7
expect-pixel 46 46 0
key Esc
SCRIPT
    run script.txt TEST.ICO
    [ "$status" -eq 0 ] || fail "status $status: $(cat stderr.txt)"
    pngtopnm icon-shot.png > shot.ppm
    pamcut -left 16 -top 16 -width 32 -height 32 shot.ppm | pamenlarge 4 | pnmtoplainpnm > small.txt
    pamcut -left 64 -top 16 -width 128 -height 128 shot.ppm | pnmtoplainpnm > big.txt
    cmp -s small.txt big.txt || fail "the enlarged copy differs from the icon"
    colours=$(pamcut -left 16 -top 16 -width 32 -height 32 shot.ppm | ppmhist -noheader | wc -l)
    [ "$colours" -eq 4 ] || fail "expected background, red, blue and black in the icon, got $colours colours"
    # A damaged icon gets its message.
    head -c 100 TEST.ICO > CUT.ICO
    printf 'wait 2\nkey Esc\n' > script2.txt
    run script2.txt CUT.ICO
    [ "$status" -eq 1 ] || fail "no file could be shown: expected status 1, got $status"
    grep -q "CUT.ICO: not an icon" stderr.txt || fail "no message for the damaged icon: $(cat stderr.txt)"
    ;;
  fonts)
    # The test screen from the build's data files, and from a directory without the font file.
    data=$(cd "$(dirname "$kvview")/../share/kova" && pwd)
    cat > script.txt <<'SCRIPT'
wait 2
snap fonts.png
expect-pixel 4 10 12
expect-pixel 1 1 15
key Esc
SCRIPT
    run script.txt --fonts
    [ "$status" -eq 0 ] || fail "status $status: $(cat stderr.txt)"
    [ ! -s stderr.txt ] || fail "unexpected messages: $(cat stderr.txt)"
    colours=$(pngtopnm fonts.png | ppmhist -noheader | wc -l)
    [ "$colours" -ge 12 ] || fail "only $colours colours on the test screen"
    mkdir nofont
    cp "$data"/*.ICN nofont/
    run script.txt --fonts nofont
    [ "$status" -eq 0 ] || fail "status $status"
    grep -q "no KVSYS.FNT in nofont" stderr.txt || fail "no message about the font file: $(cat stderr.txt)"
    ;;
  quit)
    # Ending the program as closing the window does, while the viewer waits for a key.
    printf 'wait 2\nexpect-pixel 70 110 1\nquit\n' > script.txt
    run script.txt bars.pcx
    [ "$status" -eq 0 ] || fail "expected status 0, got $status: $(cat stderr.txt)"
    ;;
  help)
    "$kvview" --help > help.txt
    grep -q "usage: kvview" help.txt || fail "no usage line"
    grep -q -- "--headless" help.txt || fail "no host options"
    grep -q "Exit status: 0 the program ended normally" help.txt || fail "no exit statuses in the help"
    set +e
    "$kvview" --headless 2> none.txt
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "no files: expected status 2, got $status"
    ;;
  bad-command-lines)
    # Each line: the expected status, a part of the message on stderr, the arguments (| separated). None
    # creates or changes a file in the working directory.
    printf 'wait 2\nkey Esc\n' > esc.txt
    printf 'wait 2\nquit\n' > quit.txt
    mkdir scripts-dir
    cat > cases.txt <<'CASES'
2|kvview: unknown option '--bogus'|--headless|--bogus|bars.pcx
2|kvview: unknown option '-x'|--headless|-x|bars.pcx
2|--scale needs a whole number from 1 to 8, not '0'|--headless|--scale|0|bars.pcx
2|--script needs a file name|--headless|--script
2|cannot read script scripts-dir: it is a directory|--headless|--script|scripts-dir|bars.pcx
2|cannot read script missing.txt|--headless|--script|missing.txt|bars.pcx
2|usage: kvview|--headless|--script|esc.txt
2|usage: kvview|--headless|--script|esc.txt|--fonts|a|b
1|kvview: none of the files could be shown|--headless|--script|esc.txt|--|--fonts
1|--fonts: cannot open|--headless|--script|esc.txt|--|--fonts
1|kvview: nowhere: not a directory|--headless|--script|esc.txt|--fonts|nowhere
1|kvview: none of the files could be shown|--headless|--script|esc.txt|missing.pcx
1|missing.pcx: cannot open|--headless|--script|quit.txt|missing.pcx
0||--headless|--script|quit.txt|bars.pcx
0||--headless|--script|esc.txt|--|bars.pcx
CASES
    before=$(ls -l --time-style=full-iso | md5sum)
    while IFS='|' read -r want message rest; do
      IFS='|' read -r -a args <<< "$rest"
      set +e
      timeout 60 "$kvview" "${args[@]}" > stdout.txt 2> stderr.txt
      status=$?
      set -e
      [ "$status" -eq "$want" ] || fail "${args[*]}: expected status $want, got $status: $(cat stderr.txt)"
      [ -z "$message" ] || grep -qF -- "$message" stderr.txt || fail "${args[*]}: no '$message' in: $(cat stderr.txt)"
      rm -f stdout.txt stderr.txt
      after=$(ls -l --time-style=full-iso | md5sum)
      [ "$before" = "$after" ] || fail "${args[*]}: the directory changed"
    done < cases.txt
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
echo "ok ($scenario)"
