#include "isam/storage/block_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dosio/dosio.h"
#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/block_copies.h"
#include "isam/storage/corruption.h"
#include "isam/storage/file_io.h"
#include "isam/storage/journal.h"
#include "isam/storage/state.h"

namespace zolva {

namespace {

constexpr int64_t kDefaultCacheKb = 8192;
static_assert(kSavedStepWords * 64 * kSavedStep >= kMaxBlockSize,
              "a bit for every step of the largest block");

BlockCopies& Copies() {
  return *Lib().Copies;
}

int64_t CacheBytesPerFile() {
  BlockCopies& lib = Copies();
  if (lib.CacheBytesPerFile < 0) {
    int64_t kb = kDefaultCacheKb;
    if (const char* text = std::getenv("ZOLVA_CACHE_KB"); text != nullptr && *text != '\0') {
      char* end = nullptr;
      const long long value = std::strtoll(text, &end, 10);
      if (end != nullptr && *end == '\0' && value >= 0) kb = std::min<long long>(value, 1LL << 30);
    }
    lib.CacheBytesPerFile = kb * 1024;
  }
  return lib.CacheBytesPerFile;
}

// Drops the copies (all, or all but the header block's) and the size learnt with them.
void DropCopies(FileCache& c, bool keep_header = false) {
  for (size_t cell = 0; cell < c.Copies.size(); ++cell) {
    FileCache::Copy& copy = c.Copies[cell];
    if (copy.Block < 0 || (keep_header && copy.Block == 0)) continue;
    if (static_cast<size_t>(copy.Block) < c.CopyOfBlock.size())
      c.CopyOfBlock[static_cast<size_t>(copy.Block)] = -1;
    copy.Block = -1;
    copy.Used = false;
    copy.DirtyFrom = copy.DirtyTo = -1;
    copy.Saved = {};
    c.FreeCells.push_back(static_cast<int32_t>(cell));
  }
  if (!keep_header) c.DirtyCells.clear();
  c.FileBytes = -1;
}

// Everything known about the file is forgotten: the copies and the count they were made under. (Bytes a
// write batch gathered are written out before any path drops copies: see WritePending and its callers.)
void Forget(FileCache& c) {
  DropCopies(c);
  c.CountKnown = false;
  c.Checked = false;
  c.AfterReadFresh = false;
}

// The operation under way has no journal any more.
void EndJournal(FileCache& c) {
  c.JournalDepth = 0;
  c.JournalTag = 0;
  c.TagInFile = false;
  c.JournalSequence = 0;
  c.JournalBytes = 0;
  c.SizeBefore = -1;
  c.JournalImageBytes = 0;
  c.Record.Drop();
}

// The entry of dos_handle among all of them (Find's path for every file but the first entry's).
[[gnu::noinline]] FileCache* FindAmongAll(int16_t dos_handle, uint32_t serial) {
  for (FileCache& c : Copies().FileCaches) {
    if (c.DosHandle != dos_handle) continue;
    if (c.OpenSerial != serial) {
      Forget(c);
      c.OpenSerial = serial;
      c.Raised = false;
      c.BlockSize = 0;
      c.BatchDepth = 0;
      c.HoldingLength = 0;
      c.HoldingShared = false;
      c.AloneLastSeen = false;
      // A journal left open by the handle's last open is closed; the new open names its own.
      if (c.JournalHandle != 0) DosCloseFile(c.JournalHandle);
      c.JournalHandle = 0;
      c.JournalName.clear();
      c.JournalChecked = false;
      EndJournal(c);
    }
    return &c;
  }
  return nullptr;
}

// The entry of dos_handle, made fresh when the handle now names another open (or none). Inline: every
// read and write of the file asks for it, most more than once.
inline FileCache* Find(int16_t dos_handle) {
  const uint32_t serial = DosOpenSerial(dos_handle);
  std::vector<FileCache>& caches = Copies().FileCaches;
  // Most programs work on one file: its entry is the first.
  if (!caches.empty() && caches.front().DosHandle == dos_handle && caches.front().OpenSerial == serial)
      [[likely]] {
    return &caches.front();
  }
  return FindAmongAll(dos_handle, serial);
}

FileCache& FindOrAdd(int16_t dos_handle) {
  if (FileCache* c = Find(dos_handle)) return *c;
  FileCache& c = Copies().FileCaches.emplace_back();
  c.DosHandle = dos_handle;
  c.OpenSerial = DosOpenSerial(dos_handle);
  return c;
}

// The block size the copies are made in: the current file's, when dos_handle is the current file and its
// size is a valid one; 0 otherwise (the copies are not used then).
int32_t UsableBlockSize(int16_t dos_handle) {
  const FileContext& file = Lib().File;
  if (file.DosHandle() != dos_handle) return 0;
  const int32_t size = file.FileBlockSize();
  return IsValidBlockSize(size) ? size : 0;
}

// The 64-bit change count at `at` (low long first).
uint64_t LoadCount(std::span<const uint8_t> b, size_t at) {
  const auto low = static_cast<uint32_t>(LoadLong(b, at));
  const auto high = static_cast<uint32_t>(LoadLong(b, at + 4));
  return (static_cast<uint64_t>(high) << 32) | low;
}
void StoreCount(std::span<uint8_t> b, size_t at, uint64_t count) {
  StoreLong(b, at, static_cast<int32_t>(static_cast<uint32_t>(count)));
  StoreLong(b, at + 4, static_cast<int32_t>(static_cast<uint32_t>(count >> 32)));
}

// Direct transfers of the file, past the copies.
[[nodiscard]] int16_t ReadDirect(int16_t dos_handle, int64_t position, std::span<uint8_t> bytes) {
  auto count = static_cast<int32_t>(bytes.size());
  const int16_t rc = DosReadAt(dos_handle, DosPosition(position), bytes.data(), count);
  if (rc != kDosOk && rc != kDosShortTransfer) return rc;
  return count == static_cast<int32_t>(bytes.size()) && rc == kDosOk ? kZvOk : kZvBadBlock;
}

// A cell for a copy of `block`: a free one, a new one while there is room, else the first cell the
// eviction hand finds not used since it last passed.
FileCache::Copy* CellFor(FileCache& c, int32_t block) {
  const auto bytes = static_cast<size_t>(c.BlockSize);
  const auto room = static_cast<size_t>(CacheBytesPerFile()) / bytes;
  if (room == 0 || block < 0) return nullptr;
  size_t cell = 0;
  if (!c.FreeCells.empty()) {
    cell = static_cast<size_t>(c.FreeCells.back());
    c.FreeCells.pop_back();
  } else if (c.Copies.size() < room) {
    cell = c.Copies.size();
    c.Copies.emplace_back();
  } else {
    // A copy with bytes not yet in the file is never evicted; when every copy has some, there is no cell.
    bool found = false;
    for (size_t steps = 0; steps < 2 * c.Copies.size() && !found; ++steps) {
      c.Hand = (c.Hand + 1) % c.Copies.size();
      FileCache::Copy& candidate = c.Copies[c.Hand];
      if (candidate.DirtyFrom >= 0) continue;
      if (!candidate.Used) found = true;
      candidate.Used = false;
    }
    if (!found) return nullptr;
    cell = c.Hand;
    c.CopyOfBlock[static_cast<size_t>(c.Copies[cell].Block)] = -1;
  }
  FileCache::Copy& copy = c.Copies[cell];
  copy.Bytes.resize(bytes);
  copy.Block = block;
  copy.Used = true;
  if (c.CopyOfBlock.size() <= static_cast<size_t>(block))
    c.CopyOfBlock.resize(static_cast<size_t>(block) + 1, -1);
  c.CopyOfBlock[static_cast<size_t>(block)] = static_cast<int32_t>(cell);
  return &copy;
}

// Gives a cell back (its block was not read after all).
void FreeCell(FileCache& c, int32_t block) {
  const int32_t cell = c.CopyOfBlock[static_cast<size_t>(block)];
  c.CopyOfBlock[static_cast<size_t>(block)] = -1;
  c.Copies[static_cast<size_t>(cell)].Block = -1;
  c.FreeCells.push_back(cell);
}

FileCache::Copy* CopyOf(FileCache& c, int32_t block) {
  if (block < 0 || static_cast<size_t>(block) >= c.CopyOfBlock.size()) return nullptr;
  const int32_t cell = c.CopyOfBlock[static_cast<size_t>(block)];
  return cell < 0 ? nullptr : &c.Copies[static_cast<size_t>(cell)];
}

// The words of a copy's Saved that hold a step of a block of block_size bytes (two for the smallest).
size_t SavedWords(int32_t block_size) {
  return std::min(static_cast<size_t>((block_size / kSavedStep + 63) / 64), kSavedStepWords);
}

// Clears `count` (at least 1) words of step bits. Blocks of up to 8 KB have one or two, cleared by
// plain stores: a loop over them all becomes a string store, whose start costs more than the rest of a
// small write's bookkeeping.
void ClearStepWords(uint64_t* words, size_t count) {
  words[0] = 0;
  if (count > 1) words[1] = 0;
  for (size_t word = 2; word < count; ++word)
    words[word] = 0;
}

// Forgets which steps of a copy the batch changed.
void ClearSavedSteps(FileCache::Copy& copy, int32_t block_size) {
  ClearStepWords(copy.Saved.data(), SavedWords(block_size));
}

// --- the undo journal (isam/storage/journal.h) -------------------------------------------------------------

// Raw transfers of the database file for the journal's own work.
[[nodiscard]] int16_t RawWrite(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes) {
  auto count = static_cast<int32_t>(bytes.size());
  const int16_t rc = DosWriteAt(dos_handle, DosPosition(position), bytes.data(), count);
  if (rc != kDosOk && rc != kDosShortTransfer) return rc;
  return count == static_cast<int32_t>(bytes.size()) && rc == kDosOk ? kZvOk : kZvShortWrite;
}

// After a roll-back: the change count is raised to the next even value (every program's copies are out
// of date, and no operation is under way any more) and the tag cleared, in one write.
[[nodiscard, gnu::cold]] int16_t RaiseCountClearTag(int16_t dos_handle) {
  std::array<uint8_t, header::kChangeCountWidth + 4> bytes{};
  auto got = static_cast<int32_t>(header::kChangeCountWidth);
  const int16_t rc = DosReadAt(dos_handle, DosPosition(header::kChangeCount), bytes.data(), got);
  if (rc != kDosOk) return rc != kDosShortTransfer ? rc : kZvBadBlock;
  StoreCount(bytes, 0, (LoadCount(bytes, 0) | 1) + 1);
  StoreLong(bytes, header::kChangeCountWidth, 0);
  return RawWrite(dos_handle, header::kChangeCount, bytes);
}

// Another program's operation was cut short (the header holds its tag): its journal records put back
// what it had written. Without records for the tag (the journal was removed) only the tag is cleared.
[[nodiscard, gnu::cold]] int16_t RollBackFromJournal(FileCache& c, uint32_t tag) {
  if (c.JournalName.empty())
    return Corrupt(kZvListInconsistent, 0,
                   "the header holds a cut-short operation's tag and the file has no journal");
  std::vector<uint8_t> journal;
  if (!ReadJournalFile(c.JournalName, journal))
    return Corrupt(kZvBadBlock, 0,
                   "the header holds a cut-short operation's tag and its journal cannot be read");
  const JournalContents contents = DecodeJournal(journal, tag);
  Forget(c);
  int16_t rc = ApplyUndo(c.DosHandle, contents.entries, contents.size_before);
  if (rc == kZvOk) rc = RaiseCountClearTag(c.DosHandle);
  if (rc == kZvOk) ++Copies().JournalRollbacks;
  return rc;
}

// This program's own operation failed or was abandoned: what it wrote is put back from the entries it
// kept. When that fails too, the tag stays and the next holder rolls back from the journal file.
[[nodiscard, gnu::cold]] int16_t RollBackOwn(FileCache& c) {
  Forget(c);
  int16_t rc = kZvOk;
  if (c.TagInFile) {
    const JournalContents own =
        DecodeJournal(std::span<const uint8_t>(c.JournalImage).first(c.JournalImageBytes), c.JournalTag);
    rc = ApplyUndo(c.DosHandle, own.entries, c.SizeBefore);
    if (rc == kZvOk) rc = RaiseCountClearTag(c.DosHandle);
    if (rc == kZvOk) ++Copies().JournalRollbacks;
  }
  const bool stays = rc != kZvOk;
  // Rolled back, the count is even again; a roll-back that failed leaves it odd, and the tag with it.
  c.Raised = false;
  EndJournal(c);
  // A tag left in the file is not this program's any more: the next holding rolls it back.
  c.TagInFile = false;
  c.JournalChecked = !stays && c.JournalChecked;
  return rc;
}

// The size of the file before the operation, learnt once per operation (known for free when the copies
// know the size).
void LearnSizeBefore(FileCache& c) {
  if (c.SizeBefore >= 0) return;
  const int32_t size = DosFileSize(c.DosHandle);
  if (size >= 0) c.SizeBefore = static_cast<uint32_t>(size);
}

// The old bytes of [position, position + length) read from the file into `store` (nothing for the part
// beyond the old end, which the roll-back cuts off): for writes whose block has no copy.
UndoSpan ReadOldBytes(const FileCache& c, int64_t position, int64_t length, std::vector<uint8_t>& store) {
  if (c.SizeBefore >= 0) length = std::clamp<int64_t>(c.SizeBefore - position, 0, length);
  store.resize(static_cast<size_t>(length));
  auto count = static_cast<int32_t>(length);
  if (count > 0) {
    const int16_t rc = DosReadAt(c.DosHandle, DosPosition(position), store.data(), count);
    store.resize(rc == kDosOk || rc == kDosShortTransfer ? static_cast<size_t>(std::max(count, 0)) : 0);
  }
  return {position, store};
}

// Writes the record under way (the operation's first at the journal's start, each further one after it).
[[nodiscard]] int16_t WriteJournalRecord(FileCache& c) {
  if (c.JournalHandle == 0) {
    int16_t handle = 0;
    const int16_t rc = DosOpenFile(c.JournalName, kShareDenyNone, handle);
    if (rc != kDosOk) return rc;
    c.JournalHandle = handle;
  }
  if (c.JournalTag == 0) {
    auto tag = static_cast<uint32_t>(c.ChangeCount) ^ (++Copies().JournalOps * 0x9E3779B1U);
    c.JournalTag = tag == 0 ? 1 : tag;
  }
  const size_t start = c.JournalImageBytes;
  const size_t end = c.Record.Seal(c.JournalTag, c.JournalSequence, c.SizeBefore);
  const std::span<const uint8_t> record =
      std::span<const uint8_t>(c.JournalImage).subspan(start, end - start);
  if (const int16_t rc = RawWrite(c.JournalHandle, c.JournalBytes, record); rc != kZvOk) return rc;
  c.JournalImageBytes = end;
  c.JournalBytes += static_cast<int64_t>(record.size());
  ++c.JournalSequence;
  return kZvOk;
}

// Old bytes for the record under way (inline: every step changed for the first time adds some).
[[gnu::always_inline]] inline void JournalOldBytes(FileCache& c, const UndoSpan& old) {
  if (!c.Record.Started()) c.Record.Start(c.JournalImage, c.JournalImageBytes);
  c.Record.Add(old.position, old.bytes);
}

// Finding what a gathered write changes. A node is written whole and mostly holds what it held: the
// keys before the changed one, the unused cells and the tail of the block stay as they were, while a key
// put in or taken out moves every cell after it.
constexpr int32_t kLongStretch = 4 * kSavedStep;

uint64_t Load8(const uint8_t* at) {
  uint64_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

#if defined(__SSE2__)
// The bytes of one step that differ between was and now, a bit each (bit i for byte i).
uint64_t DifferingBytes(const uint8_t* was, const uint8_t* now) {
  const auto equal = [&](int part) {
    const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(was + 16 * part)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + 16 * part)));
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(same))) << (16 * part);
  };
  return ~(equal(0) | equal(1) | equal(2) | equal(3));
}
#endif

