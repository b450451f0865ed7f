// The benchmark's database on SQLite, for the comparison: the same 118-byte records as six columns of
// one table, the same four indexes (text without case: COLLATE NOCASE), prepared statements, one
// statement per operation in autocommit, WAL journal with synchronous=OFF.
//
// The Zolva calls map onto SQLite like this:
//   physical order     rowid order
//   index order        ORDER BY the index's columns, then rowid (equal keys in the order they came)
//   current record     a rowid (0 = none) and its key, so that next/previous continue from it
//   auto-increment     Insert takes max(Auto) + 1 when the record holds 0 (through the Auto index)
//   ResetHeader        one write of the file's header row (table bench_header)
//   ResetDatabase      that, and every record rewritten in place (the CRC recomputation of Zolva)
// Statuses are SQLite result codes (0 = success), or the Zolva codes for the same conditions: -254 for a
// move or delete without a current record, -23 for an unknown index.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>

#include "bench/bench_database.h"

namespace zvbench {

class SqliteDatabase : public BenchDatabase {
 public:
  explicit SqliteDatabase(std::string file_name = "ZvBench.sqlite");
  ~SqliteDatabase() override;

  std::string FileName() const override { return file_name_; }
  bool Exists() const override;
  int16_t Open() override;
  int16_t Create() override;
  int16_t CreateIndex(const IndexSpec& index) override;
  void Close() override;
  int16_t Handle() const override { return db_ != nullptr ? 1 : 0; }

  int32_t RecordCount() override;
  int16_t GetKey(std::vector<std::string>& names) override;
  int16_t SetIndex(std::string_view name) override;

  bool Eof() override { return at_eof_; }
  bool Bof() override { return at_bof_; }
  int16_t MoveFirst() override;
  int16_t MoveLast() override;
  int16_t MoveNext() override;
  int16_t MovePrevious() override;
  int16_t Seek(std::span<const uint8_t> key) override;

  int16_t Insert(std::span<uint8_t> rec) override;
  int16_t Update(std::span<const uint8_t> rec) override;
  int16_t Retrieve(std::span<uint8_t> rec) override;
  int16_t Delete() override;
  int32_t CurrentPosition() override { return static_cast<int32_t>(current_); }

  int16_t SelectHandle() override { return db_ != nullptr ? 0 : -14; }
  int16_t ResetHeader() override;
  int16_t ResetDatabase() override;

 private:
  // The statements of one order (physical = 0, indexes 1..4).
  struct OrderStatements {
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* last = nullptr;
    sqlite3_stmt* next = nullptr;
    sqlite3_stmt* previous = nullptr;
    sqlite3_stmt* seek = nullptr;  // indexes only
  };

  int16_t Exec(const char* sql);
  int16_t Prepare(const char* sql, sqlite3_stmt** statement);
  int16_t PrepareAll();
  void FinalizeAll();
  // Runs a positioning statement: the row it yields (rowid and key columns) becomes current.
  int16_t Position(sqlite3_stmt* statement, bool* found);
  void BindCurrentKey(sqlite3_stmt* statement);
  void ClearPosition(bool bof, bool eof);

  std::string file_name_;
  sqlite3* db_ = nullptr;
  int order_ = 0;  // 0 physical, 1..4 an index
  std::array<OrderStatements, 5> orders_{};
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* retrieve_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* next_auto_ = nullptr;

  // The current record: rowid 0 = none, and its key in the current order.
  sqlite3_int64 current_ = 0;
  std::string key_text_[2];
  double key_number_ = 0;
  bool at_bof_ = true;
  bool at_eof_ = true;
};

}  // namespace zvbench
