// Fixtures of the public-operation tests: a small database of people (an auto-increment id, an integer
// key and a name) created through the public calls, record building, and reading the file back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "isam/testing/db_fixture.h"
#include "zolva/zolva.h"

namespace zolva::testing {

// Record layout of the people database: Id (type 3) at 0, Key (type 5) at 4, Name (type 15, 20 bytes)
// at 8.
inline constexpr int32_t kPeopleRecord = 28;
using PeopleRecord = std::array<uint8_t, kPeopleRecord>;
PeopleRecord Person(int32_t key, const std::string& name = "", int32_t id = 0);
int32_t IdOf(const PeopleRecord& r);
int32_t KeyOf(const PeopleRecord& r);
std::string NameOf(const PeopleRecord& r);
// The search key of the "ByKey" index (the Key field) and of "ById".
std::array<uint8_t, 4> KeyBytes(int32_t key);

std::vector<FieldDesc> PeopleFields();

// Every test starts and ends with the library shut down.
class ApiTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Creates the people database at `name` in the temporary directory (open on the returned handle), with
  // the indexes "ByKey" (duplicates allowed) and, when asked, "ById" (unique).
  [[nodiscard]] int16_t CreatePeople(const std::string& name, bool with_id_index = true);
  // Inserts a record with this key; returns its position (0 on failure, which the test reports).
  int32_t InsertPerson(int16_t handle, int32_t key, const std::string& name = "");
  // Keys of the records in the handle's current order from the first, by moves.
  std::vector<int32_t> KeysInOrder(int16_t handle);

  TempDir dir_;
};

}  // namespace zolva::testing
