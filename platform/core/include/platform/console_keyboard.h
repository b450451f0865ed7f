// The console keyboard of the console programs: a non-blocking "is a key waiting" and "read it" on the
// terminal at standard input.
//
// Key codes are those of the PC keyboard services: the character code of an ordinary key (13 Enter, 27 Esc,
// 8 Backspace, 9 Tab), or minus the scan code of an extended key (Up -72, Down -80, Left -75, Right -77,
// Home -71, End -79, PgUp -73, PgDn -81, Ins -82, Del -83, Shift+Tab -15, F1 .. F10 -59 .. -68,
// F11 -133, F12 -134); 0 = no key.
//
// The terminal is switched to non-canonical, no-echo input at the first call and kept so while the program
// runs (keys typed between two checks are then neither echoed nor held back until Enter); its settings are
// restored at normal exit, by ConsoleRestore, and when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the program.
// Ctrl+C still interrupts. When standard input is not a terminal, or the program runs in the background of
// its terminal, no key is ever waiting and the terminal settings are not touched.
#pragma once

namespace platform {

// True when a key can be read at once. Never blocks (a lone Esc is told from the start of an escape
// sequence by waiting a few milliseconds for the rest of it).
bool ConsoleKeyWaiting();

// The next key, removed from the input; 0 when none is waiting. Never blocks.
int ConsoleReadKey();

// Puts the terminal settings back as they were before the first call; a later call switches again.
void ConsoleRestore();

}  // namespace platform
