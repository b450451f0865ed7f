#include "bench/zolva_database.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "zolva/zolva.h"

namespace zvbench {
namespace {
constexpr int16_t kNoOption = 0;
constexpr int32_t kRequestedBlockSize = 2048;  // raised by the library to its smallest size

// The block size asked for a new file: 2048, or ZVBENCH_BLOCK_SIZE when set. Block numbers stop at 65535,
// so a file of a million test records needs blocks larger than the smallest (5632 bytes hold about 720 000).
int32_t RequestedBlockSize() {
  if (const char* text = std::getenv("ZVBENCH_BLOCK_SIZE"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != nullptr && *end == '\0' && value > 0 && value <= 65535) return static_cast<int32_t>(value);
  }
  return kRequestedBlockSize;
}
}  // namespace

bool ZolvaDatabase::Exists() const {
  struct stat info {};
  return stat(file_name_.c_str(), &info) == 0;
}

int16_t ZolvaDatabase::Open() {
  handle_ = 0;  // the first free slot
  int16_t status = 0;
  ZvOpen(file_name_, handle_, status);
  open_ = status == 0;
  return status;
}

int16_t ZolvaDatabase::Create() {
  std::vector<FieldDesc> fields;
  for (const FieldSpec& f : kFields)
    fields.push_back(FieldDesc::Make(f.name, f.type, f.length));
  int32_t block_size = RequestedBlockSize();
  int32_t initial_size = 0;
  const int16_t index_room = 0;
  handle_ = 0;
  int16_t status = 0;
  ZvCreate(file_name_, block_size, initial_size, fields, index_room, handle_, status);
  open_ = status == 0;
  return status;
}

int16_t ZolvaDatabase::CreateIndex(const IndexSpec& index) {
  // Each key field is named by the field's 30-character name, blanks included.
  std::vector<std::string> key_fields;
  for (int i = 0; i < index.field_count; ++i) {
    std::string name(index.fields[i]);
    name.resize(30, ' ');
    key_fields.push_back(name);
  }
  const int16_t unique = 0;
  int16_t status = 0;
  ZvCreateIndex(handle_, index.name, unique, key_fields, status);
  return status;
}

void ZolvaDatabase::Close() {
  if (!open_) return;
  ZvClose(handle_);
  open_ = false;
}

int32_t ZolvaDatabase::RecordCount() {
  return ZvRecordCount(handle_);
}

int16_t ZolvaDatabase::GetKey(std::vector<std::string>& names) {
  return ZvGetKey(names);
}

int16_t ZolvaDatabase::SetIndex(std::string_view name) {
  int16_t status = 0;
  ZvSetIndex(handle_, name, status);
  return status;
}

bool ZolvaDatabase::Eof() {
  return ZvEof(handle_) != 0;
}

bool ZolvaDatabase::Bof() {
  return ZvBof(handle_) != 0;
}

int16_t ZolvaDatabase::MoveFirst() {
  int16_t status = 0;
  ZvMoveFirst(handle_, status);
  return status;
}

int16_t ZolvaDatabase::MoveLast() {
  int16_t status = 0;
  ZvMoveLast(handle_, status);
  return status;
}

int16_t ZolvaDatabase::MoveNext() {
  int16_t status = 0;
  ZvMoveNext(handle_, status);
  return status;
}

int16_t ZolvaDatabase::MovePrevious() {
  int16_t status = 0;
  ZvMovePrevious(handle_, status);
  return status;
}

int16_t ZolvaDatabase::Seek(std::span<const uint8_t> key) {
  int16_t status = 0;
  ZvSeek(handle_, key, status);
  return status;
}

int16_t ZolvaDatabase::Insert(std::span<uint8_t> rec) {
  int16_t status = 0;
  ZvInsert(handle_, rec, kNoOption, status);
  return status;
}

int16_t ZolvaDatabase::Update(std::span<const uint8_t> rec) {
  int16_t status = 0;
  ZvUpdate(handle_, rec, kNoOption, status);
  return status;
}

int16_t ZolvaDatabase::Retrieve(std::span<uint8_t> rec) {
  int16_t status = 0;
  ZvRetrieve(handle_, rec, kNoOption, status);
  return status;
}

int16_t ZolvaDatabase::Delete() {
  int16_t status = 0;
  ZvDelete(handle_, status);
  return status;
}

int32_t ZolvaDatabase::CurrentPosition() {
  return ZvCurrentPosition(handle_);
}

int16_t ZolvaDatabase::SelectHandle() {
  // The resets work on the current handle; any call on ours makes it current (the count is not used).
  ZvRecordCount(handle_);
  return ZvDosHandle(handle_) < 0 ? zv::kBadHandle : zv::kOk;
}

int16_t ZolvaDatabase::ResetHeader() {
  return ZvResetHeader();
}

int16_t ZolvaDatabase::ResetDatabase() {
  return ZvResetDatabase();
}

}  // namespace zvbench