void MarkStep(std::span<uint64_t, kSavedStepWords> changed, int32_t step) {
  const auto index = static_cast<uint32_t>(step / kSavedStep);
  changed[index / 64] |= uint64_t{1} << (index % 64);
}

// Marks in `changed` the steps among `count` whole steps from block offset `step` where the bytes at
// was + offset differ from those at `now` (which points at the first step's bytes).
using StepCompare = void (*)(const uint8_t* was, const uint8_t* now, int32_t step, int32_t count,
                             std::span<uint64_t, kSavedStepWords> changed);

// Sixteen bytes at a time: a changed step usually differs in its first sixteen bytes, and an unchanged
// one most often begins a long unchanged stretch, which memcmp passes over faster.
void MarkChangedSteps(const uint8_t* was, const uint8_t* now, int32_t step, int32_t count,
                      std::span<uint64_t, kSavedStepWords> changed) {
  static_assert(kSavedStep == 64, "four sixteen-byte parts");
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* a = was + step + i * kSavedStep;
    const uint8_t* b = now + i * kSavedStep;
#if defined(__SSE2__)
    const auto part = [&](int k) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * k)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k)));
    };
    const bool same = _mm_movemask_epi8(part(0)) == 0xFFFF &&
                      _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(part(1), part(2)), part(3))) == 0xFFFF;
#else
    const bool same = std::memcmp(a, b, kSavedStep) == 0;
