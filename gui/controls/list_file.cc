/*
 * Opens a list file, checks its header and hands out runs of its records as strings; it also
 * builds the bytes of such a file from strings. The reader's constructor does the opening and
 * checking and leaves the outcome in status_, and Load goes no further unless that is 0. Load then
 * clamps the request to the file, and Read turns record numbers into a byte offset. The two free
 * functions that take a name build a reader for a single call, so the file is opened and closed
 * again within it.
 */
#include "list_file.h"

#include <algorithm>

#include "gui/controls/list_box.h"
#include "gui/hw/dos_services.h"
#include "gui/hw/error_text.h"
#include "gui/hw/file_services.h"

namespace kova::lists {
namespace {

constexpr int32_t kMostBytesPerLoad = 16 << 20;

int32_t Decode32(const std::string& b, int at) {
  uint32_t v = 0;
  // Starting at the highest byte makes this little-endian: 2C 01 00 00 gives 0x12C = 300. The
  // caller must supply four bytes from `at` on.
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(b[static_cast<size_t>(at + i)]);
  return static_cast<int32_t>(v);
}

int16_t Decode16(const std::string& b, int at) {
  // Without the step through uint8_t a byte of 0x80 or more could sign-extend and spoil the other
  // half.
  return static_cast<int16_t>(static_cast<uint8_t>(b[static_cast<size_t>(at)]) |
                              (static_cast<uint8_t>(b[static_cast<size_t>(at + 1)]) << 8));
}

void Encode(std::string& b, int at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

ListFileReader::ListFileReader(std::string_view name) {
  // Deny none: the file may stay open for a whole turn of the list, and others may rewrite it meanwhile.
  FileOpen(name, kFileAccessRead, kShareDenyNone, handle_);
  if (handle_ < 0) {
    const int16_t error = FileServiceError;
    // A missing file or a path that leads nowhere is "not found"; anything else cannot be opened.
    status_ = error == file_error::kFileNotFound || error == 76 ? kListFileNotFound : kListFileCannotOpen;
    return;
  }
  length_ = FileLength(handle_);
  std::string raw(kListFileHeaderBytes, '\0');
  if (length_ < kListFileHeaderBytes) {
    status_ = kListFileDamaged;
    return;
  }
  FileSeek(handle_, 0);
  FileGet(handle_, raw);
  if (FileServiceError != 0) {
    status_ = kListFileDamaged;
    return;
  }
  header_.record_length = Decode16(raw, kListFileRecordLengthAt);
  header_.record_count = Decode32(raw, kListFileRecordCountAt);
  // Computed in 64 bits because 32767 * 2147483647 overflows 32. L = 40 and N = 100 need 4018
  // bytes; a longer file passes too.
  const int64_t needed =
      kListFileHeaderBytes + static_cast<int64_t>(header_.record_length) * header_.record_count;
  if (header_.record_length <= 0 || header_.record_count < 0 || needed > length_) {
    status_ = kListFileDamaged;
    return;
  }
  status_ = 0;
}

ListFileReader::~ListFileReader() {
  if (handle_ >= 0) FileClose(handle_);
}

bool ListFileReader::Read(int32_t first, int32_t count, std::string& bytes) {
  // Records count from 1: with L = 40, record 3 starts at 18 + 40 * 2 = 98.
  const int64_t at = kListFileHeaderBytes + static_cast<int64_t>(header_.record_length) * (first - 1);
  bytes.assign(static_cast<size_t>(count) * static_cast<size_t>(header_.record_length), '\0');
  // An empty request, as for a file without records, succeeds without a read.
  if (bytes.empty()) return true;
  FileSeek(handle_, static_cast<int32_t>(at));
  FileGet(handle_, bytes);
  return FileServiceError == 0;
}

int16_t ListFileReader::Load(int32_t& first, int32_t count, std::vector<std::string>& items) {
  if (status_ != 0) return status_;
  const ListFileHeader& h = header_;
  const int32_t n = h.record_count;
  int32_t start = std::clamp<int32_t>(first, 1, std::max<int32_t>(n, 1));
  // One load reads at most 16 MB, however long the records and the window are.
  const int32_t most = std::max<int32_t>(kMostBytesPerLoad / h.record_length, 1);
  // With N = 100, first 95 and count 20, last is min(114, 100) = 100 and 6 records are loaded.
  // With N = 0, start is 1 and last 0, so nothing is.
  const int32_t last = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(start) + std::clamp(count, 1, most) - 1, n));
  const int32_t loaded = std::max<int32_t>(last - start + 1, 0);
  std::string bytes;
  if (!Read(start, loaded, bytes)) return kListFileDamaged;
  // The strings are built aside and swapped in at the end, so a failed read leaves items and first
  // as they were.
  std::vector<std::string> window(static_cast<size_t>(loaded));
  const size_t length = static_cast<size_t>(h.record_length);
  for (size_t i = 0; i < window.size(); ++i)
    window[i] = bytes.substr(i * length, length);
  items.swap(window);
  first = start;
  return 0;
}

int16_t ReadListFileHeader(std::string_view name, ListFileHeader& header) {
  ListFileReader reader(name);
  if (reader.status() == 0) header = reader.header();
  return reader.status();
}

int16_t LoadListWindow(std::string_view name, int32_t& first, int32_t count, std::vector<std::string>& items,
                       ListFileHeader& header) {
  ListFileReader reader(name);
  const int16_t status = reader.Load(first, count, items);
  if (status == 0) header = reader.header();
  return status;
}

std::string EncodeListFile(const std::vector<std::string>& records, int16_t record_length) {
  const size_t length = static_cast<size_t>(std::max<int16_t>(record_length, 0));
  std::string bytes(kListFileHeaderBytes, '\0');
  Encode(bytes, kListFileRecordLengthAt, static_cast<uint16_t>(record_length), 2);
  Encode(bytes, kListFileRecordCountAt, static_cast<uint32_t>(records.size()), 4);
  bytes.reserve(bytes.size() + records.size() * length);
  for (const std::string& r : records) {
    // Cut first, then pad with blanks: at length 4, "ABCDEF" becomes "ABCD" and "AB" gets two
    // blanks.
    std::string padded = r.substr(0, length);
    padded.resize(length, ' ');
    bytes += padded;
  }
  return bytes;
}

}  // namespace kova::lists
