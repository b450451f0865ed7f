// Speed of kovademo's drawing on the VGA model: the whole main form drawn from nothing (the window opened
// over the screen, every decoration and every control's display call, icons read from their files), and
// one 216 x 240 picture read, decoded and shown in the form's picture box.
//   build/bin/kovademo_bench          (runs in the generated data folder, build/share/kova)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "demo_state.h"
#include "form_controls.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/screen_mode.h"
#include "gui/kernel/window_table.h"
#include "main_form.h"
#include "picture_list.h"

namespace {

bool StartKernel() {
  if (::chdir(KOVA_SHARE_DIR) != 0) {
    std::fprintf(stderr, "kovademo_bench: cannot enter %s\n", KOVA_SHARE_DIR);
    return false;
  }
  int16_t mode = 12, clear = -1;
  kova::SetScreenMode(mode, clear);
  return kova::InitKernel() == 0;
}

void CloseForm(const kovademo::DemoState& s) {
  kova::WindowRec& w = kova::TheWindowRec();
  w.X1 = s.FormX1;
  w.Y1 = s.FormY1;
  w.X2 = s.FormX2;
  w.Y2 = s.FormY2;
  kova::CloseWindow();
}

void BM_MainFormFromNothing(benchmark::State& state) {
  kovademo::DemoState s = kovademo::InitialState();
  kovademo::FillPictureList(s);
  for (auto _ : state) {
    if (kovademo::DrawMainForm(s) != 0) {
      state.SkipWithError("the main window cannot be opened");
      break;
    }
    state.PauseTiming();
    CloseForm(s);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainFormFromNothing)->Unit(benchmark::kMillisecond);

void BM_PictureInPictureBox(benchmark::State& state) {
  kovademo::DemoState s = kovademo::InitialState();
  kovademo::FillPictureList(s);
  s.PictureName = "sunset.pcx";
  if (kovademo::DrawMainForm(s) != 0) {
    state.SkipWithError("the main window cannot be opened");
    return;
  }
  for (auto _ : state) {
    if (kovademo::ShowPictureBox(s, true) != 0) {
      state.SkipWithError("sunset.pcx cannot be shown");
      break;
    }
  }
  CloseForm(s);
}
BENCHMARK(BM_PictureInPictureBox)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartKernel()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
