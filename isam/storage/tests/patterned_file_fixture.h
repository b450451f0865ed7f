// The fixture of the write batch's tests: a database file of 8 192-byte blocks whose blocks after the
// header hold a pattern, attached as the session's file with its undo journal named, and what the tests
// read back from the file and the journal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "isam/format/format.h"
#include "isam/format/status.h"
#include "isam/storage/journal.h"
#include "isam/storage/state.h"
#include "isam/testing/db_fixture.h"

namespace zolva::testing {

class PatternedFileTest : public ::testing::Test {
 protected:
  static constexpr int32_t kBlock = 8192;  // 128 steps: two words of step bits, the second from step 64
  static constexpr int32_t kStep = 64;

  // The file `name` of `blocks` blocks: byte i of block n >= 1 holds i * a + n * b + c.
  void MakeFile(const std::string& name, int32_t blocks, size_t a, size_t b, size_t c) {
    path_ = dir_.Path(name);
    DbImage image(kBlock, 48, blocks);
    for (int32_t n = 1; n < blocks; ++n) {
      std::span<uint8_t> block = image.Block(n);
      for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * a + static_cast<size_t>(n) * b + c);
    }
    image.WriteTo(path_);
    before_ = DbImage::ReadFile(path_);
    ASSERT_EQ(session_.Attach(1, path_), kZvOk);
    NameJournal(Lib().File.DosHandle(), path_);
  }

  // The file as `expected`, but for the change count and the tag, which the writes move on.
  bool FileHolds(const std::vector<uint8_t>& expected) const {
    std::vector<uint8_t> now = DiskView(path_, kBlock).bytes();
    if (now.size() != expected.size()) return false;
    for (size_t at = header::kChangeCount; at < header::kJournalTag + 4; ++at)
      now[at] = expected[at];
    return now == expected;
  }

  // The file positions of the 64-byte steps that the journal's entries under `tag` hold, in the entries'
  // order. Every entry holds whole steps, and the file's bytes from before the batch.
  std::vector<int64_t> JournalledSteps(const std::vector<uint8_t>& journal, uint32_t tag) const {
    std::vector<int64_t> steps;
    for (const UndoEntry& entry : DecodeJournal(journal, tag).entries) {
      EXPECT_EQ(entry.position % kStep, 0) << "entries hold whole steps";
      EXPECT_EQ(entry.bytes.size() % kStep, 0U);
      for (size_t i = 0; i < entry.bytes.size(); ++i)
        EXPECT_EQ(entry.bytes[i], before_[static_cast<size_t>(entry.position) + i]) << entry.position + i;
      for (int64_t at = entry.position; at < entry.position + static_cast<int64_t>(entry.bytes.size());
           at += kStep)
        steps.push_back(at);
    }
    return steps;
  }

  TempDir dir_;
  std::string path_;
  CoreSession session_;
  std::vector<uint8_t> before_;
};

}  // namespace zolva::testing
