// A small phone book on the Zolva ISAM library: creates a database with a name index, inserts a few
// entries, seeks one by name and walks the rest in name order.
//   phone_book FILE     (FILE must not exist yet)
#include <zolva/check.h>
#include <zolva/zolva.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kNameLength = 20;
constexpr int32_t kNumberLength = 12;
using Entry = std::array<uint8_t, kNameLength + kNumberLength>;

// Text longer than its field is cut and shorter text is filled up with spaces. No terminating NUL
// is stored, so a name of exactly 20 bytes runs straight into the number.
Entry MakeEntry(std::string_view name, std::string_view number) {
  Entry e{};
  e.fill(' ');
  std::memcpy(e.data(), name.data(), std::min<size_t>(name.size(), kNameLength));
  std::memcpy(e.data() + kNameLength, number.data(), std::min<size_t>(number.size(), kNumberLength));
  return e;
}

// Undoes the padding of MakeEntry by dropping spaces from the end. A field of nothing but spaces
// comes back empty, and trailing spaces that belonged to the text are lost as well.
std::string Field(const Entry& e, size_t at, size_t length) {
  std::string text(reinterpret_cast<const char*>(e.data() + at), length);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// Closes every open file, so the handle in main is dead afterwards. The result is the exit code,
// which lets main return the call directly.
int Fail(const char* what, int16_t status) {
  std::fprintf(stderr, "phone_book: %s: status %d\n", what, status);
  zv::CorruptionDetails details;
  if (ZvLastCorruption(details))
    std::fprintf(stderr, "phone_book: damage in block %d: %s\n", details.Block, details.What.c_str());
  ZvCloseAll();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: phone_book FILE\n");
    return 2;
  }
  std::array<FieldDesc, 2> fields{FieldDesc::Make("Name", zv::kFieldTextNoCase, kNameLength),
                                  FieldDesc::Make("Number", zv::kFieldText, kNumberLength)};
  int32_t block_size = 0;
  int32_t initial_size = 0;
  int16_t handle = 0;
  int16_t status = 0;
  ZvCreate(argv[1], block_size, initial_size, fields, 1, handle, status);
  if (status != zv::kOk) return Fail("create", status);
  const std::vector<std::string> key{"Name"};
  ZvCreateIndex(handle, "ByName", 0, key, status);
  if (status != zv::kOk) return Fail("create the index", status);

  const std::array<std::pair<const char*, const char*>, 4> people{
      {{"Moreau", "555-0142"}, {"Albers", "555-0199"}, {"Nakamura", "555-0117"}, {"Da Silva", "555-0163"}}};
  for (const auto& [name, number] : people) {
    Entry e = MakeEntry(name, number);
    ZvInsert(handle, e, zv::kOptionPlain, status);
    if (status != zv::kOk) return Fail("insert", status);
  }

  ZvSetIndex(handle, "ByName", status);
  if (status != zv::kOk) return Fail("select the index", status);
  const Entry wanted = MakeEntry("da silva", "");  // the name index ignores case
  // The key is the name field alone, 20 bytes with its padding; the number half of the entry stays
  // out of the comparison.
  ZvSeekEqual(handle, std::span<const uint8_t>(wanted.data(), kNameLength), status);
  if (status != zv::kOk) return Fail("seek", status);
  Entry e{};
  ZvRetrieve(handle, e, zv::kOptionPlain, status);
  if (status != zv::kOk) return Fail("retrieve", status);
  std::printf("found %s: %s\n", Field(e, 0, kNameLength).c_str(),
              Field(e, kNameLength, kNumberLength).c_str());

  std::printf("after it:\n");
  // The first step is a move, so the entry already printed is not shown again: from Da Silva the
  // walk prints Moreau and Nakamura, while Albers sorts before it. The status is tested before
  // ZvEof, and again after the loop to tell a failed move from the end of the file.
  for (ZvMoveNext(handle, status); status == zv::kOk && ZvEof(handle) == 0; ZvMoveNext(handle, status)) {
    ZvRetrieve(handle, e, zv::kOptionPlain, status);
    if (status != zv::kOk) return Fail("retrieve", status);
    std::printf("  %s: %s\n", Field(e, 0, kNameLength).c_str(), Field(e, kNameLength, kNumberLength).c_str());
  }
  if (status != zv::kOk) return Fail("move", status);
  std::printf("%d entries\n", ZvRecordCount(handle));
  ZvClose(handle);
  return 0;
}