#endif
    if (!same) {
      MarkStep(changed, step + i * kSavedStep);
      continue;
    }
    while (count - (i + 1) >= kLongStretch / kSavedStep &&
           std::memcmp(a + kSavedStep, b + kSavedStep, kLongStretch) == 0) {
      i += kLongStretch / kSavedStep;
      a += kLongStretch;
      b += kLongStretch;
    }
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// `same` becomes same * 2 + 1 when the step at was equals the one at now, same * 2 otherwise.
__attribute__((target("avx2"), always_inline)) inline void AddStepSame(uint64_t& same, const uint8_t* was,
                                                                       const uint8_t* now, __m256i ones) {
  const auto* x = reinterpret_cast<const __m256i*>(was);
  const auto* y = reinterpret_cast<const __m256i*>(now);
  const __m256i equal =
      _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(x), _mm256_loadu_si256(y)),
                       _mm256_cmpeq_epi8(_mm256_loadu_si256(x + 1), _mm256_loadu_si256(y + 1)));
  // The test's carry is set when every bit of `equal` is; adding it in with the doubling is one
  // instruction where the compiler makes three of _mm256_testc_si256.
  asm("vptest %[ones], %[equal]\n\tadc %[same], %[same]"
      : [same] "+r"(same)
      : [equal] "x"(equal), [ones] "x"(ones)
      : "cc");
}

// The same, 32 bytes at a time, for processors that have AVX2 (looked up once). A step is the same as the
// copy's when both its halves compare equal byte for byte, which one test's carry tells; the carries of up
// to 64 steps are gathered in a register (the last step first, so that the first ends at bit 0) and
// stored once. No branch depends on the bytes: changed and unchanged steps follow each other in no
// pattern a processor could guess.
__attribute__((target("avx2"))) void MarkChangedStepsAvx2(const uint8_t* was, const uint8_t* now,
                                                          int32_t step, int32_t count,
                                                          std::span<uint64_t, kSavedStepWords> changed) {
  const __m256i ones = _mm256_set1_epi8(-1);
  const uint8_t* a = was + step;
  const uint8_t* b = now;
  auto index = static_cast<uint32_t>(step / kSavedStep);
  while (count > 0) {
    const uint32_t shift = index % 64;
    const auto steps = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), 64 - shift));
    uint64_t same = 0;
    int32_t k = steps;
    for (; k >= 4; k -= 4) {
      AddStepSame(same, a + (k - 1) * kSavedStep, b + (k - 1) * kSavedStep, ones);
      AddStepSame(same, a + (k - 2) * kSavedStep, b + (k - 2) * kSavedStep, ones);
      AddStepSame(same, a + (k - 3) * kSavedStep, b + (k - 3) * kSavedStep, ones);
      AddStepSame(same, a + (k - 4) * kSavedStep, b + (k - 4) * kSavedStep, ones);
    }
    for (; k > 0; --k)
      AddStepSame(same, a + (k - 1) * kSavedStep, b + (k - 1) * kSavedStep, ones);
    const uint64_t all = steps == 64 ? ~uint64_t{0} : (uint64_t{1} << steps) - 1;
    changed[index / 64] |= (~same & all) << shift;
    index += static_cast<uint32_t>(steps);
    count -= steps;
    a += steps * kSavedStep;
    b += steps * kSavedStep;
  }
}

StepCompare ChooseStepCompare() {
  return __builtin_cpu_supports("avx2") ? MarkChangedStepsAvx2 : MarkChangedSteps;
}
#else
StepCompare ChooseStepCompare() {
  return MarkChangedSteps;
}
#endif

// The fastest step compare of this processor (looked up once).
StepCompare StepCompareOfProcessor() {
  static const StepCompare compare = ChooseStepCompare();
  return compare;
}

// The bytes of a write of `now` at block offset `from` that differ from the copy of the block that starts
// at file position block_start: [lo, hi) in block offsets, from the first to the last changed byte, lo == hi
// when none is. With SavesSteps, every step that holds a changed byte is marked in Saved, and the first time
// it is, its bytes in the copy (the file's) go to the journal record under way. The copy is not changed here.
void FindChanges(FileCache& c, FileCache::Copy& copy, int64_t block_start, std::span<const uint8_t> now,
                 int32_t from, int32_t& lo, int32_t& hi) {
  const uint8_t* was = copy.Bytes.data();
  const auto to = from + static_cast<int32_t>(now.size());
  const auto is = [&](int32_t at) { return now.data() + (at - from); };
  // The changed steps, one bit each, found first; what they mean for the journal is worked out word by
  // word afterwards.
  if (from / kSavedStep == (to - 1) / kSavedStep) {
    // A write inside one step (a count, a link, a slot's lock word): most writes are. A word or a long
    // is compared as one number, whose lowest and highest differing bytes are the changed ends.
    if (const size_t width = now.size();
        (width == 4 || width == 2) && std::endian::native == std::endian::little) {
      uint32_t old_value = 0, new_value = 0;
      if (width == 4) {
        std::memcpy(&old_value, was + from, 4);
        std::memcpy(&new_value, now.data(), 4);
      } else {
        std::memcpy(&old_value, was + from, 2);
        std::memcpy(&new_value, now.data(), 2);
      }
      const uint32_t differ = old_value ^ new_value;
      if (differ == 0) {
        lo = hi = from;
        return;
      }
      lo = from + std::countr_zero(differ) / 8;
      hi = from + (31 - std::countl_zero(differ)) / 8 + 1;
    } else if (std::memcmp(was + from, now.data(), now.size()) == 0) {
      lo = hi = from;
      return;
    } else {
      for (lo = from; was[lo] == *is(lo);)
        ++lo;
      for (hi = to; was[hi - 1] == *is(hi - 1);)
        --hi;
    }
    const int32_t step = from / kSavedStep * kSavedStep;
    uint64_t& word = copy.Saved[static_cast<size_t>(step / kSavedStep / 64)];
    const uint64_t bit = uint64_t{1} << (step / kSavedStep % 64);
    if (copy.SavesSteps && (word & bit) == 0) {
      word |= bit;
      JournalOldBytes(c, {block_start + step, std::span<const uint8_t>(was + step, kSavedStep)});
    }
    return;
  }
  // Only the words of the steps written are used, and only they are cleared.
  std::array<uint64_t, kSavedStepWords> changed;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  const auto first_word = static_cast<size_t>(from / kSavedStep / 64);
  const auto last_word = static_cast<size_t>((to - 1) / kSavedStep / 64);
  ClearStepWords(changed.data() + first_word, last_word - first_word + 1);
  // A part of a step at either end is compared by itself, the whole steps between by the fastest means
  // the processor has.
  const auto part = [&](int32_t a, int32_t b) {
    if (a < b && std::memcmp(was + a, is(a), static_cast<size_t>(b - a)) != 0) MarkStep(changed, a);
  };
  const int32_t whole_from = (from + kSavedStep - 1) / kSavedStep * kSavedStep;
  const int32_t whole_to = to / kSavedStep * kSavedStep;
  if (whole_from >= whole_to) {
    part(from, std::min(whole_from, to));
    part(std::max(whole_from, from), to);
  } else {
    const StepCompare compare = StepCompareOfProcessor();
    part(from, whole_from);
    compare(was, is(whole_from), whole_from, (whole_to - whole_from) / kSavedStep, changed);
    part(whole_to, to);
  }
  int32_t first_step = -1, last_step = -1;
  int32_t keep_from = -1, keep_to = -1;  // a run of steps to keep, in bytes
  const auto keep = [&] {
    if (keep_from >= 0) {
      JournalOldBytes(c,
                      {block_start + keep_from,
                       std::span<const uint8_t>(was + keep_from, static_cast<size_t>(keep_to - keep_from))});
    }
  };
  for (size_t word = first_word; word <= last_word; ++word) {
    if (changed[word] == 0) continue;
    const auto base = static_cast<int32_t>(word * 64);
    if (first_step < 0) first_step = (base + std::countr_zero(changed[word])) * kSavedStep;
    last_step = (base + 63 - std::countl_zero(changed[word])) * kSavedStep;
    if (!copy.SavesSteps) continue;
    // Steps changed for the first time in this batch keep their old bytes, in runs.
    for (uint64_t fresh = changed[word] & ~copy.Saved[word]; fresh != 0;) {
      const int first = std::countr_zero(fresh);
      const int ones = std::countr_one(fresh >> first);
      const int32_t run_from = (base + first) * kSavedStep;
      const int32_t run_to = run_from + ones * kSavedStep;
      if (run_from == keep_to) {
        keep_to = run_to;
      } else {
        keep();
        keep_from = run_from;
        keep_to = run_to;
      }
      fresh &= fresh + (fresh & (0 - fresh));  // the lowest run of ones cleared (a carry runs through it)
    }
    copy.Saved[word] |= changed[word];
  }
  keep();
  if (first_step < 0) {
    lo = hi = from;
    return;
  }
  // The changed bytes' ends, to the byte (the first and the last changed step hold a changed byte each):
  // in a step the write covers whole, from the step's differing bytes at once; else eight bytes at a time.
  const auto whole = [&](int32_t step) { return step >= from && step + kSavedStep <= to; };
#if defined(__SSE2__)
  if (whole(first_step)) {
    lo = first_step + std::countr_zero(DifferingBytes(was + first_step, is(first_step)));
  } else
#endif
  {
    lo = std::max(first_step, from);
    const int32_t lo_end = std::min(first_step + kSavedStep, to);
    for (; lo + 8 <= lo_end; lo += 8) {
      if (const uint64_t differ = Load8(was + lo) ^ Load8(is(lo)); differ != 0) {
        if constexpr (std::endian::native == std::endian::little) lo += std::countr_zero(differ) / 8;
        break;
      }
    }
    while (was[lo] == *is(lo))
      ++lo;
  }
#if defined(__SSE2__)
  if (whole(last_step)) {
    hi = last_step + kSavedStep - std::countl_zero(DifferingBytes(was + last_step, is(last_step)));
    return;
  }
#endif
  hi = std::min(last_step + kSavedStep, to);
  const int32_t hi_start = std::max(last_step, lo);
  for (; hi - 8 >= hi_start; hi -= 8) {
    if (const uint64_t differ = Load8(was + hi - 8) ^ Load8(is(hi - 8)); differ != 0) {
      if constexpr (std::endian::native == std::endian::little) hi -= std::countl_zero(differ) / 8;
      break;
    }
  }
  while (was[hi - 1] == *is(hi - 1))
    --hi;
}

