// Speed of the drawing routines on the VGA model: lines, boxes, text cells, block moves and PCX pictures.
//   build/tests/gui_hw_benchmarks
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "gui/hw/pcx_reader.h"
#include "gui/hw/vga_block.h"
#include "gui/hw/vga_draw.h"
#include "gui/hw/vga_text.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace {

// Leaves the model freshly reset in BIOS video mode 12h: AH = 0 sets the mode, AL = 12h names it.
// Each benchmark calls this before its loop, so the setup is not timed.
void Mode12() {
  pc::ResetMachine();
  pc::Registers r;
  r.ax = 0x0012;
  pc::CallInterrupt(0x10, r);
}

void BM_VgaLineDiagonal(benchmark::State& state) {
  // 2048 * 3 is 1800h, so the high byte 18h goes to the data rotate register and selects XOR. Each
  // pass toggles the same pixels with colour 14, which costs the same whether the line appears or
  // vanishes.
  Mode12();
  for (auto _ : state)
    kova::VgaLine(0, 0, 639, 479, 14 + 2048 * 3);
}
BENCHMARK(BM_VgaLineDiagonal);

void BM_VgaFillBoxScreen(benchmark::State& state) {
  Mode12();
  for (auto _ : state)
    kova::VgaFillBox(0, 0, 639, 479, 9);
}
BENCHMARK(BM_VgaFillBoxScreen);

void BM_VgaTextCellLine(benchmark::State& state) {
  Mode12();
  const std::string text(80, 'W');
  for (auto _ : state)
    kova::VgaTextCell(100, 1, text, 0x010F);
}
BENCHMARK(BM_VgaTextCellLine);

void BM_VgaDrawTextUnaligned(benchmark::State& state) {
  Mode12();
  // 78 cells from x = 3 end at pixel 626, inside the line. As 3 is no multiple of 8, each glyph
  // row is split over two video bytes.
  const std::string text(78, 'W');
  const int16_t x = 3, y = 200, fore = 15, back = 1;
  for (auto _ : state)
    kova::VgaDrawText(text, x, y, fore, back);
}
BENCHMARK(BM_VgaDrawTextUnaligned);

void BM_VgaMoveRect(benchmark::State& state) {
  // A shift of one byte and one line leaves 79 x 479 bytes to copy, all overlapping their source
  // area.
  Mode12();
  for (auto _ : state)
    kova::VgaMoveRect(0, 0, 80, 480, 1, 1);
}
BENCHMARK(BM_VgaMoveRect);

// A full-screen picture of 16 colours from netpbm (4 planes of 1 bit).
void BM_PcxShowFullScreen(benchmark::State& state) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char dir[] = "/tmp/kova_pcx_bench_XXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string d = dir;
  const std::string command = "cd " + d +
                              " && pamenlarge -xscale 40 -yscale 480 /usr/share/netpbm/pcxstd.ppm > s.ppm"
                              " && ppmtopcx -stdpalette -planes=4 s.ppm > s.pcx 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("netpbm could not write the picture");
    return;
  }
  Mode12();
  std::string header(kova::kPcxCallerBufferSize, '\0');
  // Opening the file is inside the loop and is timed together with the drawing.
  for (auto _ : state) {
    kova::PcxOpen(d + "/s.pcx", header);
    kova::PcxShow(0, 1, 639, 479, 0);
  }
  std::system(("rm -rf " + d).c_str());
}
BENCHMARK(BM_PcxShowFullScreen);

}  // namespace

BENCHMARK_MAIN();
