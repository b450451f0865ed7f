#include "platform/console_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/termination.h"

namespace platform {
namespace {

// PC scan codes of the extended keys.
constexpr int kScanF1 = 59;  // F1 .. F10 are 59 .. 68
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;
constexpr int kScanShiftTab = 15;

constexpr int kEsc = 27;
// How long the rest of an escape sequence may take to arrive after its first byte.
constexpr int kSequenceWaitMs = 30;

// Terminal state. Process-wide, because the signal handlers restore it. raw_active: the program wants raw
// input (from the first check to ConsoleRestore); the terminal itself is switched back while the program is
// stopped with Ctrl+Z.
struct termios saved_settings;
struct termios raw_settings;
volatile sig_atomic_t raw_active = 0;
bool hooks_registered = false;

// Bytes read from the terminal and not yet turned into keys.
unsigned char pending[64];
int pending_count = 0;

void RestoreFromSignal() {
  if (raw_active) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    raw_active = 0;
  }
}

void RestoreAtExit() {
  ConsoleRestore();
}

// A program in the background may neither read the terminal nor change it (the kernel would stop it with
// SIGTTIN / SIGTTOU): it sees no keys until it is in the foreground again.
bool InForeground() {
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Ctrl+Z: the terminal gets its settings back while the program is stopped (the shell expects to find it
// as it left it), and the next check after the program continues in the foreground switches it again.
void OnStopKey(int) {
  int saved_errno = errno;
  if (raw_active && InForeground()) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  struct sigaction stop_now {};
  struct sigaction ours {};
  stop_now.sa_handler = SIG_DFL;
  sigemptyset(&stop_now.sa_mask);
  sigaction(SIGTSTP, &stop_now, &ours);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  raise(SIGTSTP);  // the process stops here (unless nobody could continue it: an orphaned job)
  sigprocmask(SIG_BLOCK, &stop_set, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

void RegisterHooks() {
  if (hooks_registered) return;
  hooks_registered = true;
  std::atexit(RestoreAtExit);
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction action {};
    action.sa_handler = OnStopKey;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
  }
}

bool EnsureRawMode() {
  if (raw_active) {
    if (!InForeground()) return false;
    // Back from a stop (or another program changed the settings): switch again.
    struct termios now {};
    if (tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) != 0) {
      tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
    }
    return true;
  }
  // Whether standard input is a terminal is learnt once: a program without one asks on every poll of a
  // loop otherwise (one system call per benchmark step).
  static const bool stdin_is_terminal = isatty(STDIN_FILENO) != 0;
  if (!stdin_is_terminal || !InForeground()) return false;
  struct termios settings {};
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return false;
  saved_settings = settings;
  // Non-canonical, no echo; Enter arrives as CR (13) and Ctrl+S / Ctrl+Q as keys, as on the PC. ISIG stays
  // on so that Ctrl+C ends the program through SIGINT (and its clean-up) and Ctrl+Z stops it.
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  raw_settings = settings;
  RegisterHooks();
  AddTerminationCleanup(RestoreFromSignal);
  raw_active = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
    raw_active = 0;
    return false;
  }
  return true;
}

// Reads what the terminal has, waiting at most wait_ms for the first byte. Returns false when nothing came.
bool FillPending(int wait_ms) {
  if (pending_count >= static_cast<int>(sizeof(pending))) return false;
  struct pollfd descriptor {
    STDIN_FILENO, POLLIN, 0
  };
  int ready = poll(&descriptor, 1, wait_ms);
  if (ready <= 0 || (descriptor.revents & POLLIN) == 0) return false;
  ssize_t got = read(STDIN_FILENO, pending + pending_count, sizeof(pending) - pending_count);
  if (got <= 0) return false;
  pending_count += static_cast<int>(got);
  return true;
}

void Drop(int count) {
  std::memmove(pending, pending + count, pending_count - count);
  pending_count -= count;
}

int FunctionKey(int number) {
  if (number <= 10) return -(kScanF1 + number - 1);
  return number == 11 ? -kScanF11 : -kScanF12;
}

// Key of a final letter: CSI A, SS3 A, ...; 0 when the letter means nothing here.
int LetterKey(unsigned char letter) {
  switch (letter) {
    case 'A':
      return -kScanUp;
    case 'B':
      return -kScanDown;
    case 'C':
      return -kScanRight;
    case 'D':
      return -kScanLeft;
    case 'H':
      return -kScanHome;
    case 'F':
      return -kScanEnd;
    case 'Z':
      return -kScanShiftTab;
    case 'P':
      return FunctionKey(1);
    case 'Q':
      return FunctionKey(2);
    case 'R':
      return FunctionKey(3);
    case 'S':
      return FunctionKey(4);
    default:
      return 0;
  }
}

// Key of CSI n ~.
int TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return -kScanHome;
    case 2:
      return -kScanIns;
    case 3:
      return -kScanDel;
    case 4:
    case 8:
      return -kScanEnd;
    case 5:
      return -kScanPgUp;
    case 6:
      return -kScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(number - 11);
    case 23:
    case 24:
      return FunctionKey(number - 12);
    default:
      return 0;
  }
}