// First use in a holding: the header block is read (one read) and the other copies are kept only when
// the change count in it is the one they were made under. The header block stays among the copies.
// `count_suffices` (a read without a lock): the header block's copy is kept, and only the count and tag
// are read, while the count is the one the copies were made under.
[[nodiscard]] int16_t Check(FileCache& c, int32_t block_size, bool count_suffices = false) {
  if (c.Checked && c.BlockSize == block_size) return kZvOk;
  if (c.BlockSize != block_size) {
    Forget(c);
    c.Copies.clear();
    c.CopyOfBlock.clear();
    c.FreeCells.clear();
    c.Hand = 0;
    c.BlockSize = block_size;
  }
  FileCache::Copy* header = CopyOf(c, 0);
  // Every write of this library raises the count, those inside the header block too: while it is the
  // count the copies were made under, the header block's copy is the file's as well, and the count and
  // tag (12 bytes) are all a read without a lock reads first (it relies on the count for every block
  // anyway). Holdings of a lock read the header block again, whoever wrote it.
  if (count_suffices && header != nullptr && c.CountKnown && !c.TagInFile) {
    std::array<uint8_t, header::kChangeCountWidth + 4> field{};
    auto got = static_cast<int32_t>(field.size());
    const int16_t rc = DosReadAt(c.DosHandle, DosPosition(header::kChangeCount), field.data(), got);
    if (rc == kDosOk && got == static_cast<int32_t>(field.size()) && LoadCount(field, 0) == c.ChangeCount &&
        LoadLong(field, header::kChangeCountWidth) == 0) {
      header->Used = true;
      c.JournalChecked = true;
      c.Checked = true;
      return kZvOk;
    }
  }
  if (header == nullptr) header = CellFor(c, 0);
  if (header == nullptr) return kZvInvalid;
  const int16_t rc = ReadDirect(c.DosHandle, 0, header->Bytes);
  if (rc != kZvOk) {
    Forget(c);
    return rc;
  }
  // An operation cut short by the death of its writer is rolled back before anything is read; a reader
  // (shared holding) may not write, and leaves it to the exclusive holding the lock layer takes for it.
  if (const auto tag = static_cast<uint32_t>(LoadLong(header->Bytes, header::kJournalTag));
      tag != 0 && !c.TagInFile) {
    if (c.HoldingShared) return kZvLockFailed;
    if (const int16_t undone = RollBackFromJournal(c, tag); undone != kZvOk) return undone;
    header = CellFor(c, 0);
    if (header == nullptr) return kZvInvalid;
    if (const int16_t again = ReadDirect(c.DosHandle, 0, header->Bytes); again != kZvOk) {
      Forget(c);
      return again;
    }
  }
  c.JournalChecked = true;
  const uint64_t count = LoadCount(header->Bytes, header::kChangeCount);
  if (!c.CountKnown || count != c.ChangeCount) {
    if (c.CountKnown) ++Copies().CacheDrops;
    DropCopies(c, true);
  }
  c.ChangeCount = count;
  c.CountKnown = true;
  c.AloneLastSeen = LoadWord(header->Bytes, header::kOpenCount) <= 1;
  c.Checked = true;
  return kZvOk;
}

// True while this program holds a region lock that contains byte 0 of the file (the DOS layer's table is
// asked, so a lock released behind the library's back is never taken for held).
// A read without a lock (BeginUnlockedRead) counts as a shared holding of the header lock.
bool HoldsOffsetZero(int16_t dos_handle) {
  if (DosOffsetZeroLocks(dos_handle) > 0) return true;
  const FileCache* c = Find(dos_handle);
  return c != nullptr && c->Unlocked;
}

// True while the copies of c, checked in this holding, still serve: the holding is the header lock's (or
// a read without a lock), still held, and dos_handle is still the current file with the block size the
// copies were checked for (a checked entry's block size is a valid one within the room for copies: Check
// is only called for such sizes). The common answer of Serving, without its calls.
inline bool StillServes(const FileCache& c, int16_t dos_handle) {
  const FileContext& file = Lib().File;
  return c.Checked && c.HoldingLength == c.BlockSize && file.DosHandle() == dos_handle &&
         file.FileBlockSize() == c.BlockSize && (DosOffsetZeroLocks(dos_handle) > 0 || c.Unlocked);
}

// Serving's answer when StillServes's is not known to be yes: the first use in a holding (the check
// reads the header block), another file, another lock.
[[gnu::noinline]] FileCache* ServingAfterCheck(FileCache* c, int16_t dos_handle) {
  if (c == nullptr || !HoldsOffsetZero(dos_handle)) return nullptr;
  const int32_t block_size = UsableBlockSize(dos_handle);
  if (block_size == 0 || CacheBytesPerFile() < block_size) return nullptr;
  // Only the header lock's holdings use the copies: the open lock and the whole-file lock belong to
  // opening and to the repairs, which visit blocks once (the whole file, for a repair) and would only
  // fill the room with blocks that the next operations do not need.
  if (c->HoldingLength != block_size) return nullptr;
  // Checked once per holding: the common answer is tested here, without the call.
  if ((!c->Checked || c->BlockSize != block_size) && Check(*c, block_size) != kZvOk) return nullptr;
  return c;
}

// The entry of dos_handle when its copies may serve now: the header lock is held and the handle is the
// current file with a valid block size.
inline FileCache* Serving(int16_t dos_handle) {
  FileCache* c = Find(dos_handle);
  if (c != nullptr && StillServes(*c, dos_handle)) [[likely]]
    return c;
  return ServingAfterCheck(c, dos_handle);
}

}  // namespace

void OffsetZeroLockTaken(int16_t dos_handle, int64_t length) {
  FileCache& c = FindOrAdd(dos_handle);
  c.AfterReadFresh = false;
  if (DosOffsetZeroLocks(dos_handle) <= 1) {
    c.Checked = false;
    c.Raised = false;
    c.JournalChecked = false;
    // Nested locks at offset 0 have the length of the first (the DOS layer refuses others), so the
    // holding is a header-lock holding or not from its start to its end.
    c.HoldingLength = length;
    c.HoldingShared = DosRegionLockShared(dos_handle, 0, static_cast<int32_t>(length));
  }
}

