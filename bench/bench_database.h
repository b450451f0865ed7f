// What the benchmark needs of a database: the calls of the Zolva library it makes, in the same shape
// (statuses 0 = success), so that the same test loops run on the Zolva library and on its SQLite peer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/test_record.h"

namespace zvbench {

class BenchDatabase {
 public:
  virtual ~BenchDatabase() = default;

  // The test database's file name (in the current directory) and whether it exists yet.
  virtual std::string FileName() const = 0;
  virtual bool Exists() const = 0;
  // Opens the existing file / creates it with the six fields and no index; the database stays open.
  virtual int16_t Open() = 0;
  virtual int16_t Create() = 0;
  virtual int16_t CreateIndex(const IndexSpec& index) = 0;
  virtual void Close() = 0;
  virtual int16_t Handle() const = 0;

  virtual int32_t RecordCount() = 0;
  // The index names, in creation order, stripped of trailing blanks.
  virtual int16_t GetKey(std::vector<std::string>& names) = 0;
  // Chooses the order: an index by name, or physical order for an empty name.
  virtual int16_t SetIndex(std::string_view name) = 0;

  virtual bool Eof() = 0;
  virtual bool Bof() = 0;
  virtual int16_t MoveFirst() = 0;
  virtual int16_t MoveLast() = 0;
  virtual int16_t MoveNext() = 0;
  virtual int16_t MovePrevious() = 0;
  // The first record whose key in the current index is not below `key` (the index's fields end to end).
  virtual int16_t Seek(std::span<const uint8_t> key) = 0;

  // Insert fills an Auto value of 0 from the counter (in `rec` as well) and makes the record current.
  virtual int16_t Insert(std::span<uint8_t> rec) = 0;
  virtual int16_t Update(std::span<const uint8_t> rec) = 0;
  virtual int16_t Retrieve(std::span<uint8_t> rec) = 0;
  // Deletes the current record; the next one in the current order becomes current.
  virtual int16_t Delete() = 0;
  // The current record's position (printed in hexadecimal by the X test).
  virtual int32_t CurrentPosition() = 0;

  // The reset tests: make the handle current without reloads, then the header or the database reset.
  virtual int16_t SelectHandle() = 0;
  virtual int16_t ResetHeader() = 0;
  virtual int16_t ResetDatabase() = 0;
};

}  // namespace zvbench
