// A small graphical program for the host tests. It sets mode 12h, draws four boxes through the bus and
// then waits for input, reacting visibly:
//   box A (64..127 x 48..95)    blue (1); a left click inside turns it yellow (14), a right click
//                                bright magenta (13)
//   box B (192..255 x 48..95)   red (4)
//   key box (320..383 x 48..95) green (2); every key repaints it with (character or scan code) AND 15
//   Alt box (448..511 x 48..95) dark grey (8); white (15) while Alt is held
// The key "s" also plays a note string, "p" makes pixel value 15 show green (palette register 15 := 2),
// "t" switches to text mode and writes "TEXT" in white at the top
// left; "w" works for 20 seconds without polling (a program busy elsewhere); Esc switches back to text
// mode and ends with status 0. When the
// environment variable HOST_TEST_EXIT_MARK names a file, the program writes "clean exit" to it from an
// atexit handler, so a test sees that the program left through the normal exit path.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/host/session.h"
#include "platform/pc/bus.h"
#include "platform/pc/sound.h"

namespace {

struct Box {
  int x0, y0, x1, y1;  // x0 and x1 multiples of 8, x1 and y1 exclusive
  bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

constexpr Box kBoxA{64, 48, 128, 96};
constexpr Box kBoxB{192, 48, 256, 96};
constexpr Box kKeyBox{320, 48, 384, 96};
constexpr Box kAltBox{448, 48, 512, 96};

void Interrupt(uint8_t number, uint16_t ax, pc::Registers& r) {
  r = {};
  r.ax = ax;
  pc::CallInterrupt(number, r);
}

// Fills a box through the graphics controller's set/reset: every written byte takes the colour in all
// planes where the bit mask allows.
void FillBox(const Box& box, uint8_t colour) {
  pc::PortOut16(pc::kGraphicsIndex, static_cast<uint16_t>(colour << 8 | 0x00));  // set/reset
  pc::PortOut16(pc::kGraphicsIndex, 0x0F01);                                     // enable set/reset
  pc::PortOut16(pc::kGraphicsIndex, 0xFF08);                                     // bit mask
  pc::PortOut16(pc::kSequencerIndex, 0x0F02);                                    // map mask
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; x += 8) {
      pc::MemWrite8(0xA000, static_cast<uint16_t>(y * 80 + x / 8), 0xFF);
    }
  }
  pc::PortOut16(pc::kGraphicsIndex, 0x0001);  // set/reset off again
}

const char* exit_mark = nullptr;

void MarkCleanExit() {
  if (exit_mark == nullptr) return;
  if (std::FILE* f = std::fopen(exit_mark, "w")) {
    std::fputs("clean exit\n", f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = host::Start(argc, argv, {"host_test_program", "usage: host_test_program [options]"});
      status != host::kRun) {
    return status;
  }
  exit_mark = std::getenv("HOST_TEST_EXIT_MARK");
  std::atexit(MarkCleanExit);

  pc::Registers r;
  Interrupt(0x10, 0x0012, r);
  FillBox(kBoxA, 1);
  FillBox(kBoxB, 4);
  FillBox(kKeyBox, 2);
  FillBox(kAltBox, 8);
  Interrupt(0x33, 0x0000, r);  // mouse reset
  Interrupt(0x33, 0x0001, r);  // show the pointer

  int last_buttons = 0;
  bool last_alt = false;
  for (;;) {
    Interrupt(0x16, 0x0100, r);
    if ((r.flags & pc::kZeroFlag) == 0) {
      Interrupt(0x16, 0x0000, r);
      const uint8_t character = static_cast<uint8_t>(r.ax);
      const uint8_t scan_code = static_cast<uint8_t>(r.ax >> 8);
      if (character == 27) break;
      if (character == 's') pc::PlayNotes("L16N62");
      if (character == 'p') {
        r = {};
        r.ax = 0x1000;  // palette register BL := BH
        r.bx = 0x020F;  // value 15 shows as the green of palette entry 2
        pc::CallInterrupt(0x10, r);
        continue;
      }
      if (character == 'w') {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        continue;
      }
      if (character == 't') {
        Interrupt(0x10, 0x0003, r);
        for (int i = 0; i < 4; ++i)
          pc::MemWrite16(0xB800, static_cast<uint16_t>(i * 2), 0x0F00 | "TEXT"[i]);
        continue;
      }
      FillBox(kKeyBox, (character != 0 ? character : scan_code) & 15);
    }
    Interrupt(0x33, 0x0003, r);
    const int buttons = r.bx & 3;
    const int x = r.cx, y = r.dx;
    const int pressed = buttons & ~last_buttons;
    if ((pressed & 1) != 0 && kBoxA.Holds(x, y)) FillBox(kBoxA, 14);
    if ((pressed & 2) != 0 && kBoxA.Holds(x, y)) FillBox(kBoxA, 13);
    last_buttons = buttons;
    const bool alt = (pc::MemRead8(0x40, 0x17) & 0x08) != 0;
    if (alt != last_alt) FillBox(kAltBox, alt ? 15 : 8);
    last_alt = alt;
  }
  Interrupt(0x10, 0x0003, r);
  return 0;
}