namespace {

// The changed copy of block 1 (the index directory, changed by most operations) when its bytes can ride
// in the write that raises the count, else null. That write then runs from the count to the end of the
// directory block's changed bytes: the bytes between are the header block's and block 1's as the copies
// hold them (the file's, or bytes the journal record already keeps), and a write reaches the file in
// the order of its bytes, so the count and the tag are in the file before anything else of the write.
FileCache::Copy* DirectoryRider(FileCache& c) {
  FileCache::Copy* directory = CopyOf(c, 1);
  if (directory == nullptr || directory->DirtyFrom < 0 || CopyOf(c, 0) == nullptr) return nullptr;
  return directory;
}

// Raises the file's change count to the next odd value before the first write of a holding (or of an
// operation): an odd count says that a writer is at work, and CloseCount makes it even again after the
// last write. `serving`: the copies are checked in this holding, so the count is in hand; otherwise it is
// read from the file and the copies, which cannot be followed through this holding, are dropped. `rider`: a
// changed copy of block 1 written in the same write (DirectoryRider), whose bytes are then in the file.
[[nodiscard]] int16_t RaiseCount(FileCache& c, int16_t dos_handle, bool serving, uint32_t tag = 0,
                                 FileCache::Copy* rider = nullptr) {
  std::array<uint8_t, header::kChangeCountWidth + 4> count_bytes{};
  uint64_t count = c.ChangeCount;
  if (!serving) {
    // A file still too short to hold the count (one being created) counts from 0.
    auto got = static_cast<int32_t>(header::kChangeCountWidth);
    const int16_t rc = DosReadAt(dos_handle, DosPosition(header::kChangeCount), count_bytes.data(), got);
    if (rc != kDosOk && rc != kDosShortTransfer) return rc;
    count = LoadCount(count_bytes, 0);
  }
  const uint64_t raised = count + 1 + (count & 1);
  StoreCount(count_bytes, 0, raised);
  // An operation's first write sets its journal tag in the same write.
  StoreLong(count_bytes, header::kChangeCountWidth, static_cast<int32_t>(tag));
  size_t width = tag != 0 ? count_bytes.size() : header::kChangeCountWidth;
  const uint8_t* bytes = count_bytes.data();
  size_t start = header::kChangeCount;
  FileCache::Copy* header_copy = CopyOf(c, 0);
  if (!serving || header_copy == nullptr) rider = nullptr;
  // An operation's first write also carries the header block's changed bytes (the record count just
  // before the count, the dictionary's counters after the tag), so that the header block needs no write
  // of its own before the closing one: their old bytes are in the journal record already, readers
  // without a lock trust nothing while the count is odd, and the bytes before the count share its first
  // page, which a write fills whole before its process can be stopped (later pages follow in order).
  FileCache::Copy* header_part_of = nullptr;
  if (serving && tag != 0 && header_copy != nullptr && header_copy->DirtyFrom >= 0)
    header_part_of = header_copy;
  if (rider != nullptr || header_part_of != nullptr) {
    if (header_part_of != nullptr) start = std::min(start, static_cast<size_t>(header_part_of->DirtyFrom));
    size_t header_end = header::kChangeCount + width;
    if (header_part_of != nullptr)
      header_end = std::max(header_end, static_cast<size_t>(header_part_of->DirtyTo));
    if (rider != nullptr) header_end = static_cast<size_t>(c.BlockSize);
    const size_t header_part = header_end - start;
    std::vector<uint8_t>& joined = c.RiderBytes;
    joined.resize(header_part + (rider != nullptr ? static_cast<size_t>(rider->DirtyTo) : 0));
    std::memcpy(joined.data(), header_copy->Bytes.data() + start, header_part);
    std::memcpy(joined.data() + (header::kChangeCount - start), count_bytes.data(), width);
    if (rider != nullptr)
      std::memcpy(joined.data() + header_part, rider->Bytes.data(), static_cast<size_t>(rider->DirtyTo));
    width = joined.size();
    bytes = joined.data();
  }
  auto written = static_cast<int32_t>(width);
  const int16_t rc = DosWriteAt(dos_handle, DosPosition(static_cast<int64_t>(start)), bytes, written);
  if (rc != kDosOk || written != static_cast<int32_t>(width)) {
    Forget(c);
    return rc != kDosOk && rc != kDosShortTransfer ? rc : kZvShortWrite;
  }
  c.Raised = true;
  c.RaisedTo = raised;
  if (tag != 0) c.TagInFile = true;
  if (rider != nullptr) {
    rider->DirtyFrom = rider->DirtyTo = -1;
    ClearSavedSteps(*rider, c.BlockSize);
  }
  if (header_part_of != nullptr) {
    header_part_of->DirtyFrom = header_part_of->DirtyTo = -1;
    ClearSavedSteps(*header_part_of, c.BlockSize);
  }
  if (serving) {
    c.ChangeCount = raised;
    if (FileCache::Copy* header = CopyOf(c, 0)) {
      StoreCount(header->Bytes, header::kChangeCount, raised);
      if (tag != 0) StoreLong(header->Bytes, header::kJournalTag, static_cast<int32_t>(tag));
    }
  } else {
    Forget(c);
  }
  return kZvOk;
}

// Puts the operation's tag into the header (with the change count, when this holding has not raised it
// yet): from now on the next holder rolls the operation back unless its last write clears the tag.
[[nodiscard]] int16_t SetTag(FileCache& c, int16_t dos_handle, bool serving,
                             FileCache::Copy* rider = nullptr) {
  if (c.TagInFile) return kZvOk;
  if (!c.Raised) return RaiseCount(c, dos_handle, serving, c.JournalTag, rider);
  std::array<uint8_t, 4> tag{};
  StoreLong(tag, 0, static_cast<int32_t>(c.JournalTag));
  if (const int16_t rc = RawWrite(dos_handle, header::kJournalTag, tag); rc != kZvOk) return rc;
  c.TagInFile = true;
  if (FileCache::Copy* header = CopyOf(c, 0))
    StoreLong(header->Bytes, header::kJournalTag, static_cast<int32_t>(c.JournalTag));
  return kZvOk;
}

// After the last write of an operation or a holding: the count goes on to the next even value and the
// tag is cleared, in one write of their 12 bytes that follows every other write (readers without a lock
// trust what they read only while the count stays the same even value, isam/storage/block_cache.h).
[[nodiscard]] int16_t CloseCount(FileCache& c, int16_t dos_handle) {
  if (!c.Raised) return kZvOk;
  std::array<uint8_t, header::kChangeCountWidth + 4> bytes{};
  const uint64_t closed = c.RaisedTo + 1;
  StoreCount(bytes, 0, closed);
  c.Raised = false;
  if (const int16_t rc = RawWrite(dos_handle, header::kChangeCount, bytes); rc != kZvOk) {
    Forget(c);
    return rc;
  }
  c.TagInFile = false;
  if (c.CountKnown && c.ChangeCount == c.RaisedTo) {
    c.ChangeCount = closed;
    if (FileCache::Copy* header = CopyOf(c, 0)) {
      StoreCount(header->Bytes, header::kChangeCount, closed);
      StoreLong(header->Bytes, header::kJournalTag, 0);
    }
  }
  return kZvOk;
}

// A write that covers the change count or the tag (a header block written back whole, read before the
// count was raised) carries what this holding has put there, not what it read.
void KeepCountField(const FileCache& c, int64_t position, std::span<uint8_t> bytes) {
  if (!c.Raised) return;
  std::array<uint8_t, header::kChangeCountWidth + 4> field{};
  StoreCount(field, 0, c.RaisedTo);
  StoreLong(field, header::kChangeCountWidth, c.TagInFile ? static_cast<int32_t>(c.JournalTag) : 0);
  const int64_t end = position + static_cast<int64_t>(bytes.size());
  for (size_t i = 0; i < field.size(); ++i) {
    const int64_t at = static_cast<int64_t>(header::kChangeCount + i);
    if (at >= position && at < end) bytes[static_cast<size_t>(at - position)] = field[i];
  }
}

// Journals what a batch is about to write: the old bytes of every changed range in one record, then the
// tag. Nothing of the database is written before both are in place.
[[nodiscard]] int16_t JournalPending(FileCache& c, int16_t dos_handle) {
  LearnSizeBefore(c);
  // The steps of the copies that had them were added to the record as they changed; blocks written
  // whole without a copy have their old bytes read from the file now.
  std::vector<uint8_t> read_back;
  for (const int32_t cell : c.DirtyCells) {
    const FileCache::Copy& copy = c.Copies[static_cast<size_t>(cell)];
    if (copy.DirtyFrom < 0 || copy.SavesSteps) continue;
    const int64_t block_start = int64_t{copy.Block} * c.BlockSize;
    JournalOldBytes(c,
                    ReadOldBytes(c, block_start + copy.DirtyFrom, copy.DirtyTo - copy.DirtyFrom, read_back));
  }
  if (!c.Record.Started() || c.Record.Empty()) {
    c.Record.Drop();
    return kZvOk;  // nothing changed after all
  }
  if (const int16_t rc = WriteJournalRecord(c); rc != kZvOk) return rc;
  return SetTag(c, dos_handle, true, DirectoryRider(c));
}

// Writes what a write batch gathered: the change count first (raised to an odd value, with the tag),
// then each changed block's changed bytes in one write, the header block last. Inside an operation the
// journal record goes first, and the operation's last flush (`last`) ends with CloseCount, which makes
// the count even and clears the tag after every other write. After a failure what the file holds is
// unknown: the operation is rolled back and every copy is dropped.
[[nodiscard]] int16_t WritePending(FileCache& c, int16_t dos_handle, bool last = false) {
  const bool journal = c.JournalDepth > 0 && !c.JournalName.empty();
  if (c.DirtyCells.empty()) {
    if (!last || !journal) return kZvOk;
    const int16_t rc = CloseCount(c, dos_handle);
    if (rc != kZvOk) static_cast<void>(RollBackOwn(c));  // the clearing's status is the one reported
    return rc;
  }
  int16_t rc = kZvOk;
  if (journal) {
    rc = JournalPending(c, dos_handle);
  } else if (!c.Raised) {
    rc = RaiseCount(c, dos_handle, true, 0, DirectoryRider(c));
  }
  // The header block goes last, before CloseCount.
  FileCache::Copy* header = nullptr;
  auto write_copy = [&](FileCache::Copy& copy) {
    if (rc == kZvOk) {
      const int64_t at = int64_t{copy.Block} * c.BlockSize + copy.DirtyFrom;
      auto count = copy.DirtyTo - copy.DirtyFrom;
      const int16_t dos_rc =
          DosWriteAt(dos_handle, DosPosition(at), copy.Bytes.data() + copy.DirtyFrom, count);
      if (dos_rc != kDosOk) rc = dos_rc != kDosShortTransfer ? dos_rc : kZvShortWrite;
      if (dos_rc == kDosOk && count != copy.DirtyTo - copy.DirtyFrom) rc = kZvShortWrite;
    }
    copy.DirtyFrom = copy.DirtyTo = -1;
    ClearSavedSteps(copy, c.BlockSize);
  };
  for (const int32_t cell : c.DirtyCells) {
    FileCache::Copy& copy = c.Copies[static_cast<size_t>(cell)];
    if (copy.DirtyFrom < 0) continue;
    if (copy.Block == 0) {
      header = &copy;
      continue;
    }
    write_copy(copy);
  }
  if (header != nullptr) write_copy(*header);
  c.DirtyCells.clear();
  if (rc == kZvOk && last && journal) rc = CloseCount(c, dos_handle);
  // A roll-back that fails leaves the tag in the file, and the next holder rolls back from the journal:
  // the write's status is the one reported.
  if (rc != kZvOk) {
    if (journal) static_cast<void>(RollBackOwn(c));
    Forget(c);
  }
  return rc;
}

}  // namespace

