#include "isam/storage/journal.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dosio/dosio.h"
#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/file_io.h"

namespace zolva {

namespace {

// Little-endian integers written into a buffer sized beforehand (one store each on a little-endian
// processor: an entry's head is written for every run of changed steps).
void PutLong(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    for (int i = 0; i < 4; ++i)
      at[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}
void PutWide(uint8_t* at, int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &bits, sizeof bits);
  } else {
    for (int i = 0; i < 8; ++i)
      at[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}
uint32_t GetLong(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(LoadLong(b, at));
}
int64_t GetWide(std::span<const uint8_t> b, size_t at) {
  return static_cast<int64_t>(static_cast<uint64_t>(GetLong(b, at)) |
                              (static_cast<uint64_t>(GetLong(b, at + 4)) << 32));
}
// The record's last long. A write reaches the file in order, so a record cut short by the death of its
// writer lacks it; and since every operation has a tag of its own, bytes left over from an older record
// never carry the seal of this one.
uint32_t SealOf(uint32_t tag, uint32_t sequence, uint32_t payload) {
  return (tag * 0x9E3779B1U) ^ (sequence * 0x85EBCA77U) ^ (payload * 0xC2B2AE3DU) ^ kJournalMagic;
}

}  // namespace

std::string JournalNameOf(std::string_view db_name) {
  return std::string(db_name) + ".journal";
}

void JournalRecordBuilder::Start(std::vector<uint8_t>& image, size_t at) {
  image_ = &image;
  start_ = at;
  end_ = at + kJournalHeaderBytes;
  entry_ = 0;
  entry_position_ = entry_end_ = -1;
}

void JournalRecordBuilder::Grow(size_t bytes) {
  image_->resize(std::max(bytes, image_->size() * 2));
}

size_t JournalRecordBuilder::Seal(uint32_t tag, uint32_t sequence, int64_t size_before) {
  const size_t payload = end_ - start_ - kJournalHeaderBytes;
  PutLong(Room(4), SealOf(tag, sequence, static_cast<uint32_t>(payload)));
  uint8_t* at = image_->data() + start_;
  PutLong(at, kJournalMagic);
  PutLong(at + 4, tag);
  PutLong(at + 8, sequence);
  PutLong(at + 12, static_cast<uint32_t>(payload));
  PutWide(at + 16, size_before);
  const size_t end = end_;
  Drop();
  return end;
}

size_t EncodeJournalRecord(uint32_t tag, uint32_t sequence, int64_t size_before,
                           std::span<const UndoSpan> entries, std::vector<uint8_t>& out, size_t at) {
  JournalRecordBuilder record;
  record.Start(out, at);
  for (const UndoSpan& e : entries)
    record.Add(e.position, e.bytes);
  return record.Seal(tag, sequence, size_before);
}

JournalContents DecodeJournal(std::span<const uint8_t> journal, uint32_t tag) {
  JournalContents found;
  size_t at = 0;
  for (uint32_t sequence = 0;; ++sequence) {
    if (journal.size() - at < kJournalHeaderBytes + 4) break;
    const std::span<const uint8_t> rest = journal.subspan(at);
    if (GetLong(rest, 0) != kJournalMagic || GetLong(rest, 4) != tag || GetLong(rest, 8) != sequence) break;
    const uint64_t payload = GetLong(rest, 12);
    if (payload > rest.size() - kJournalHeaderBytes - 4) break;
    const size_t end = kJournalHeaderBytes + static_cast<size_t>(payload);
    if (SealOf(tag, sequence, static_cast<uint32_t>(payload)) != GetLong(rest, end)) break;
    // The entries of a sealed record were written by this library; they are still checked to lie inside
    // the record, so a damaged journal cannot make us read past it.
    std::vector<UndoEntry> entries;
    size_t e = kJournalHeaderBytes;
    bool sound = true;
    while (e < end) {
      if (end - e < kJournalEntryHeaderBytes) {
        sound = false;
        break;
      }
      const int64_t position = GetWide(rest, e);
      const uint32_t length = GetLong(rest, e + 8);
      e += kJournalEntryHeaderBytes;
      if (length > end - e || position < 0) {
        sound = false;
        break;
      }
      entries.push_back(
          {position, std::vector<uint8_t>(rest.begin() + static_cast<std::ptrdiff_t>(e),
                                          rest.begin() + static_cast<std::ptrdiff_t>(e + length))});
      e += length;
    }
    if (!sound) break;
    const int64_t size_before = GetWide(rest, 16);
    if (size_before >= 0 && (found.size_before < 0 || size_before < found.size_before))
      found.size_before = size_before;
    for (UndoEntry& entry : entries)
      found.entries.push_back(std::move(entry));
    ++found.records;
    at += end + 4;
  }
  return found;
}

[[nodiscard]] int16_t ApplyUndo(int16_t dos_handle, std::span<const UndoEntry> entries, int64_t size_before) {
  // The change count and the tag (header 150..161) are never put back: while the roll-back runs they
  // must keep saying that an operation is under way (an odd count), and the roll-back's last write sets
  // them (isam/storage/block_cache.h). A record of the header's changed range may hold them.
  constexpr int64_t kFieldFrom = header::kChangeCount;
  constexpr int64_t kFieldTo = header::kJournalTag + 4;
  auto put = [&](int64_t position, const uint8_t* bytes, int64_t length) -> int16_t {
    if (length <= 0) return kZvOk;
    auto count = static_cast<int32_t>(length);
    const int16_t rc = DosWriteAt(dos_handle, DosPosition(position), bytes, count);
    if (rc != kDosOk) return rc;
    return count == static_cast<int32_t>(length) ? kZvOk : kZvShortWrite;
  };
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->bytes.empty()) continue;
    const int64_t from = it->position;
    const int64_t to = from + static_cast<int64_t>(it->bytes.size());
    const uint8_t* data = it->bytes.data();
    int16_t rc = kZvOk;
    if (to <= kFieldFrom || from >= kFieldTo) {
      rc = put(from, data, to - from);
    } else {
      rc = put(from, data, kFieldFrom - from);
      if (rc == kZvOk && to > kFieldTo) rc = put(kFieldTo, data + (kFieldTo - from), to - kFieldTo);
    }
    if (rc != kZvOk) return rc;
  }
  if (size_before >= 0) {
    const int32_t size = DosFileSize(dos_handle);
    if (size >= 0 && static_cast<uint32_t>(size) > static_cast<uint64_t>(size_before)) {
      const int16_t rc = DosSetFileSize(dos_handle, static_cast<int32_t>(static_cast<uint32_t>(size_before)));
      if (rc != kDosOk) return rc;
    }
  }
  return kZvOk;
}

bool ReadJournalFile(std::string_view journal_name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (DosFileExists(journal_name) == 0) return true;
  int16_t handle = 0;
  if (DosOpenFile(journal_name, kShareDenyNone, handle) != kDosOk) return false;
  const int32_t size = DosFileSize(handle);
  bool ok = size >= 0;
  if (ok && size > 0) {
    bytes.resize(static_cast<size_t>(static_cast<uint32_t>(size)));
    auto count = static_cast<int32_t>(bytes.size());
    const int16_t rc = DosReadAt(handle, 0, bytes.data(), count);
    ok = rc == kDosOk || rc == kDosShortTransfer;
    if (ok) bytes.resize(static_cast<size_t>(std::max(count, 0)));
  }
  DosCloseFile(handle);
  return ok;
}

}  // namespace zolva
