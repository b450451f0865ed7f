#!/usr/bin/env bash
# Scripted headless runs of edit_field_panel: each scenario feeds a script (with expect-pixel checks of the
# caret and the text) and compares the turns the program prints with the expected ones, line for line.
#   edit_field_panel_test.sh PROGRAM DATA_DIR SCENARIO
# Fields (text column 12, 8-pixel cells from x = 88, rows of 16 pixels): Name at y 100 (20 characters, 10
# shown, insert mode), Code at y 140 (6, upper case, automatic advance), Amount at y 180 (numeric), Phone
# at y 220 (mask "***-**-****"), the read-only Note at column 40 (x 312), y 100; OK button 320,260.
# The caret is steady: in insert mode the cell at (88 + 8 * cell, y) turns from 15 (white) to 0; in
# overwrite mode a bar one pixel left of the cell. Typing is fed in short runs with waits between them,
# as a hand types: the keyboard buffer is emptied when more than 12 keys wait.
set -euo pipefail
program=$1 data=$2 scenario=$3
source "$(dirname "${BASH_SOURCE[0]}")/../../../platform/host/tests/run_scenario.sh"

case "$scenario" in
  typing)  # insert mode, the window scrolling past its right edge, Home, then Tab
    script='wait 2
expect-pixel 88 100 0
expect-pixel 96 100 15
type hello
wait 2
expect-pixel 88 100 15
expect-pixel 128 100 0
type  world
wait 2
type !!
wait 2
expect-pixel 160 100 0
key Home
wait 2
expect-pixel 88 100 0
type X
wait 2
key Tab
wait 2
key Esc'
    expected='turn 1 result 9 focus 2 key 9 [Xhello world!!      ] [      ] [        ] [   -  -    ] [read only   ]
turn 2 result -3 focus 2 key 27 [Xhello world!!      ] [      ] [        ] [   -  -    ] [read only   ]' ;;
  editing)  # Left, Backspace, Del, Home, End, Ins and overwriting, Enter
    script='type abcdef
wait 2
key Left
key Left
key Backspace
wait 2
key Del
wait 2
key Home
key Del
wait 2
key End
wait 2
expect-pixel 112 100 0
key Ins
wait 2
expect-pixel 111 100 0
expect-pixel 112 100 15
type Z
key Home
type Q
wait 2
key Enter
wait 2
key Esc'
    expected='turn 1 result -3 focus 1 key 13 [QcfZ                ] [      ] [        ] [   -  -    ] [read only   ]
turn 1 result -3 focus 1 key 27 [QcfZ                ] [      ] [        ] [   -  -    ] [read only   ]' ;;
  masks)  # the numeric field refuses letters; the mask refuses "." and skips its dashes; Del is refused
    script='key Tab
wait 2
key Tab
wait 2
type 1a2.5
wait 2
key Tab
wait 2
type 12a.3
wait 2
expect-pixel 120 220 0
type 456
wait 2
type 789
wait 2
expect-pixel 168 220 0
key Home
key Del
key Backspace
wait 2
key Esc'
    expected='turn 1 result 9 focus 2 key 9 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 2 result 9 focus 3 key 9 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 3 result 9 focus 4 key 9 [                    ] [      ] [12.5    ] [   -  -    ] [read only   ]
turn 4 result -3 focus 4 key 27 [                    ] [      ] [12.5    ] [123-45-6789] [read only   ]' ;;
  results)  # F1, an unused extended key, Shift+Tab wrapping to the button, a right click
    script='wait 2
key F1
wait 2
key Down
wait 2
key Shift+Tab
wait 2
key Shift+Tab
wait 2
click 200 300 right
wait 2
key Esc'
    expected='turn 1 result -59 focus 1 key -59 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 1 result -3 focus 1 key -80 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 1 result -15 focus 6 key -15 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 6 result -15 focus 5 key -15 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 5 result -4 focus 5 key -15 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 5 result -3 focus 5 key 27 [                    ] [      ] [        ] [   -  -    ] [read only   ]' ;;
  click)  # a click elsewhere in the window keeps the turn; a click on a field moves the focus there and
          # puts the caret under the pointer
    script='type hello
wait 2
click 300 320
wait 2
click 100 145
wait 2
expect-pixel 96 140 0
expect-pixel 88 140 15
click 107 105
wait 4
expect-pixel 104 100 0
type X
wait 2
key Esc'
    expected='turn 1 result -1 focus 2 key 0 [hello               ] [      ] [        ] [   -  -    ] [read only   ]
turn 2 result -1 focus 1 key 0 [hello               ] [      ] [        ] [   -  -    ] [read only   ]
turn 1 result -3 focus 1 key 27 [heXllo              ] [      ] [        ] [   -  -    ] [read only   ]' ;;
  autotab)  # typing the sixth character of Code advances to the next field; shown and kept in capitals
    script='key Tab
wait 2
type abc
wait 2
expect-pixel 112 140 0
type Def
wait 2
key Esc'
    expected='turn 1 result 9 focus 2 key 9 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 2 result 9 focus 3 key 102 [                    ] [ABCDEF] [        ] [   -  -    ] [read only   ]
turn 3 result -3 focus 3 key 27 [                    ] [ABCDEF] [        ] [   -  -    ] [read only   ]' ;;
  readonly)  # the Note takes the focus by a click (caret on cell 2) but no typing, deleting or mode change
    script='click 330 105
wait 4
type xyz
wait 2
key Del
key Backspace
key Ins
wait 2
expect-pixel 328 100 0
expect-pixel 327 100 15
key Tab
wait 2
key Esc'
    expected='turn 1 result -1 focus 5 key 0 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 5 result 9 focus 6 key 9 [                    ] [      ] [        ] [   -  -    ] [read only   ]
turn 6 result -3 focus 6 key 27 [                    ] [      ] [        ] [   -  -    ] [read only   ]' ;;
  window)  # the same program in the real SDL2 window under Xvfb: typing, a click on cell 1 of the mask, Esc
    window=1
    script='wait 5
type Ab
wait 3
expect-pixel 104 100 0
click 100 225
wait 4
type 12
wait 3
expect-pixel 120 220 0
key Esc'
    expected='turn 1 result -1 focus 4 key 0 [Ab                  ] [      ] [        ] [   -  -    ] [read only   ]
turn 4 result -3 focus 4 key 27 [Ab                  ] [      ] [        ] [ 12-  -    ] [read only   ]' ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

run_scenario edit_field_panel "$program" "$data"
