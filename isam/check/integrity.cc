/*
 * Starts from the header block and follows each chain of block links through the file, collecting
 * a problem for every broken rule instead of stopping at the first. Each call builds a fresh
 * Checker, so nothing carries over between checks. The walks share two records: Follow notes which
 * list first reached a block, and CheckSlots notes which data blocks have free slots.
 * WalkSpaceChain reads the second of these, so it has to run after WalkData. A broken link ends
 * only its own walk; the later ones still run.
 */
#include "isam/check/integrity.h"

#include <algorithm>
#include <map>
#include <span>

#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/file_io.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"

namespace zolva {

namespace {

class Checker {
 public:
  explicit Checker(const Session& s)
      : handle_(s.Dos()), block_size_(s.BlockSize()), record_length_(s.RecordLength()) {
    blocks_ = FileBlockCount(handle_, block_size_);
  }

  std::vector<IntegrityProblem> Run() {
    // Block 0 holds the list heads and counts, so without it there is nothing to walk.
    if (block_size_ < kMinBlockSize || blocks_ < 1) {
      Report(0, "no header block");
      return problems_;
    }
    std::vector<uint8_t> h = ReadBlock(0);
    if (h.empty()) return problems_;
    WalkSingle(h, header::kFreeListHead, header::kFreeListCount, BlockType::kFree, "free list");
    WalkSingle(h, header::kDictBlockHead, header::kDictBlockCount, BlockType::kDictionary, "dictionary list");
    WalkSingle(h, header::kExtListHead, header::kExtListCount, BlockType::kExtension, "extension list");
    WalkData(h);
    WalkSpaceChain(h);
    return problems_;
  }

 private:
  void Report(int32_t block, std::string what) { problems_.push_back({block, std::move(what)}); }

  // An empty vector means the read failed. The problem is already reported here, so callers just
  // stop.
  std::vector<uint8_t> ReadBlock(int32_t block) {
    std::vector<uint8_t> bytes(static_cast<size_t>(block_size_));
    if (ReadFileBytes(handle_, BlockFilePosition(block, block_size_), bytes) != kZvOk) {
      Report(block, "cannot be read");
      return {};
    }
    return bytes;
  }

  // Checks a link and the type of the block it leads to; false when the walk cannot go on.
  bool Follow(int32_t from, int32_t link, BlockType type, const char* list, std::vector<uint8_t>& block) {
    // Callers treat 0 as the end of a list, so a link that arrives here must name a real block
    // after the header. With 6 blocks, 1 to 5 are valid, and a link of 60 is charged to the block
    // that holds it.
    if (link < 1 || link >= blocks_) {
      Report(from, std::string(list) + ": link " + std::to_string(link) + " outside the file");
      return false;
    }
    block = ReadBlock(link);
    if (block.empty()) return false;
    // The type is compared before the block is claimed, so a data block linked from the free list
    // is reported for its type and stays unclaimed for the data list's own walk.
    if (LoadWord(block, block_header::kType) != TypeCode(type)) {
      Report(link,
             std::string(list) + ": block of type " + std::to_string(LoadWord(block, block_header::kType)));
      return false;
    }
    // When the number is already present, emplace keeps the old entry and returns it, so the
    // message can name the first list. Each successful step claims a new block below blocks_,
    // which is what makes a walk over a cyclic list end.
    auto [where, fresh] = owner_.emplace(link, list);
    if (!fresh) {
      Report(link, std::string(list) + ": already seen on the " + where->second +
                       (where->second == list ? " (a cycle)" : ""));
      return false;
    }
    return true;
  }

  void WalkSingle(std::span<const uint8_t> h, size_t head_at, size_t count_at, BlockType type,
                  const char* list) {
    int32_t link = LoadLong(h, head_at);
    int32_t seen = 0;
    int32_t from = 0;
    std::vector<uint8_t> block;
    while (link != 0) {
      if (!Follow(from, link, type, list, block)) return;
      ++seen;
      from = link;
      link = LoadLong(block, block_header::kLink);
    }
    // Compared only when the walk reached link 0; after a broken link the number seen would be
    // partial and the count mismatch a mere consequence.
    if (seen != LoadLong(h, count_at)) {
      Report(0, std::string(list) + ": " + std::to_string(seen) + " blocks, count says " +
                    std::to_string(LoadLong(h, count_at)));
    }
  }

