// Opening and closing through the public calls: the library's life cycle, handle slots, new and foreign
// files, the open count and the index user counts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "isam/testing/api_fixture.h"
#include "isam/testing/peer_process.h"
#include "zolva/check.h"

namespace zolva::testing {
namespace {

using OpenTest = ApiTest;

TEST_F(OpenTest, EveryCallOnAHandleIsRefusedBeforeTheFirstOpenAndAfterTheLastClose) {
  auto expect_closed = [](const char* when) {
    int16_t status = 0;
    ZvSetIndex(1, "", status);
    EXPECT_EQ(status, zv::kNotInitialised) << when;
    ZvMoveFirst(1, status);
    EXPECT_EQ(status, zv::kNotInitialised) << when;
    PeopleRecord r{};
    ZvInsert(1, r, 0, status);
    EXPECT_EQ(status, zv::kNotInitialised) << when;
    EXPECT_EQ(ZvRecordCount(1), 0) << when;
    EXPECT_EQ(ZvEof(1), -1) << when;
    EXPECT_EQ(ZvBlockSize(1), -1) << when;
    EXPECT_EQ(ZvResetHeader(), zv::kNotInitialised) << when;
  };
  expect_closed("before");
  const int16_t h = CreatePeople("a.dat");
  InsertPerson(h, 1);
  EXPECT_EQ(ZvRecordCount(h), 1);
  ZvClose(h);
  expect_closed("after");
  // The next open starts the library again.
  int16_t again = 0, status = 0;
  ZvOpen(dir_.Path("a.dat"), again, status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(ZvRecordCount(again), 1);
}

TEST_F(OpenTest, HandleSlots) {
  // The default room of four handles: a case before this one may have asked for more, and the library
  // keeps its room when it starts again after the last close.
  ZvInitLibrary(4);
  int16_t status = 0;
  std::vector<int16_t> handles;
  for (int i = 0; i < 4; ++i) {
    int16_t h = 0;
    ZvOpen(dir_.Path("f" + std::to_string(i)), h, status);
    ASSERT_EQ(status, zv::kOk);
    handles.push_back(h);
  }
  EXPECT_EQ(handles, (std::vector<int16_t>{1, 2, 3, 4}));
  int16_t fifth = 0;
  ZvOpen(dir_.Path("f4"), fifth, status);
  EXPECT_EQ(status, zv::kNoFreeHandle);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("f4")));

  ZvClose(2);
  int16_t taken = 3;
  ZvOpen(dir_.Path("f4"), taken, status);
  EXPECT_EQ(status, zv::kBadHandle) << "a slot in use";
  int16_t above = 5;
  ZvOpen(dir_.Path("f4"), above, status);
  EXPECT_EQ(status, zv::kBadHandle) << "above the maximum";
  int16_t lowest = 0;
  ZvOpen(dir_.Path("f4"), lowest, status);
  EXPECT_EQ(status, zv::kOk);
  EXPECT_EQ(lowest, 2);

  for (int16_t bad : {0, 5, -1}) {
    ZvMoveFirst(bad, status);
    EXPECT_EQ(status, zv::kBadHandle) << bad;
    EXPECT_EQ(ZvEof(bad), -1) << bad;
    EXPECT_EQ(ZvDosHandle(bad), -1) << bad;
    EXPECT_EQ(ZvRecordLength(bad), -1) << bad;
    EXPECT_EQ(ZvVarFieldFlag(bad), 0) << bad;
    EXPECT_EQ(ZvCurrentPosition(bad), 0) << bad;
  }
  ZvClose(4);
  ZvMoveFirst(4, status);
  EXPECT_EQ(status, zv::kBadHandle) << "a closed handle";
}

TEST_F(OpenTest, AnExplicitInitialisationSetsTheNumberOfSlotsForGood) {
  int16_t h = 0, status = 0;
  ZvOpen(dir_.Path("first"), h, status);
  ASSERT_EQ(ZvInitLibrary(6), zv::kOk);
  EXPECT_EQ(ZvDosHandle(h), -1) << "open handles are closed first";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 6; ++i) {
      int16_t any = 0;
      ZvOpen(dir_.Path("f" + std::to_string(i)), any, status);
      EXPECT_EQ(status, zv::kOk) << round << " " << i;
    }
    int16_t seventh = 0;
    ZvOpen(dir_.Path("f7"), seventh, status);
    EXPECT_EQ(status, zv::kNoFreeHandle) << round;
    ZvCloseAll();  // the next open starts the library again with six slots
  }
  // Back to the default, and shut down as the other tests expect: the last close ends the library.
  ASSERT_EQ(ZvInitLibrary(4), zv::kOk);
  ZvOpen(dir_.Path("last"), h, status);
  ZvClose(h);
  EXPECT_EQ(ZvResetHeader(), zv::kNotInitialised);
}

