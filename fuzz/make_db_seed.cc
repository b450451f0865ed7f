// Writes small sound databases for the seed corpora of the database harnesses: a people file (an
// auto-increment id, a key, a name) with a unique and a duplicate index, in 512-byte blocks so that the
// records, leaves, inner nodes and duplicate lists span many blocks of a small file.
//   make_db_seed DIR
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "zolva/zolva.h"

namespace {

bool Make(const std::string& path, int records, bool with_deletes) {
  std::vector<FieldDesc> fields = {FieldDesc::Make("Id", zv::kFieldAutoIncrement),
                                   FieldDesc::Make("Key", zv::kFieldInt32),
                                   FieldDesc::Make("Name", zv::kFieldTextNoCase, 12)};
  int32_t block_size = 512, initial_size = 0;
  int16_t h = 0, status = 0;
  ZvCreate(path, block_size, initial_size, fields, 0, h, status);
  if (status != zv::kOk) return false;
  const std::vector<std::string> by_key{"Key"}, by_id{"Id"};
  ZvCreateIndex(h, "ByKey", 0, by_key, status);
  ZvCreateIndex(h, "ById", -1, by_id, status);
  for (int i = 0; i < records && status == zv::kOk; ++i) {
    std::array<uint8_t, 20> r{};
    const int32_t key = i % 7;
    for (int b = 0; b < 4; ++b)
      r[4 + static_cast<size_t>(b)] = static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * b));
    const std::string name = "n" + std::to_string(i);
    for (size_t b = 0; b < 12; ++b)
      r[8 + b] = b < name.size() ? static_cast<uint8_t>(name[b]) : ' ';
    ZvInsert(h, r, zv::kOptionPlain, status);
  }
  if (with_deletes) {
    ZvMoveFirst(h, status);
    for (int i = 0; status == zv::kOk && ZvEof(h) == 0 && i < records; ++i) {
      if (i % 3 == 0) {
        ZvDelete(h, status);
      } else {
        ZvMoveNext(h, status);
      }
    }
  }
  ZvCloseAll();
  return status == zv::kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const bool ok = Make(dir + "/people.dat", 60, false) && Make(dir + "/holes.dat", 90, true) &&
                  Make(dir + "/few.dat", 3, false);
  if (!ok) std::fprintf(stderr, "make_db_seed: could not write the seeds\n");
  return ok ? 0 : 1;
}