void BeforeOffsetZeroRelease(int16_t dos_handle) {
  if (DosOffsetZeroLocks(dos_handle) != 1) return;
  FileCache* c = Find(dos_handle);
  if (c == nullptr) return;
  // The holding ends: nothing may stay gathered (write batches end inside their lock holdings, so this
  // finds nothing unless an operation returned early without ending its batch). That operation reports a
  // status of its own; a failed write here drops the copies (WritePending), so nothing stale is served.
  c->BatchDepth = 0;
  static_cast<void>(WritePending(*c, dos_handle));
  // A holding that wrote outside an operation's journal (a record's lock word, the open count, a repair)
  // makes the count even again once its last write is made. A failure leaves it odd: readers then take
  // the lock, which is always right.
  static_cast<void>(CloseCount(*c, dos_handle));
}

void OffsetZeroLockReleased(int16_t dos_handle) {
  // Still held (a nested release): the holding goes on. Otherwise one look at the entry answers both
  // what HoldsOffsetZero asks (a read without a lock) and what changes.
  if (DosOffsetZeroLocks(dos_handle) > 0) return;
  FileCache* c = Find(dos_handle);
  if (c != nullptr && !c->Unlocked) {
    c->Checked = false;
    c->Raised = false;
  }
}

bool HoldsHeaderLock(int16_t dos_handle, int32_t block_size) {
  if (block_size <= 0) return false;
  return DosRegionLockCount(dos_handle, 0, block_size) > 0 || UnlockedReadActive(dos_handle);
}

// --- reads without a lock ----------------------------------------------------------------------------------

namespace {

// The change count and the tag, 12 bytes at header offset 150, read from the file.
[[nodiscard]] bool ReadCountField(int16_t dos_handle, std::array<uint8_t, 12>& field) {
  auto got = static_cast<int32_t>(field.size());
  return DosReadAt(dos_handle, DosPosition(header::kChangeCount), field.data(), got) == kDosOk &&
         got == static_cast<int32_t>(field.size());
}

// An odd count is a writer at work (or one that died at work); a tag, an operation to roll back.
bool WriterAtWork(const std::array<uint8_t, 12>& field) {
  return (LoadCount(field, 0) & 1) != 0 || LoadLong(field, header::kChangeCountWidth) != 0;
}

// Ends the read without a lock as a lock release ends a holding.
void LeaveUnlocked(FileCache& c) {
  c.Unlocked = false;
  c.Checked = false;
  c.Raised = false;
  c.JournalChecked = false;
  c.HoldingLength = 0;
  c.HoldingShared = false;
}

}  // namespace

UnlockedStart BeginUnlockedRead(int16_t dos_handle, int32_t block_size) {
  if (DosSharingMode() == kSharingNone || !IsValidBlockSize(block_size)) return UnlockedStart::kUnavailable;
  if (DosOffsetZeroLocks(dos_handle) != 0) return UnlockedStart::kUnavailable;
  FileCache& c = FindOrAdd(dos_handle);
  if (c.Unlocked) return UnlockedStart::kUnavailable;
  // The attempt behaves as a shared holding of the header lock: nothing may be written, and a pending
  // journal is left to a holder of the lock.
  c.Unlocked = true;
  c.Spoiled = false;
  c.Checked = false;
  c.Raised = false;
  c.JournalChecked = false;
  c.HoldingLength = block_size;
  c.HoldingShared = true;
  // Back-to-back reads without a lock: the last one's closing read of the count is this one's first.
  const bool fresh = c.AfterReadFresh && c.CountKnown && !c.TagInFile && c.BlockSize == block_size &&
                     !WriterAtWork(c.SeenCount) && LoadCount(c.SeenCount, 0) == c.ChangeCount;
  c.AfterReadFresh = false;
  bool ok = false;
  if (fresh && CacheBytesPerFile() >= block_size && CopyOf(c, 0) != nullptr) {
    CopyOf(c, 0)->Used = true;
    c.JournalChecked = true;
    c.Checked = true;
    ok = true;
  } else if (CacheBytesPerFile() >= block_size) {
    // The header block's read (the copies' check) is the first look at the count; the copies made
    // under another count are dropped by it. It refuses a pending tag (kZvLockFailed), which is most
    // often a writer at work: its count is odd.
    const int16_t checked = Check(c, block_size, true);
    if (checked == kZvLockFailed) {
      LeaveUnlocked(c);
      return UnlockedStart::kWriterAtWork;
    }
    if (checked == kZvOk) {
      const FileCache::Copy* header = CopyOf(c, 0);
      ok = header != nullptr;
      if (ok)
        std::copy_n(header->Bytes.begin() + header::kChangeCount, c.SeenCount.size(), c.SeenCount.begin());
    }
  } else {
    ok = ReadCountField(dos_handle, c.SeenCount);
    c.JournalChecked = ok;
  }
  if (!ok) {
    LeaveUnlocked(c);
    return UnlockedStart::kUnavailable;
  }
  if (WriterAtWork(c.SeenCount)) {
    LeaveUnlocked(c);
    return LoadCount(c.SeenCount, 0) == c.StuckCount ? UnlockedStart::kUnavailable
                                                     : UnlockedStart::kWriterAtWork;
  }
  return UnlockedStart::kStarted;
}

bool EndUnlockedRead(int16_t dos_handle) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr || !c->Unlocked) return false;
  // What a batch would have gathered: nothing (a write is refused), so nothing is left to write out.
  std::array<uint8_t, 12> now{};
  const bool same = ReadCountField(dos_handle, now) && now == c->SeenCount;
  const bool trusted = same && !c->Spoiled;
  LeaveUnlocked(*c);
  c->AfterReadFresh = trusted;
  // When the count moved, whatever was read meanwhile may be torn: no copy made during the attempt may
  // survive it, and the older ones are out of date anyway.
  if (!same) Forget(*c);
  ++(trusted ? Copies().UnlockedReads : Copies().UntrustedReads);
  return trusted;
}

bool CountLooksEven(int16_t dos_handle) {
  std::array<uint8_t, 12> now{};
  return ReadCountField(dos_handle, now) && !WriterAtWork(now);
}

void NoteCountStuck(int16_t dos_handle) {
  std::array<uint8_t, 12> now{};
  FileCache* c = Find(dos_handle);
  if (c != nullptr && ReadCountField(dos_handle, now)) c->StuckCount = LoadCount(now, 0);
}

bool UnlockedReadActive(int16_t dos_handle) {
  const FileCache* c = Find(dos_handle);
  return c != nullptr && c->Unlocked;
}

void SpoilUnlockedRead(int16_t dos_handle) {
  if (FileCache* c = Find(dos_handle); c != nullptr && c->Unlocked) c->Spoiled = true;
}

bool CachedRead(int16_t dos_handle, int64_t position, std::span<uint8_t> bytes, int16_t& rc) {
  if (bytes.empty()) return false;
  FileCache* c = Serving(dos_handle);
  if (c == nullptr) return false;
  const int64_t block_size = c->BlockSize;
  const int64_t block = position / block_size;
  const int64_t offset = position - block * block_size;
  // A read that crosses a block boundary, or reaches past the known end, goes to the file.
  if (position < 0 || offset + static_cast<int64_t>(bytes.size()) > block_size || block > kMaxBlockNumber) {
    return false;
  }
  if (c->FileBytes >= 0 && (block + 1) * block_size > c->FileBytes) return false;
  FileCache::Copy* copy = CopyOf(*c, static_cast<int32_t>(block));
  if (copy == nullptr) {
    copy = CellFor(*c, static_cast<int32_t>(block));
    if (copy == nullptr) return false;
    ++Copies().CacheMisses;
    if (ReadDirect(dos_handle, block * block_size, copy->Bytes) != kZvOk) {
      // A short block (the end of a damaged file): forgotten again, and the caller reads what it asked.
      FreeCell(*c, static_cast<int32_t>(block));
      return false;
    }
  } else {
    ++Copies().CacheHits;
    copy->Used = true;
  }
  std::memcpy(bytes.data(), copy->Bytes.data() + offset, bytes.size());
  rc = kZvOk;
  return true;
}