TEST_F(OpenTest, AMissingFileIsCreatedWithA512ByteHeader) {
  const std::string path = dir_.Path("new.dat");
  int16_t h = 0, status = 0;
  ZvOpen(path, h, status);
  ASSERT_EQ(status, zv::kOk);
  EXPECT_EQ(ZvBof(h), -1);
  EXPECT_EQ(ZvEof(h), -1);
  EXPECT_EQ(ZvBlockSize(h), 512);
  PeopleRecord r{};
  ZvInsert(h, r, 0, status);
  EXPECT_EQ(status, zv::kInvalid) << "no record length yet";
  ZvClose(h);
  const std::vector<uint8_t> bytes = DbImage::ReadFile(path);
  ASSERT_EQ(bytes.size(), 512u);
  EXPECT_EQ(LoadLong(bytes, 6), 512);
  EXPECT_EQ(LoadText(bytes, 16, 64), "Varneck Development Corp. Zolva ISAM Version 1.00");
  EXPECT_EQ(LoadWord(bytes, 12), 0) << "open count back to 0 after the close";
}

TEST_F(OpenTest, ForeignAndDamagedFilesAreRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    size_t size;
    size_t poke_at;  // a byte set to 1 (size = none)
    int16_t status;
  };
  const std::vector<Case> cases = {
      {"300 bytes", 300, 300, zv::kFileNotOpenable},
      {"block type", 512, 0, zv::kBadBlockType},
      {"block link", 512, 4, zv::kBadBlockType},
      {"signature", 512, 20, zv::kBadSignature},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.Path(std::string("bad-") + c.what);
    {
      int16_t h = 0, status = 0;
      ZvOpen(path, h, status);  // a good header first
      ASSERT_EQ(status, zv::kOk);
      ZvClose(h);
    }
    std::vector<uint8_t> bytes = DbImage::ReadFile(path);
    bytes.resize(c.size);
    if (c.poke_at < c.size) bytes[c.poke_at] = 1;
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    int16_t h = 0, status = 0;
    ZvOpen(path, h, status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(DbImage::ReadFile(path), bytes) << c.what;
    int16_t other = 0;
    ZvOpen(dir_.Path("still-works"), other, status);
    EXPECT_EQ(other, 1) << "a failed open takes no slot: " << c.what;
    ZvCloseAll();
  }
  int16_t h = 0, status = 0;
  ZvOpen("", h, status);
  EXPECT_EQ(status, zv::kFileNotOpenable);
}

TEST_F(OpenTest, OpenCountFollowsHandlesOfTheSameFile) {
  const int16_t first = CreatePeople("p.dat");
  int16_t second = 0, status = 0;
  ZvOpen(dir_.Path("p.dat"), second, status);
  ASSERT_EQ(status, zv::kOk);
  std::vector<int32_t> values(zv::kHeaderInfoValues);
  std::vector<std::string> texts(zv::kHeaderInfoTexts);
  ASSERT_EQ(ZvHeaderInfo(dir_.Path("p.dat"), values, texts), zv::kOk);
  EXPECT_EQ(values[4], 3) << "two handles and the dump's own";
  ZvClose(first);
  ASSERT_EQ(ZvHeaderInfo(dir_.Path("p.dat"), values, texts), zv::kOk);
  EXPECT_EQ(values[4], 2);
  ZvClose(second);
  ZvOpen(dir_.Path("p.dat"), second, status);
  ASSERT_EQ(ZvHeaderInfo(dir_.Path("p.dat"), values, texts), zv::kOk);
  EXPECT_EQ(values[4], 2);
}

