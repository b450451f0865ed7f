// The list file of a file-backed list box, little-endian:
//
//   offset  size    field
//   0       8       not interpreted
//   8       16 bits record length L (1..32767)
//   10      32 bits not used
//   14      32 bits number of records N (0..2147483647)
//   18      N * L   the records; record i (1-based) at 18 + L * (i - 1), each one item of L characters
//
// A file shorter than 18 bytes, with L not above 0, a negative N, or fewer bytes than 18 + N * L is damaged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::lists {

inline constexpr int kListFileHeaderBytes = 18;
inline constexpr int kListFileRecordLengthAt = 8;
inline constexpr int kListFileRecordCountAt = 14;

struct ListFileHeader {
  int16_t record_length = 0;
  int32_t record_count = 0;
};

// A list file open for reading with its header checked, for one call of a list box: it is closed when the
// reader goes. status() is 0, or 53 (no such file), 54 (cannot be opened), 55 (damaged).
class ListFileReader {
 public:
  explicit ListFileReader(std::string_view name);
  ~ListFileReader();
  ListFileReader(const ListFileReader&) = delete;
  ListFileReader& operator=(const ListFileReader&) = delete;

  int16_t status() const { return status_; }
  const ListFileHeader& header() const { return header_; }

  // As LoadListWindow, on the open file.
  [[nodiscard]] int16_t Load(int32_t& first, int32_t count, std::vector<std::string>& items);

 private:
  bool Read(int32_t first, int32_t count, std::string& bytes);

  int16_t handle_ = -1;
  int32_t length_ = 0;
  int16_t status_ = 54;
  ListFileHeader header_;
};

// Reads and checks the header: 0, or 53 (no such file), 54 (cannot be opened), 55 (damaged).
[[nodiscard]] int16_t ReadListFileHeader(std::string_view name, ListFileHeader& header);

// Loads the records first .. first + count - 1 (clamped to the file) into items, which then holds exactly
// them; `first` is clamped to 1..N and written back. On any failure the status as above and items are
// unchanged.
[[nodiscard]] int16_t LoadListWindow(std::string_view name, int32_t& first, int32_t count,
                                     std::vector<std::string>& items, ListFileHeader& header);

// The bytes of a list file holding `records`, each padded or cut to `record_length` characters.
std::string EncodeListFile(const std::vector<std::string>& records, int16_t record_length);

}  // namespace kova::lists