std::span<const uint8_t> CachedBlockView(int16_t dos_handle, int32_t block) {
  FileCache* c = Serving(dos_handle);
  if (c == nullptr || block < 0 || block > kMaxBlockNumber) return {};
  const int64_t block_size = c->BlockSize;
  if (c->FileBytes >= 0 && (int64_t{block} + 1) * block_size > c->FileBytes) return {};
  FileCache::Copy* copy = CopyOf(*c, block);
  if (copy == nullptr) {
    copy = CellFor(*c, block);
    if (copy == nullptr) return {};
    ++Copies().CacheMisses;
    if (ReadDirect(dos_handle, block * block_size, copy->Bytes) != kZvOk) {
      FreeCell(*c, block);
      return {};
    }
  } else {
    ++Copies().CacheHits;
    copy->Used = true;
  }
  return copy->Bytes;
}

[[nodiscard]] int16_t BeforeWrite(int16_t dos_handle, int64_t position, int64_t length) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr || !HoldsOffsetZero(dos_handle)) {
    // Written without a lock at offset 0 (a file being created, a test's raw write): no other program
    // can rely on copies of it, and this one keeps none.
    if (c != nullptr) Forget(*c);
    return kZvOk;
  }
  // A shared holding is a reader's: other readers hold the lock beside it, so nothing may be written;
  // neither may a read without a lock.
  assert(!c->HoldingShared && "a write under a shared header lock or without a lock");
  if (c->HoldingShared) {
    c->Spoiled = c->Unlocked;
    return kZvLockFailed;
  }
  // What a write batch gathered goes first, so that the file receives the writes in their order.
  if (const int16_t rc = WritePending(*c, dos_handle); rc != kZvOk) return rc;
  if (c->JournalDepth > 0 && !c->JournalName.empty()) {
    // A write the batch could not gather: its old bytes are journalled on their own (from the block's
    // copy when there is one, else read from the file).
    LearnSizeBefore(*c);
    const int32_t size = c->BlockSize;
    std::vector<uint8_t> read_back;
    UndoSpan entry{position, {}};
    const FileCache::Copy* copy = nullptr;
    if (size > 0 && c->Checked && position >= 0 && position / size == (position + length - 1) / size)
      copy = CopyOf(*c, static_cast<int32_t>(position / size));
    if (copy != nullptr) {
      entry.bytes = std::span<const uint8_t>(copy->Bytes)
                        .subspan(static_cast<size_t>(position % size), static_cast<size_t>(length));
    } else {
      entry = ReadOldBytes(*c, position, length, read_back);
    }
    JournalOldBytes(*c, entry);
    int16_t rc = WriteJournalRecord(*c);
    if (rc == kZvOk) rc = SetTag(*c, dos_handle, Serving(dos_handle) != nullptr);
    if (rc != kZvOk) {
      static_cast<void>(RollBackOwn(*c));  // the tag stays on failure: the next holder rolls back
      return rc;
    }
  }
  if (c->Raised) return kZvOk;
  // Every write raises the count first, those inside the header block too: a reader without a lock
  // (BeginUnlockedRead) learns of a change by the count alone.
  return RaiseCount(*c, dos_handle, Serving(dos_handle) != nullptr);
}

void AfterWrite(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes, bool written) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr) return;
  if (!written && c->JournalDepth > 0) {
    static_cast<void>(RollBackOwn(*c));  // the tag stays on failure: the next holder rolls back
    return;
  }
  if (!written || !HoldsOffsetZero(dos_handle) || !c->Checked ||
      UsableBlockSize(dos_handle) != c->BlockSize) {
    Forget(*c);
    return;
  }
  const int64_t block_size = c->BlockSize;
  const int64_t end = position + static_cast<int64_t>(bytes.size());
  if (c->FileBytes >= 0) c->FileBytes = std::max(c->FileBytes, end);
  for (int64_t block = position / block_size; block * block_size < end && block <= kMaxBlockNumber; ++block) {
    const int64_t start = block * block_size;
    const int64_t from = std::max(position, start);
    const int64_t to = std::min(end, start + block_size);
    FileCache::Copy* copy = CopyOf(*c, static_cast<int32_t>(block));
    // A whole block written is as good as read.
    if (copy == nullptr && from == start && to == start + block_size)
      copy = CellFor(*c, static_cast<int32_t>(block));
    if (copy == nullptr) continue;
    std::memcpy(copy->Bytes.data() + (from - start), bytes.data() + (from - position),
                static_cast<size_t>(to - from));
  }
}

void BeginWriteBatch(int16_t dos_handle) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr || !HoldsOffsetZero(dos_handle)) return;
  FileCache* serving = Serving(dos_handle);
  if (c->JournalDepth++ == 0) {
    EndJournal(*c);
    c->JournalDepth = 1;
    c->SizeBefore = serving != nullptr ? c->FileBytes : -1;
  }
  if (serving != nullptr) ++c->BatchDepth;
}

[[nodiscard]] int16_t EndWriteBatch(int16_t dos_handle) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr) return kZvOk;
  if (c->BatchDepth > 0) --c->BatchDepth;
  if (c->JournalDepth <= 0) return c->BatchDepth == 0 ? WritePending(*c, dos_handle) : kZvOk;
  if (c->JournalDepth > 1) {
    --c->JournalDepth;
    return kZvOk;
  }
  c->BatchDepth = 0;
  const int16_t rc = WritePending(*c, dos_handle, true);
  EndJournal(*c);
  return rc;
}

[[nodiscard]] int16_t AbandonWriteBatch(int16_t dos_handle) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr || (c->JournalDepth <= 0 && c->BatchDepth <= 0)) return kZvOk;
  c->BatchDepth = 0;
  // What is gathered is forgotten; what was written already is put back.
  const int16_t rc = RollBackOwn(*c);
  EndJournal(*c);
  return rc;
}

[[nodiscard]] int16_t EnsureJournalChecked(int16_t dos_handle) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr || c->JournalChecked || !HoldsOffsetZero(dos_handle)) return kZvOk;
  std::array<uint8_t, 4> tag_bytes{};
  auto got = static_cast<int32_t>(tag_bytes.size());
  const int16_t rc = DosReadAt(dos_handle, DosPosition(header::kJournalTag), tag_bytes.data(), got);
  if (rc != kDosOk && rc != kDosShortTransfer) return rc;
  const auto tag = got == 4 ? static_cast<uint32_t>(LoadLong(tag_bytes, 0)) : 0U;
  if (tag != 0 && !c->TagInFile) {
    if (c->HoldingShared) return kZvLockFailed;  // a reader may not roll back (see Check)
    if (const int16_t undone = RollBackFromJournal(*c, tag); undone != kZvOk) return undone;
  }
  c->JournalChecked = true;
  return kZvOk;
}

bool ReaderMaySkipQueue(int16_t dos_handle) {
  const FileCache* c = Find(dos_handle);
  return c != nullptr && c->AloneLastSeen;
}

bool JournalPendingForReader(int16_t dos_handle) {
  // The copies' check reads the header block, which the holding's first read would do anyway, and
  // refuses under a shared holding when a tag is pending; without copies the tag is read by itself.
  if (Serving(dos_handle) != nullptr) return false;
  std::array<uint8_t, 4> tag_bytes{};
  auto got = static_cast<int32_t>(tag_bytes.size());
  const int16_t rc = DosReadAt(dos_handle, DosPosition(header::kJournalTag), tag_bytes.data(), got);
  return rc == kDosOk && got == 4 && LoadLong(tag_bytes, 0) != 0;
}

void NameJournal(int16_t dos_handle, std::string_view database_name) {
  FindOrAdd(dos_handle).JournalName = JournalNameOf(database_name);
}

int64_t JournalRollbacks() {
  return Copies().JournalRollbacks;
}

namespace {

// Bytes [lo, hi) of the block's copy now differ from the file: the copy joins the batch's dirty ones, or
// its dirty range grows to hold them.
void MarkDirty(FileCache& c, FileCache::Copy& copy, int32_t block, int32_t lo, int32_t hi) {
  if (copy.DirtyFrom < 0) {
    copy.DirtyFrom = lo;
    copy.DirtyTo = hi;
    c.DirtyCells.push_back(c.CopyOfBlock[static_cast<size_t>(block)]);
  } else {
    copy.DirtyFrom = std::min(copy.DirtyFrom, lo);
    copy.DirtyTo = std::max(copy.DirtyTo, hi);
  }
}

}  // namespace

