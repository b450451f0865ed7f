// MemReadBytes / MemWriteBytes against the same accesses made one byte at a time: every register setup of
// the adapter, runs in video memory, in RAM and across region boundaries must leave the same memory,
// latches, answers and host polls.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "test_support.h"

namespace pc {
namespace {

constexpr uint16_t kVideo = 0xA000;
constexpr uint16_t kLatchCopyOffset = 0xFFF0;  // where write mode 1 stores the latches for a look

void Graphics(uint8_t index, uint8_t value) {
  PortOut16(kGraphicsIndex, static_cast<uint16_t>(value << 8 | index));
}
void MapMask(uint8_t mask) {
  PortOut16(kSequencerIndex, static_cast<uint16_t>(mask << 8 | 0x02));
}

// Graphics mode 12h with a different byte in every plane of the first 1000 offsets and some RAM.
void Prepare() {
  ResetMachine();
  Registers r;
  r.ax = 0x0012;
  CallInterrupt(0x10, r);
  for (int plane = 0; plane < 4; ++plane) {
    MapMask(static_cast<uint8_t>(1 << plane));
    for (uint16_t offset = 0; offset < 1000; ++offset)
      MemWrite8(kVideo, offset, static_cast<uint8_t>(offset * (2 * plane + 3) + plane));
  }
  MapMask(0x0F);
  for (uint16_t offset = 0; offset < 256; ++offset)
    MemWrite8(0x5000, offset, static_cast<uint8_t>(offset ^ 0x5A));
}

// The four planes at offsets [0, 1000), the latches, and a RAM window, read without changing them first.
struct Snapshot {
  std::vector<uint8_t> bytes;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
  Snapshot s;
  Graphics(5, 0x01);  // write mode 1: the latches as they are
  MapMask(0x0F);
  MemWrite8(kVideo, kLatchCopyOffset, 0);
  Graphics(5, 0x00);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    Graphics(4, plane);
    for (uint16_t offset = 0; offset < 1000; ++offset)
      s.bytes.push_back(MemRead8(kVideo, offset));
    s.bytes.push_back(MemRead8(kVideo, kLatchCopyOffset));
  }
  for (uint16_t offset = 0; offset < 256; ++offset)
    s.bytes.push_back(MemRead8(0x5000, offset));
  for (uint16_t offset = 0; offset < 0x100; ++offset)
    s.bytes.push_back(MemRead8(0x0040, offset));
  return s;
}

struct RegisterSetup {
  const char* name;
  std::function<void()> program;
};

const std::vector<RegisterSetup>& Setups() {
  static const std::vector<RegisterSetup> setups = {
      {"defaults, two planes", [] { MapMask(0x05); }},
      {"write mode 0, XOR, rotate, bit mask",
       [] {
         Graphics(3, 0x18 | 3);
         Graphics(8, 0x3C);
       }},
      {"write mode 0, set/reset on two planes",
       [] {
         Graphics(0, 0x09);
         Graphics(1, 0x03);
       }},
      {"set/reset on a plane the map mask leaves out",
       [] {
         Graphics(0, 0x0F);
         Graphics(1, 0x08);
         MapMask(0x07);
       }},
      {"write mode 1", [] { Graphics(5, 0x01); }},
      {"write mode 2, AND",
       [] {
         Graphics(5, 0x02);
         Graphics(3, 0x08);
       }},
      {"write mode 3, OR",
       [] {
         Graphics(5, 0x03);
         Graphics(0, 0x06);
         Graphics(3, 0x10 | 5);
       }},
      {"read map select 2", [] { Graphics(4, 2); }},
      {"read mode 1",
       [] {
         Graphics(5, 0x08);
         Graphics(2, 0x05);
         Graphics(7, 0x0D);
       }},
  };
  return setups;
}

struct ByteRun {
  const char* name;
  uint16_t segment, offset;
  size_t size;
};

// Inside video memory (at its start, in the off-screen part), in RAM, and runs that leave video memory, wrap
// in the segment or cross the BIOS data area's polled bytes.
constexpr std::array<ByteRun, 6> kRuns{{
    {"visible page", kVideo, 10, 300},
    {"off-screen", 0xA000, 700, 250},
    {"RAM", 0x5000, 3, 200},
    {"video memory into the missing adapter", 0xAFF0, 0x00F0, 64},
    {"wrapping in the segment", 0xA000, 0xFFF8, 16},
    {"over the keyboard and timer bytes", 0x0040, 0x0010, 0x70},
}};

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<uint8_t>(i * 37 + 11);
  return data;
}

TEST(ByteRunsTest, WritesOfARunEqualByteByByteWrites) {
  testing::FixedClock clock(3600.0);
  for (const RegisterSetup& setup : Setups()) {
    for (const ByteRun& run : kRuns) {
      SCOPED_TRACE(std::string(setup.name) + " / " + run.name);
      const std::vector<uint8_t> data = Pattern(run.size);
      Prepare();
      (void)MemRead8(kVideo, 500);  // latches from a known place
      setup.program();
      MemWriteBytes(run.segment, run.offset, data.data(), data.size());
      const Snapshot at_once = Take();
      Prepare();
      (void)MemRead8(kVideo, 500);
      setup.program();
      for (size_t i = 0; i < data.size(); ++i)
        MemWrite8(run.segment, static_cast<uint16_t>(run.offset + i), data[i]);
      EXPECT_TRUE(Take() == at_once);
    }
  }
}

TEST(ByteRunsTest, ReadsOfARunEqualByteByByteReadsAndPollAlike) {
  testing::FixedClock clock(3600.0);
  testing::FakeHost host;
  testing::ScopedHost installed(&host);
  for (const RegisterSetup& setup : Setups()) {
    for (const ByteRun& run : kRuns) {
      SCOPED_TRACE(std::string(setup.name) + " / " + run.name);
      Prepare();
      setup.program();
      std::vector<uint8_t> at_once(run.size);
      host.polls = 0;
      MemReadBytes(run.segment, run.offset, at_once.data(), at_once.size());
      const int polls_at_once = host.polls;
      const Snapshot after_run = Take();
      Prepare();
      setup.program();
      std::vector<uint8_t> one_by_one(run.size);
      host.polls = 0;
      for (size_t i = 0; i < one_by_one.size(); ++i)
        one_by_one[i] = MemRead8(run.segment, static_cast<uint16_t>(run.offset + i));
      EXPECT_EQ(host.polls, polls_at_once);
      EXPECT_EQ(one_by_one, at_once);
      EXPECT_TRUE(Take() == after_run);
    }
  }
}

TEST(ByteRunsTest, ReadWriteBackOfARunEqualsAReadAndAWritePerByte) {
  testing::FixedClock clock(3600.0);
  for (const RegisterSetup& setup : Setups()) {
    for (const ByteRun& run : kRuns) {
      SCOPED_TRACE(std::string(setup.name) + " / " + run.name);
      Prepare();
      setup.program();
      MemReadWriteBack(run.segment, run.offset, run.size);
      const Snapshot at_once = Take();
      Prepare();
      setup.program();
      for (size_t i = 0; i < run.size; ++i) {
        const auto at = static_cast<uint16_t>(run.offset + i);
        MemWrite8(run.segment, at, MemRead8(run.segment, at));
      }
      EXPECT_TRUE(Take() == at_once);
    }
  }
}

}  // namespace
}  // namespace pc
