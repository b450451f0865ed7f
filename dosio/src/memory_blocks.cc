// Memory blocks in emulated expanded memory or in a modelled conventional memory.
//
// Expanded memory is a manager with a pool of 16 KB pages and a 64 KB page frame. Mapping a block copies
// its pages into the frame (after copying the frame back into the pages of the block mapped before), so,
// as with the real manager, one expanded block at a time is addressable, always at the frame's address,
// and a block has at most 4 pages. Conventional memory is the host heap with a budget of free bytes.
//
// Environment (read at the first MemAlloc, EmsInfo or MemFreeConventional, and again after MemFreeAll):
//   DOSIO_EMS_PAGES        pages in the expanded-memory pool, 0 = no expanded memory (default 256, 4 MB;
//                          at most 2048)
//   DOSIO_CONVENTIONAL_KB  free conventional memory in KB (default 448, at most 640)
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dosio/dosio.h"
#include "dosio_state.h"
#include "host_errors.h"

#ifndef DOSIO_MEMORY_BLOCKS
#define DOSIO_MEMORY_BLOCKS 10
#endif

namespace dosio {
namespace {

constexpr int kMemoryBlocks = DOSIO_MEMORY_BLOCKS;
constexpr int32_t kPageBytes = 16384;
constexpr int kFramePages = 4;
constexpr int32_t kParagraphBytes = 16;
constexpr int32_t kMaxParagraphs = 0xFFFF;  // the 16-bit paragraph count of a DOS allocation
constexpr int kDefaultEmsPages = 256;
constexpr int kMaxEmsPages = 2048;
constexpr int kDefaultConventionalKb = 448;
constexpr int kMaxConventionalKb = 640;
constexpr int16_t kEmsVersion = 400;  // the manager answers 40h: version 4.0

enum class Kind : uint8_t { kFree = 0, kExpanded = 1, kConventional = 2 };

struct MemoryBlock {
  Kind kind = Kind::kFree;
  int32_t units = 0;  // 16 KB pages (expanded) or 16-byte paragraphs (conventional)
  std::unique_ptr<uint8_t[]> pages[kFramePages];  // expanded: the block's logical pages
  std::unique_ptr<uint8_t[]> memory;              // conventional: the block's bytes
};

MemoryBlock blocks[kMemoryBlocks];

bool memory_checked = false;
bool force_conventional = false;
int ems_total_pages = 0;
int ems_free_pages = 0;
int64_t conventional_free = 0;

// The page frame, and which block's pages are in it (-1 none).
alignas(16) uint8_t page_frame[kFramePages * kPageBytes];
int mapped_block = -1;

int EnvironmentNumber(const char* name, int fallback, int maximum) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0) return fallback;
  return value > maximum ? maximum : static_cast<int>(value);
}

void CheckMemory() {
  if (memory_checked) return;
  memory_checked = true;
  int64_t conventional_in_use = 0;
  int expanded_in_use = 0;
  for (const MemoryBlock& block : blocks) {
    if (block.kind == Kind::kConventional) conventional_in_use += int64_t{block.units} * kParagraphBytes;
    if (block.kind == Kind::kExpanded) expanded_in_use += block.units;
  }
  ems_total_pages = EnvironmentNumber("DOSIO_EMS_PAGES", kDefaultEmsPages, kMaxEmsPages);
  ems_free_pages = ems_total_pages > expanded_in_use ? ems_total_pages - expanded_in_use : 0;
  int64_t budget =
      int64_t{EnvironmentNumber("DOSIO_CONVENTIONAL_KB", kDefaultConventionalKb, kMaxConventionalKb)} * 1024;
  conventional_free = budget > conventional_in_use ? budget - conventional_in_use : 0;
}

MemoryBlock* BlockOf(int16_t number) {
  if (number < 1 || number > kMemoryBlocks) return nullptr;
  MemoryBlock& block = blocks[number - 1];
  return block.kind == Kind::kFree ? nullptr : &block;
}

// Copies the frame back into the pages of the block mapped there.
void UnmapFrame() {
  if (mapped_block < 0) return;
  MemoryBlock& block = blocks[mapped_block];
  for (int page = 0; page < block.units; ++page) {
    std::memcpy(block.pages[page].get(), page_frame + page * kPageBytes, kPageBytes);
  }
  mapped_block = -1;
}

void Release(int index) {
  MemoryBlock& block = blocks[index];
  if (block.kind == Kind::kExpanded) {
    if (mapped_block == index) mapped_block = -1;
    ems_free_pages += block.units;
  } else if (block.kind == Kind::kConventional) {
    conventional_free += int64_t{block.units} * kParagraphBytes;
  }
  block = MemoryBlock{};
}