bool BatchedWrite(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr || c->BatchDepth <= 0 || bytes.empty() || c->HoldingShared) return false;
  // An open batch began serving (BeginWriteBatch); while the holding's copies are still checked for the
  // current file's block size under a header lock, they still serve, and Serving's lookup and checks
  // need not be made again for each of the operation's writes.
  if (!StillServes(*c, dos_handle) && Serving(dos_handle) != c) return false;
  const int64_t block_size = c->BlockSize;
  const int64_t block = position / block_size;
  const int64_t from = position - block * block_size;
  const int64_t to = from + static_cast<int64_t>(bytes.size());
  if (position < 0 || to > block_size || block > kMaxBlockNumber) return false;
  FileCache::Copy* copy = CopyOf(*c, static_cast<int32_t>(block));
  bool fresh = false;
  if (copy == nullptr && from == 0 && to == block_size) {
    copy = CellFor(*c, static_cast<int32_t>(block));
    fresh = true;
  }
  if (copy == nullptr) return false;
  if (copy->DirtyFrom < 0) {
    // A block written whole without a copy has its old bytes read from the file, if it was there.
    copy->SavesSteps = !fresh && c->JournalDepth > 0 && !c->JournalName.empty();
  }
  // Only the bytes from the first that differs from the copy's to the last change it: a node is written
  // whole, and mostly holds what it held. The first time a step changes in this batch, the file's bytes
  // of it are kept for the journal (the copy still holds them: bytes outside the changed steps were never
  // written since the copy was the file's).
  auto lo = static_cast<int32_t>(from);
  auto hi = static_cast<int32_t>(to);
  if (!fresh) {
    FindChanges(*c, *copy, block * block_size, bytes, static_cast<int32_t>(from), lo, hi);
    if (lo == hi) {
      copy->Used = true;
      return true;  // the copy (and so the file, or the batch) holds these bytes already
    }
    std::memcpy(copy->Bytes.data() + lo, bytes.data() + (lo - from), static_cast<size_t>(hi - lo));
  } else {
    std::memcpy(copy->Bytes.data() + from, bytes.data(), bytes.size());
  }
  if (block == 0 && hi > lo)
    KeepCountField(
        *c, block * block_size + lo,
        std::span<uint8_t>(copy->Bytes).subspan(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)));
  copy->Used = true;
  if (c->FileBytes >= 0) c->FileBytes = std::max(c->FileBytes, position + static_cast<int64_t>(bytes.size()));
  MarkDirty(*c, *copy, block, lo, hi);
  return true;
}

namespace {

// Marks in `steps` the steps first..last (step numbers) of a block.
void MarkStepRun(std::span<uint64_t, kSavedStepWords> steps, int32_t first, int32_t last) {
  for (int32_t word = first / 64; word <= last / 64; ++word) {
    const int32_t low = std::max(first - word * 64, 0);
    const int32_t high = std::min(last - word * 64, 63);
    steps[static_cast<size_t>(word)] |= (~uint64_t{0} >> (63 - high)) & (~uint64_t{0} << low);
  }
}

}  // namespace

// The ranges are checked first, and nothing changes when one is refused. A range whose bytes the copy
// holds already (one memcmp, which stops at the first difference of the others: a shift over cells that
// are all alike, such as the duplicate heads of keys that have none) is passed over: nothing of it
// changes, so nothing of it is journalled or written. The steps of the other ranges are marked; those that
// change for the first time in this batch give their bytes in the copy (the file's) to the journal record
// under way, in runs (a run that begins where the record's last entry ends extends it, so neighbouring
// ranges' steps make one entry); then those ranges are taken into the copy. Nothing else is compared.
bool BatchedNodeChange(int16_t dos_handle, int32_t block, std::span<const uint8_t> image,
                       std::span<const ByteRange> ranges) {
  FileCache* c = Find(dos_handle);
  if (c == nullptr || c->BatchDepth <= 0 || c->HoldingShared) return false;
  if (!StillServes(*c, dos_handle) && Serving(dos_handle) != c) return false;
  const int32_t block_size = c->BlockSize;
  if (block < 1 || block > kMaxBlockNumber || image.size() != static_cast<size_t>(block_size)) return false;
  if (c->FileBytes >= 0 && (int64_t{block} + 1) * block_size > c->FileBytes) return false;
  FileCache::Copy* copy = CopyOf(*c, block);
  if (copy == nullptr) return false;
  int32_t previous_end = 0;
  for (const ByteRange& r : ranges) {
    if (r.from < previous_end || r.to <= r.from || r.to > block_size) return false;
    previous_end = r.to;
  }
  copy->Used = true;
  uint8_t* const was = copy->Bytes.data();
  const uint8_t* const now = image.data();
  // The ranges that change something (a bit each; ranges after the 64th are taken as changing), their
  // steps and their ends.
  uint64_t changing = 0;
  int32_t changed_from = -1;
  int32_t changed_to = -1;
  std::array<uint64_t, kSavedStepWords> steps;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  for (size_t i = 0; i < ranges.size(); ++i) {
    const ByteRange& r = ranges[i];
    if (i < 64) {
      if (std::memcmp(was + r.from, now + r.from, static_cast<size_t>(r.to - r.from)) == 0) continue;
      changing |= uint64_t{1} << i;
    }
    if (changed_from < 0) {
      changed_from = r.from;
      const auto first_word = static_cast<size_t>(r.from / kSavedStep / 64);
      ClearStepWords(steps.data() + first_word, SavedWords(block_size) - first_word);
    }
    changed_to = r.to;
    MarkStepRun(steps, r.from / kSavedStep, (r.to - 1) / kSavedStep);
  }
  if (changed_from < 0) return true;  // the copy holds these bytes already
  if (copy->DirtyFrom < 0) copy->SavesSteps = c->JournalDepth > 0 && !c->JournalName.empty();
  if (copy->SavesSteps) {
    const int64_t block_start = int64_t{block} * block_size;
    const auto last_word = static_cast<size_t>((changed_to - 1) / kSavedStep / 64);
    for (auto word = static_cast<size_t>(changed_from / kSavedStep / 64); word <= last_word; ++word) {
      uint64_t& saved = copy->Saved[word];
      uint64_t fresh = steps[word] & ~saved;
      saved |= steps[word];
      while (fresh != 0) {
        const int at = std::countr_zero(fresh);
        const int ones = std::countr_one(fresh >> at);
        const auto run_from = static_cast<int32_t>((word * 64 + static_cast<size_t>(at)) * kSavedStep);
        JournalOldBytes(*c,
                        {block_start + run_from,
                         std::span<const uint8_t>(was + run_from, static_cast<size_t>(ones) * kSavedStep)});
        fresh &= fresh + (fresh & (0 - fresh));  // the lowest run of ones cleared (a carry runs through it)
      }
    }
  }
  for (size_t i = 0; i < ranges.size(); ++i) {
    const ByteRange& r = ranges[i];
    if (i >= 64 || (changing >> i & 1) != 0)
      std::memcpy(was + r.from, now + r.from, static_cast<size_t>(r.to - r.from));
  }
  MarkDirty(*c, *copy, block, changed_from, changed_to);
  return true;
}

[[nodiscard]] int16_t WriteBatchOut(int16_t dos_handle) {
  FileCache* c = Find(dos_handle);
  return c == nullptr ? kZvOk : WritePending(*c, dos_handle);
}

bool KeepCountFieldIn(int16_t dos_handle, int64_t position, std::span<const uint8_t> bytes,
                      std::vector<uint8_t>& kept) {
  const int64_t end = position + static_cast<int64_t>(bytes.size());
  if (end <= static_cast<int64_t>(header::kChangeCount) ||
      position >= static_cast<int64_t>(header::kJournalTag + 4))
    return false;
  const FileCache* c = Find(dos_handle);
  if (c == nullptr || !c->Raised) return false;
  kept.assign(bytes.begin(), bytes.end());
  KeepCountField(*c, position, kept);
  return true;
}

int64_t CachedFileSize(int16_t dos_handle) {
  FileCache* c = Serving(dos_handle);
  return c != nullptr ? c->FileBytes : -1;
}

void RememberFileSize(int16_t dos_handle, int64_t size) {
  if (FileCache* c = Serving(dos_handle)) c->FileBytes = size;
}

void DropFileCache(int16_t dos_handle) {
  std::vector<FileCache>& caches = Copies().FileCaches;
  for (auto it = caches.begin(); it != caches.end(); ++it) {
    if (it->DosHandle != dos_handle) continue;
    // Whatever a batch still holds goes to the file while the handle is open; then the room is freed.
    // Closing reports nothing, and the copies go either way.
    static_cast<void>(WritePending(*it, dos_handle));
    if (it->JournalHandle != 0) DosCloseFile(it->JournalHandle);
    caches.erase(it);
    return;
  }
}

void DropAllFileCaches() {
  for (const FileCache& c : Copies().FileCaches)
    if (c.JournalHandle != 0) DosCloseFile(c.JournalHandle);
  std::vector<FileCache>().swap(Copies().FileCaches);
}

CacheCounts CurrentCacheCounts() {
  const BlockCopies& lib = Copies();
  return {lib.CacheHits, lib.CacheMisses, lib.CacheDrops, lib.UnlockedReads, lib.UntrustedReads};
}

}  // namespace zolva