enum class Parse { kKey, kIncomplete, kIgnored };

// Decodes an escape sequence at the start of pending (pending[0] is Esc, pending_count >= 2). Sets the
// length it takes.
Parse ParseSequence(int& key, int& length) {
  unsigned char introducer = pending[1];
  if (introducer == 'O') {  // SS3: application cursor keys and F1-F4
    if (pending_count < 3) return Parse::kIncomplete;
    length = 3;
    key = LetterKey(pending[2]);
    return key != 0 ? Parse::kKey : Parse::kIgnored;
  }
  if (introducer != '[') return Parse::kIgnored;
  if (pending_count < 3) return Parse::kIncomplete;
  if (pending[2] == '[') {  // Linux console: ESC [ [ A .. E are F1 .. F5
    if (pending_count < 4) return Parse::kIncomplete;
    length = 4;
    unsigned char letter = pending[3];
    if (letter >= 'A' && letter <= 'E') {
      key = FunctionKey(letter - 'A' + 1);
      return Parse::kKey;
    }
    return Parse::kIgnored;
  }
  // CSI parameters (digits and ';'), then one final byte in 0x40 .. 0x7E.
  int first_number = -1;
  int number = -1;
  for (int i = 2; i < pending_count; ++i) {
    unsigned char byte = pending[i];
    if (byte >= '0' && byte <= '9') {
      number = (number < 0 ? 0 : number * 10) + (byte - '0');
      if (number > 9999) number = 9999;
      continue;
    }
    if (byte == ';') {
      if (first_number < 0) first_number = number;
      number = -1;
      continue;
    }
    if (byte >= 0x20 && byte <= 0x3F) continue;  // other parameter and intermediate bytes
    length = i + 1;
    if (first_number < 0) first_number = number;
    // Modifiers (ESC [ 1 ; 5 A for Ctrl+Up and so on) are dropped: the key is the unmodified one.
    key = byte == '~' ? TildeKey(first_number) : LetterKey(byte);
    return key != 0 ? Parse::kKey : Parse::kIgnored;
  }
  return Parse::kIncomplete;
}

// Turns pending bytes into one key; 0 when none is complete.
int DecodeKey() {
  while (pending_count > 0) {
    unsigned char first = pending[0];
    if (first != kEsc) {
      Drop(1);
      if (first == 127) return 8;  // the Backspace key of a terminal sends DEL
      return first;
    }
    if (pending_count == 1 && !FillPending(kSequenceWaitMs)) {
      Drop(1);
      return kEsc;  // nothing followed: a lone Esc
    }
    int key = 0;
    int length = 0;
    Parse result = ParseSequence(key, length);
    while (result == Parse::kIncomplete) {
      if (!FillPending(kSequenceWaitMs)) break;
      result = ParseSequence(key, length);
    }
    switch (result) {
      case Parse::kKey:
        Drop(length);
        return key;
      case Parse::kIgnored:
        if (length == 0) {  // Esc followed by an ordinary byte: Esc, and that byte is the next key
          Drop(1);
          return kEsc;
        }
        Drop(length);  // a sequence of a key the PC does not have
        break;
      case Parse::kIncomplete:  // cut off: hand the bytes out as they are
        Drop(1);
        return kEsc;
    }
  }
  return 0;
}

// One decoded key kept by ConsoleKeyWaiting for the next ConsoleReadKey.
int waiting_key = 0;

}  // namespace

bool ConsoleKeyWaiting() {
  if (waiting_key != 0) return true;
  if (!EnsureRawMode()) return false;
  FillPending(0);
  waiting_key = DecodeKey();
  return waiting_key != 0;
}

int ConsoleReadKey() {
  if (!ConsoleKeyWaiting()) return 0;
  int key = waiting_key;
  waiting_key = 0;
  return key;
}

void ConsoleRestore() {
  if (!raw_active) return;
  RemoveTerminationCleanup(RestoreFromSignal);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  raw_active = 0;
}

}  // namespace platform
