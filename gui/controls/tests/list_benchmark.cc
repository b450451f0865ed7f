// Speed of a file-backed list box over a list file of 100 000 records, 50 of them in memory: End and Home
// (each one reload and one page drawn), and PgDn through the file. Each step is one call of the list box
// with ReturnOnChange, which ends on the change; the counter max_items_in_memory is the largest array the
// list held.
//   build/tests/gui_list_benchmarks
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../list_file.h"
#include "gui/config/kernel_config.h"
#include "gui/controls/list_box.h"
#include "gui/graphics/fonts.h"
#include "gui/graphics/graphics_state.h"
#include "gui/kernel/hot_spot.h"
#include "gui/kernel/window_table.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"

namespace {

constexpr int kRecords = 100000;

class QuietHost : public pc::HostLink {
 public:
  void Poll() override {}
  void PlayNotes(std::string_view) override {}
};

// A fresh machine in mode 12h with the kernel's state, and the list file in a temporary directory.
class Fixture {
 public:
  Fixture() {
    pc::ResetMachine();
    pc::SetHost(&host_);
    pc::Registers r;
    r.ax = 0x0012;
    pc::CallInterrupt(0x10, r);
    kova::ResetKernelState();
    kova::ResetGraphicsState();
    kova::ResetTextState();
    kova::Screen().ScreenMode = 12;
    kova::Screen().ScreenMaxX = 639;
    kova::Screen().ScreenMaxY = 479;
    kova::ResetHotSpotState();
    kova::CreateWindowTable();
    kova::ResetControlState();
    char pattern[] = "/tmp/kvlistbench_XXXXXX";
    dir_ = mkdtemp(pattern);
    std::vector<std::string> records;
    records.reserve(kRecords);
    for (int i = 1; i <= kRecords; ++i)
      records.push_back("Record " + std::to_string(i));
    // The list file in the current directory, as an application keeps its own files.
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::ofstream(file_, std::ios::binary) << kova::lists::EncodeListFile(records, 24);
  }
  ~Fixture() {
    pc::SetHost(nullptr);
    std::filesystem::current_path(saved_cwd_);
    std::filesystem::remove_all(dir_);
  }

  void Fill(kova::ListRec& rec) const {
    rec.X = 40;
    rec.Y = 40;
    rec.VisibleWidth = 24;
    rec.VisibleRows = 10;
    rec.FileBacked = -1;
    rec.ListFile = file_;
    rec.LoadCount = 50;
    rec.ReloadDownMargin = 40;
    rec.ReloadUpMargin = 2;
    rec.ReturnOnChange() = -1;
  }

  // One call with one key; returns the largest array seen.
  size_t Step(kova::ListRec& rec, std::vector<std::string>& items, uint8_t scan) const {
    Fill(rec);
    pc::KeyboardPress(scan, 0);
    kova::ListBoxOn(rec, items, "");
    return items.size();
  }

 private:
  QuietHost host_;
  std::string dir_;
  std::string file_ = "BIG.LST";
  std::filesystem::path saved_cwd_;
};

constexpr uint8_t kScanHome = 0x47, kScanEnd = 0x4F, kScanPgDn = 0x51, kScanDown = 0x50;

void Start(const Fixture& f, kova::ListRec& rec, std::vector<std::string>& items) {
  f.Fill(rec);
  rec.Header.Draw = rec.Header.Update = -1;
  kova::ListBoxOn(rec, items, "");
  f.Step(rec, items, kScanDown);  // enters the list
}

void BM_FileBackedEndThenHome(benchmark::State& state) {
  Fixture f;
  kova::ListRec rec;
  std::vector<std::string> items;
  Start(f, rec, items);
  size_t most = items.size();
  for (auto _ : state) {
    most = std::max(most, f.Step(rec, items, kScanEnd));
    most = std::max(most, f.Step(rec, items, kScanHome));
  }
  if (rec.Current != 1) state.SkipWithError("Home did not reach the first record");
  state.counters["max_items_in_memory"] = static_cast<double>(most);
  state.counters["steps"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FileBackedEndThenHome)->Unit(benchmark::kMicrosecond);

void BM_FileBackedPageDown(benchmark::State& state) {
  Fixture f;
  kova::ListRec rec;
  std::vector<std::string> items;
  Start(f, rec, items);
  size_t most = items.size();
  for (auto _ : state) {
    most = std::max(most, f.Step(rec, items, rec.Current >= kRecords ? kScanHome : kScanPgDn));
  }
  state.counters["max_items_in_memory"] = static_cast<double>(most);
}
BENCHMARK(BM_FileBackedPageDown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