  void WalkData(std::span<const uint8_t> h) {
    const char* list = "data list";
    int32_t link = LoadLong(h, header::kFirstDataBlock);
    int32_t prev = 0;
    int32_t seen = 0;
    std::vector<uint8_t> block;
    while (link != 0) {
      if (!Follow(prev, link, BlockType::kData, list, block)) return;
      // The first block must hold 0 here. A wrong back link does not end the walk, because only
      // the forward link steers it.
      if (LoadLong(block, data_block::kPrevDataBlock) != prev) {
        Report(link, "data list: previous link " +
                         std::to_string(LoadLong(block, data_block::kPrevDataBlock)) + ", expected " +
                         std::to_string(prev));
      }
      CheckSlots(link, block);
      ++seen;
      prev = link;
      link = LoadLong(block, data_block::kNextDataBlock);
    }
    // For an empty list prev is still 0, so the last-block field must be 0 as well.
    if (LoadLong(h, header::kLastDataBlock) != prev) {
      Report(0, "data list: last block field " + std::to_string(LoadLong(h, header::kLastDataBlock)) +
                    ", the walk ends at " + std::to_string(prev));
    }
    if (seen != LoadLong(h, header::kDataBlockCount)) {
      Report(0, "data list: " + std::to_string(seen) + " blocks, count says " +
                    std::to_string(LoadLong(h, header::kDataBlockCount)));
    }
  }

  void CheckSlots(int32_t number, std::span<const uint8_t> block) {
    const int32_t record_length = record_length_;
    if (record_length <= 0) return;
    const int32_t slots = SlotsPerBlock(block_size_, record_length);
    std::vector<bool> free(static_cast<size_t>(std::max(slots, 0)), false);
    int32_t offset = LoadLong(block, data_block::kFirstFreeSlot);
    int32_t free_count = 0;
    while (offset != kNoFreeSlot) {
      // This test guards both the index into free and the read of the next link at this offset.
      if (!IsSlotOffset(offset, block_size_, record_length)) {
        Report(number, "free-slot chain: offset " + std::to_string(offset) + " is not a slot");
        return;
      }
      const auto k = static_cast<size_t>(SlotNumber(offset, record_length));
      if (free[k]) {
        Report(number, "free-slot chain: slot " + std::to_string(k) + " twice");
        return;
      }
      free[k] = true;
      ++free_count;
      offset = LoadLong(block, static_cast<size_t>(offset) + slot::kLink);
    }
    // Skipped when the chain is broken, so such a block is not also required to be on the space
    // chain.
    if (free_count > 0) with_free_slots_.push_back(number);
  }

  // Follow is not used here: these blocks already belong to the data list and would be reported as
  // seen twice. The chain therefore keeps its own set of visited blocks.
  void WalkSpaceChain(std::span<const uint8_t> h) {
    int32_t link = LoadLong(h, header::kSpaceChainHead);
    int32_t from = 0;
    int32_t seen = 0;
    std::map<int32_t, bool> on_chain;
    std::vector<uint8_t> block;
    while (link != 0) {
      if (link < 1 || link >= blocks_) {
        Report(from, "free-slot chain of blocks: link " + std::to_string(link) + " outside the file");
        return;
      }
      if (!on_chain.emplace(link, true).second) {
        Report(link, "free-slot chain of blocks: a cycle");
        return;
      }
      block = ReadBlock(link);
      if (block.empty()) return;
      if (LoadWord(block, block_header::kType) != TypeCode(BlockType::kData)) {
        Report(link, "free-slot chain of blocks: not a data block");
        return;
      }
      if (LoadLong(block, data_block::kFirstFreeSlot) == kNoFreeSlot) {
        Report(link, "free-slot chain of blocks: a full block");
      }
      ++seen;
      from = link;
      link = LoadLong(block, data_block::kNextSpaceBlock);
    }
    if (seen != LoadLong(h, header::kSpaceChainCount)) {
      Report(0, "free-slot chain of blocks: " + std::to_string(seen) + " blocks, count says " +
                    std::to_string(LoadLong(h, header::kSpaceChainCount)));
    }
    // A data block stays on the chain while it has a free slot.
    for (int32_t number : with_free_slots_) {
      if (!on_chain.contains(number)) Report(number, "has a free slot but is not on the free-slot chain");
    }
  }

  int16_t handle_;
  int32_t block_size_;
  int32_t record_length_;
  int32_t blocks_ = 0;
  std::map<int32_t, std::string> owner_;
  std::vector<int32_t> with_free_slots_;
  std::vector<IntegrityProblem> problems_;
};

}  // namespace

std::vector<IntegrityProblem> CheckBlockLists(const Session& s) {
  return Checker(s).Run();
}

}  // namespace zolva
