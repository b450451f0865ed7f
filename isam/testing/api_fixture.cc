/*
 * Turns people records into plain values and back, and drives a people database through the public
 * Zv calls. The record helpers load and store at the same fixed offsets, and PeopleFields has to
 * go on describing that layout, because records pass to and from the library as raw bytes. A test
 * creates the database first, then hands the returned handle to the insert and walk methods.
 */
#include "isam/testing/api_fixture.h"

#include <algorithm>

#include "isam/format/format.h"

namespace zolva::testing {

PeopleRecord Person(int32_t key, const std::string& name, int32_t id) {
  PeopleRecord r{};
  StoreLong(r, 0, id);
  StoreLong(r, 4, key);
  StoreText(r, 8, 20, name);
  return r;
}

int32_t IdOf(const PeopleRecord& r) {
  return LoadLong(r, 0);
}
int32_t KeyOf(const PeopleRecord& r) {
  return LoadLong(r, 4);
}
std::string NameOf(const PeopleRecord& r) {
  return std::string(LoadText(r, 8, 20));
}

std::array<uint8_t, 4> KeyBytes(int32_t key) {
  std::array<uint8_t, 4> k{};
  StoreLong(k, 0, key);
  return k;
}

std::vector<FieldDesc> PeopleFields() {
  return {FieldDesc::Make("Id", zv::kFieldAutoIncrement), FieldDesc::Make("Key", zv::kFieldInt32),
          FieldDesc::Make("Name", zv::kFieldTextNoCase, 20)};
}

void ApiTest::TearDown() {
  ZvCloseAll();
}

int16_t ApiTest::CreatePeople(const std::string& name, bool with_id_index) {
  std::vector<FieldDesc> fields = PeopleFields();
  int32_t block_size = -1;
  int32_t initial_size = 0;
  int16_t handle = 0;
  int16_t status = 0;
  ZvCreate(dir_.Path(name), block_size, initial_size, fields, 0, handle, status);
  EXPECT_EQ(status, zv::kOk) << "create " << name;
  const std::vector<std::string> by_key{"Key"};
  ZvCreateIndex(handle, "ByKey", 0, by_key, status);
  EXPECT_EQ(status, zv::kOk) << "index ByKey";
  if (with_id_index) {
    // The field was made as "Id". Naming it "id" here and expecting kOk relies on field names
    // matching without regard to case.
    const std::vector<std::string> by_id{"id"};
    ZvCreateIndex(handle, "ById", -1, by_id, status);
    EXPECT_EQ(status, zv::kOk) << "index ById";
  }
  return handle;
}

int32_t ApiTest::InsertPerson(int16_t handle, int32_t key, const std::string& name) {
  PeopleRecord r = Person(key, name);
  int16_t status = 0;
  ZvInsert(handle, r, zv::kOptionPlain, status);
  EXPECT_EQ(status, zv::kOk) << "insert " << key;
  return status == zv::kOk ? ZvCurrentPosition(handle) : 0;
}

std::vector<int32_t> ApiTest::KeysInOrder(int16_t handle) {
  std::vector<int32_t> keys;
  int16_t status = 0;
  ZvMoveFirst(handle, status);
  // A walk past the last record ends with position 0 and the status still kOk, which the check
  // after the loop expects. The guard ends the walk after 100000 records, so a chain that loops
  // cannot hang the test.
  for (int guard = 0; status == zv::kOk && ZvCurrentPosition(handle) != 0 && guard < 100000; ++guard) {
    PeopleRecord r{};
    ZvRetrieve(handle, r, zv::kOptionPlain, status);
    if (status != zv::kOk) break;
    keys.push_back(KeyOf(r));
    ZvMoveNext(handle, status);
  }
  EXPECT_EQ(status, zv::kOk);
  return keys;
}

}  // namespace zolva::testing