// An open count is backed by the opens that hold the presence byte; one that a killed program left has
// nobody behind it, and the check names it. A live open, of another program or of this one, is not named.
TEST_F(OpenTest, CheckNamesAnOpenCountLeftByAProgramThatDied) {
  ZvClose(CreatePeople("p.dat"));
  const std::string path = dir_.Path("p.dat");
  const std::string stale = "header: open count 1 but no program has the file open";
  struct Case {
    const char* what;
    bool peer;
    bool kill_peer;
    bool stale;
  } cases[] = {
      {"a peer that has the file open", true, false, false},
      {"a peer killed while it had the file open", true, true, true},
      {"an open of this program", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<PeerProcess> peer;
    int16_t own = 0, status = 0;
    if (c.peer) {
      peer.emplace("isam_ops_peer", std::vector<std::string>{path});
      ASSERT_EQ(peer->CallStatus("insert 7"), 0) << "the peer has the file open";
    } else {
      ZvOpen(path, own, status);
      ASSERT_EQ(status, zv::kOk);
    }
    if (c.kill_peer) {
      ASSERT_EQ(kill(peer->pid(), SIGKILL), 0);
      siginfo_t info{};
      ASSERT_EQ(waitid(P_PID, static_cast<id_t>(peer->pid()), &info, WEXITED | WNOWAIT), 0);
    }
    zv::FileReport report;
    ASSERT_EQ(ZvCheckFile(path, report), zv::kOk);
    const bool named = std::any_of(report.Violations.begin(), report.Violations.end(),
                                   [&](const std::string& v) { return v.rfind(stale, 0) == 0; });
    EXPECT_EQ(named, c.stale) << ::testing::PrintToString(report.Violations);
    EXPECT_EQ(report.Violations.size(), c.stale ? 1u : 0u) << ::testing::PrintToString(report.Violations);
    if (own != 0) ZvClose(own);
    peer.reset();
    // The killed peer's count is set right for the next case.
    if (c.kill_peer) {
      ZvOpen(path, own, status);
      ASSERT_EQ(status, zv::kOk);
      ASSERT_EQ(ZvResetHeader(), zv::kOk);
      ZvClose(own);
    }
  }
}

TEST_F(OpenTest, IndexUsersCountHandlesThatSelectedTheIndex) {
  const int16_t h = CreatePeople("u.dat");
  int16_t other = 0, status = 0;
  ZvOpen(dir_.Path("u.dat"), other, status);
  ASSERT_EQ(status, zv::kOk);
  // The user count is what keeps an index from being deleted.
  auto deletable = [&] {
    const std::vector<std::string> fields{"Name"};
    ZvCreateIndex(h, "Probe", 0, fields, status);
    EXPECT_EQ(status, zv::kOk);
    ZvDeleteIndex(h, "Probe", status);
    EXPECT_EQ(status, zv::kOk);
    ZvDeleteIndex(h, "ByKey", status);
    const bool ok = status == zv::kOk;
    if (ok) {
      const std::vector<std::string> key{"Key"};
      ZvCreateIndex(h, "ByKey", 0, key, status);
      EXPECT_EQ(status, zv::kOk);
    }
    return ok;
  };
  ZvSetIndex(other, "ByKey", status);
  ASSERT_EQ(status, zv::kOk);
  ZvSetIndex(other, "BYKEY", status);  // the same index again: no second count
  ASSERT_EQ(status, zv::kOk);
  EXPECT_FALSE(deletable());
  EXPECT_EQ(status, zv::kLocked);
  ZvSetIndex(other, "ById", status);  // moving to another index releases the first
  ASSERT_EQ(status, zv::kOk);
  EXPECT_TRUE(deletable());
  ZvSetIndex(other, "ByKey", status);
  ZvClose(other);  // closing releases it too
  EXPECT_TRUE(deletable());

  ZvSetIndex(h, "NoSuch", status);
  EXPECT_EQ(status, zv::kNoSuchIndex);
  InsertPerson(h, 2);
  InsertPerson(h, 1);
  EXPECT_EQ(KeysInOrder(h), (std::vector<int32_t>{2, 1})) << "physical order after an unknown index";
}

TEST_F(OpenTest, ANameWithADriveLetterGoesThroughTheDriveTable) {
  // Drive C: is the host's root; names are matched without regard to case and "\" separates too.
  std::string dos_name = "c:" + dir_.Path("DRIVE.DAT");
  std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
  int16_t h = 0, status = 0;
  ZvOpen(dos_name, h, status);
  ASSERT_EQ(status, zv::kOk);
  ZvClose(h);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("DRIVE.DAT")));
  ZvOpen("C:" + dir_.Path("drive.dat"), h, status);
  EXPECT_EQ(status, zv::kOk) << "the same file in another case";
  ZvClose(h);
  ZvOpen("Q:\\NOWHERE.DAT", h, status);
  EXPECT_NE(status, zv::kOk) << "an unmapped drive";
}

}  // namespace
}  // namespace zolva::testing