int16_t Fail(int16_t status) {
  SetStatus(status);
  return 0;
}

}  // namespace
}  // namespace dosio

using dosio::SetStatus;

int16_t MemAlloc(int32_t& size, int16_t mode) {
  using namespace dosio;
  CheckMemory();
  RegisterFreeMemory();
  int index = 0;
  while (index < kMemoryBlocks && blocks[index].kind != Kind::kFree)
    ++index;
  if (index == kMemoryBlocks) return Fail(kDosTableFull);
  if (size <= 0 || mode < kMemExpandedOrConventional || mode > kMemConventionalOnly) {
    return Fail(kDosBadArgument);
  }
  if (force_conventional) mode = kMemConventionalOnly;
  MemoryBlock& block = blocks[index];

  if (mode != kMemConventionalOnly) {
    int32_t pages = (size - 1) / kPageBytes + 1;
    if (ems_total_pages > 0 && pages <= kFramePages && pages <= ems_free_pages) {
      block.kind = Kind::kExpanded;
      block.units = pages;
      for (int page = 0; page < pages; ++page)
        block.pages[page] = std::make_unique<uint8_t[]>(kPageBytes);
      ems_free_pages -= pages;
      SetStatus(kDosOk);
      return static_cast<int16_t>(index + 1);
    }
    if (mode == kMemExpandedOnly) {
      // What could be had: the free pages, as many as one block can have.
      size = (ems_free_pages < kFramePages ? ems_free_pages : kFramePages) * kPageBytes;
      return Fail(DosErrorStatus(kDosErrorInsufficientMemory));
    }
  }

  int64_t paragraphs = (int64_t{size} - 1) / kParagraphBytes + 1;
  int64_t bytes = paragraphs * kParagraphBytes;
  if (paragraphs > kMaxParagraphs || bytes > conventional_free) {
    int64_t largest = conventional_free < int64_t{kMaxParagraphs} * kParagraphBytes
                          ? conventional_free
                          : int64_t{kMaxParagraphs} * kParagraphBytes;
    size = static_cast<int32_t>(largest / kParagraphBytes * kParagraphBytes);
    return Fail(DosErrorStatus(kDosErrorInsufficientMemory));
  }
  block.memory = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));
  block.kind = Kind::kConventional;
  block.units = static_cast<int32_t>(paragraphs);
  conventional_free -= bytes;
  SetStatus(kDosOk);
  return static_cast<int16_t>(index + 1);
}

void* MemMap(int16_t number) {
  using namespace dosio;
  MemoryBlock* block = BlockOf(number);
  if (block == nullptr) {
    SetStatus(kDosBadArgument);
    return nullptr;
  }
  SetStatus(kDosOk);
  if (block->kind == Kind::kConventional) return block->memory.get();
  int index = number - 1;
  if (mapped_block != index) {
    UnmapFrame();
    for (int page = 0; page < block->units; ++page) {
      std::memcpy(page_frame + page * kPageBytes, block->pages[page].get(), kPageBytes);
    }
    mapped_block = index;
  }
  return page_frame;
}

int16_t MemFree(int16_t number) {
  if (dosio::BlockOf(number) == nullptr) return SetStatus(kDosBadArgument);
  dosio::Release(number - 1);
  return SetStatus(kDosOk);
}

void MemFreeAll() {
  for (int index = 0; index < dosio::kMemoryBlocks; ++index)
    dosio::Release(index);
  // The next allocation looks at the memory afresh, as a program started again would.
  dosio::memory_checked = false;
}

int32_t MemBlockSize(int16_t number) {
  const dosio::MemoryBlock* block = dosio::BlockOf(number);
  if (block == nullptr) return 0;
  return block->units * (block->kind == dosio::Kind::kExpanded ? dosio::kPageBytes : dosio::kParagraphBytes);
}

void MemForceConventional() {
  dosio::force_conventional = true;
}

int32_t MemFreeConventional() {
  dosio::CheckMemory();
  return static_cast<int32_t>(dosio::conventional_free);
}

#ifdef DOSIO_EMS_INFO
int16_t EmsInfo(int16_t& version, int16_t& total_pages, int16_t& free_pages, void*& page_frame) {
  dosio::CheckMemory();
  if (dosio::ems_total_pages == 0) return -1;
  version = dosio::kEmsVersion;
  total_pages = static_cast<int16_t>(dosio::ems_total_pages);
  free_pages = static_cast<int16_t>(dosio::ems_free_pages);
  page_frame = dosio::page_frame;
  return 0;
}
#endif
