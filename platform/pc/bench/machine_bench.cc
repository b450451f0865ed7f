// Speed of the machine's hot paths: showing a full screen, and the byte traffic of drawing through the
// latches. Run: build/bin/platform_pc_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace {

// A mode below 100h leaves AH zero, which selects INT 10h function 00h; with bit 7 clear as well,
// the call also clears video memory.
void SetMode(uint16_t mode) {
  pc::Registers r;
  r.ax = mode;
  pc::CallInterrupt(0x10, r);
}

// Gives each plane different bytes: the product is cut to its low 8 bits, so offset 100 in plane 3
// gets 600 & FFh = 58h.
void FillPattern() {
  for (uint16_t offset = 0; offset < 38400; ++offset) {
    for (int plane = 0; plane < 4; ++plane) {
      // Low byte 02h selects the map mask register, the high byte is its value: plane 2 sends
      // 0402h.
      pc::PortOut16(pc::kSequencerIndex, static_cast<uint16_t>((1 << plane) << 8 | 0x02));
      pc::MemWrite8(0xA000, offset, static_cast<uint8_t>(offset * (plane + 3)));
    }
  }
  // Reopens all four planes, as the loop leaves only plane 3 writable.
  pc::PortOut16(pc::kSequencerIndex, 0x0F02);
}

void BM_RenderGraphicsScreen(benchmark::State& state) {
  pc::ResetMachine();
  SetMode(0x12);
  FillPattern();
  std::vector<uint32_t> rgb;
  for (auto _ : state) {
    pc::RenderScreen(rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_RenderGraphicsScreen)->Unit(benchmark::kMicrosecond);

void BM_RenderTextScreen(benchmark::State& state) {
  pc::ResetMachine();
  SetMode(0x03);
  for (uint16_t cell = 0; cell < 2000; ++cell) {
    // Cell 300 puts character 2Ch with attribute 1Fh at offset 600.
    pc::MemWrite16(0xB800, static_cast<uint16_t>(cell * 2), static_cast<uint16_t>(0x1F00 | (cell & 0xFF)));
  }
  std::vector<uint32_t> rgb;
  for (auto _ : state) {
    pc::RenderScreen(rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_RenderTextScreen)->Unit(benchmark::kMicrosecond);

// A full-screen read-modify-write pass, as a filled box of the toolkit does it.
void BM_ReadModifyWriteScreen(benchmark::State& state) {
  pc::ResetMachine();
  SetMode(0x12);
  // Set/reset is enabled on all planes with value 7, so in write mode 0 colour 7 replaces the
  // CPU's byte.
  pc::PortOut16(pc::kGraphicsIndex, 0x0F01);
  pc::PortOut16(pc::kGraphicsIndex, 0x0700);
  for (auto _ : state) {
    for (uint16_t offset = 0; offset < 38400; ++offset) {
      // The read is there to load the latches; its value is otherwise unused.
      benchmark::DoNotOptimize(pc::MemRead8(0xA000, offset));
      pc::MemWrite8(0xA000, offset, 0xFF);
    }
  }
  // One item is a read and write pair.
  state.SetItemsProcessed(state.iterations() * 38400);
}
BENCHMARK(BM_ReadModifyWriteScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
