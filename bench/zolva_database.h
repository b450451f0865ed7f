// The benchmark's database on the Zolva library: ZvBench.Dat in the current directory, on the first free
// handle.
#pragma once

#include <string>

#include "bench/bench_database.h"

namespace zvbench {

// Adapts the library's handle-based calls to the BenchDatabase interface that RunBench drives.
// Every operation works on the one file named at construction and on the handle kept here, so an
// object stands for a single database at a time.
class ZolvaDatabase : public BenchDatabase {
 public:
  explicit ZolvaDatabase(std::string file_name = "ZvBench.Dat") : file_name_(std::move(file_name)) {}
  // Runs whether or not an open ever succeeded. During destruction the virtual call resolves to
  // this class's Close(), not to an override further down.
  ~ZolvaDatabase() override { Close(); }

  std::string FileName() const override { return file_name_; }
  bool Exists() const override;
  int16_t Open() override;
  int16_t Create() override;
  int16_t CreateIndex(const IndexSpec& index) override;
  void Close() override;
  int16_t Handle() const override { return handle_; }

  int32_t RecordCount() override;
  int16_t GetKey(std::vector<std::string>& names) override;
  int16_t SetIndex(std::string_view name) override;

  bool Eof() override;
  bool Bof() override;
  int16_t MoveFirst() override;
  int16_t MoveLast() override;
  int16_t MoveNext() override;
  int16_t MovePrevious() override;
  int16_t Seek(std::span<const uint8_t> key) override;

  int16_t Insert(std::span<uint8_t> rec) override;
  int16_t Update(std::span<const uint8_t> rec) override;
  int16_t Retrieve(std::span<uint8_t> rec) override;
  int16_t Delete() override;
  int32_t CurrentPosition() override;

  int16_t SelectHandle() override;
  int16_t ResetHeader() override;
  int16_t ResetDatabase() override;

 private:
  std::string file_name_;
  // Stays 0 until an open stores a handle, so Handle() gives 0 before that.
  int16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace zvbench
