/*
 * Checks the block layer against real files: a test builds an image block by block, opens it as
 * the current handle, runs block operations through SelectedSession, and reads the file back to
 * compare types, links, list heads and counts. The lists covered are the free list, the data list,
 * the dictionary list and an index's own block list. Damaged or misused input must give a definite
 * status and leave the file bytes as they were. The operations work on the library's single
 * process-wide state, so a test opens its image before it asks for a session.
 */
#include "isam/storage/block_io.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <array>
#include <vector>

#include "dosio/dosio.h"
#include "isam/format/status.h"
#include "isam/storage/session.h"
#include "isam/storage/state.h"
#include "isam/testing/db_fixture.h"

namespace zolva {
namespace {

using testing::CoreSession;
using testing::DbImage;
using testing::DiskView;
using testing::ListProblems;
using testing::TempDir;
using testing::UnderHeaderLock;

constexpr int32_t kBlock = 512;
// After the 20-byte block header 492 bytes remain: 7 slots take 448 of them and 44 are left over.
// FreeSlotScanMarksTheChain depends on these numbers.
constexpr int32_t kRecord = 48;  // 7 slots of 64 bytes per block

class BlockIoTest : public ::testing::Test {
 protected:
  // Writes the image and opens it as handle 1, the current handle.
  void Open(const DbImage& image) {
    image.WriteTo(path_);
    // A failed ASSERT returns from this helper alone, so the calling test would still run on after
    // a failed attach.
    ASSERT_EQ(session_.Attach(1, path_), kZvOk);
  }
  // Makes a new view for every call. Tests take another one after an operation instead of reusing
  // a view made before it.
  DiskView Disk() const { return DiskView(path_, kBlock); }
  // For tables of damaged files: the file is opened once and rewritten for every case.
  void OpenForRewrites() { Open(DbImage(kBlock, kRecord, 2)); }

  // The order of these members matters: path_ is built from dir_, and destruction runs backwards,
  // so the session ends before the directory object goes.
  TempDir dir_;
  std::string path_ = dir_.Path("CORE.DAT");
  CoreSession session_;
};

TEST_F(BlockIoTest, AllocationWithAnEmptyFreeListExtendsTheFile) {
  Open(DbImage(kBlock, kRecord, 10));
  int32_t block = 0;
  // Allocation and release run under the header lock, as structural changes do, because they
  // change the list head and count in the header.
  ASSERT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), kZvOk);
  // Ten blocks are numbered 0 to 9, so the new one is 10 and the file then has 11.
  EXPECT_EQ(block, 10);
  DiskView disk = Disk();
  ASSERT_EQ(disk.BlockCount(), 11);
  EXPECT_EQ(disk.Type(10), -1);
  // A link that holds the block's own number marks a fresh block that is on no list; 0 would mean
  // the end of a list.
  EXPECT_EQ(disk.Link(10), 10);
  // The type word and the link take the first six bytes; all the rest of a fresh block must be
  // zero.
  for (size_t i = 6; i < kBlock; ++i)
    ASSERT_EQ(disk.Block(10)[i], 0);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListCount), 0);
}

TEST_F(BlockIoTest, AllocationTakesTheFreeListHead) {
  DbImage image(kBlock, kRecord, 8);
  // The list runs 3, 5, 7. Taking 3 must move the head to 5 and lower the count from 3 to 2.
  image.ChainFree({3, 5, 7});
  std::fill(image.Block(3).begin() + 20, image.Block(3).end(), uint8_t{0x77});  // leftovers of old use
  Open(image);

  int32_t block = 0;
  ASSERT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), kZvOk);
  EXPECT_EQ(block, 3);
  DiskView disk = Disk();
  EXPECT_EQ(disk.BlockCount(), 8);  // no growth
  EXPECT_EQ(disk.HeaderLong(header::kFreeListHead), 5);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListCount), 2);
  EXPECT_EQ(disk.Link(3), 3);  // fresh again
  // This byte was 0x77 in the image, so a zero shows that a reused block is cleared just like a
  // newly appended one.
  EXPECT_EQ(disk.Block(3)[100], 0);

  // The list walks on: 5, 7, then the end of the file.
  std::vector<int32_t> taken;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), kZvOk);
    taken.push_back(block);
  }
  EXPECT_EQ(taken, (std::vector<int32_t>{5, 7, 8}));
  // Block 0 is the header and can never be a list member, so a head of 0 can stand for an empty
  // list.
  EXPECT_EQ(Disk().HeaderLong(header::kFreeListHead), 0);
  EXPECT_EQ(Disk().HeaderLong(header::kFreeListCount), 0);
  EXPECT_EQ(ListProblems(), "");
}

TEST_F(BlockIoTest, ReleasedBlocksComeBackFirstInLastOut) {
  Open(DbImage(kBlock, kRecord, 6));
  ASSERT_EQ(UnderHeaderLock([&] { return ReleaseBlock(SelectedSession(), 2); }), kZvOk);
  ASSERT_EQ(UnderHeaderLock([&] { return ReleaseBlock(SelectedSession(), 4); }), kZvOk);
  DiskView disk = Disk();
  EXPECT_EQ(disk.HeaderLong(header::kFreeListHead), 4);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListCount), 2);
  // A release puts the block in front and stores the former head in its link: the list is 4, then
  // 2, whose link 0 ends it.
  EXPECT_EQ(disk.Link(4), 2);
  EXPECT_EQ(disk.Link(2), 0);
  EXPECT_EQ(disk.Type(4), -1);
  EXPECT_EQ(ListProblems(), "");
  // Releasing the head again would link it to itself.
  std::vector<uint8_t> before = Disk().bytes();
  EXPECT_EQ(UnderHeaderLock([&] { return ReleaseBlock(SelectedSession(), 4); }), kZvListInconsistent);
  // Comparing the whole file shows that the refusal left both the block and the header unwritten.
  EXPECT_EQ(Disk().bytes(), before);

  int32_t block = 0;
  ASSERT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), kZvOk);
  EXPECT_EQ(block, 4);
  ASSERT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), kZvOk);
  EXPECT_EQ(block, 2);
}

TEST_F(BlockIoTest, ReleaseChecksTheBlockNumberAndGap) {
  Open(DbImage(kBlock, kRecord, 4));
  // The file has blocks 0 to 3. Block 0 is the header, 65536 is beyond the block numbers, and 6
  // lies two past the next new block, 4. The same 6 is accepted below, once the file has five
  // blocks.
  struct Case {
    int32_t block;
    int16_t status;
  } refused[] = {{0, kZvBadBlock}, {-1, kZvBadBlock}, {65536, kZvBadBlock}, {6, kZvBadBlock}};
  for (const Case& c : refused)
    EXPECT_EQ(UnderHeaderLock([&] { return ReleaseBlock(SelectedSession(), c.block); }), c.status)
        << "block " << c.block;
  EXPECT_EQ(Disk().BlockCount(), 4);

  ASSERT_EQ(UnderHeaderLock([&] { return ReleaseBlock(SelectedSession(), 4); }),
            kZvOk);  // the block just past the end extends the file
  EXPECT_EQ(Disk().BlockCount(), 5);
  EXPECT_EQ(Disk().HeaderLong(header::kFreeListHead), 4);
  // One block beyond that is allowed when the disk has room; the block between stays unused.
  ASSERT_EQ(UnderHeaderLock([&] { return ReleaseBlock(SelectedSession(), 6); }), kZvOk);
  EXPECT_EQ(Disk().BlockCount(), 7);
  // The new head 6 links to the former head 4. Block 5 came into being only through the growth,
  // was never released, and so is on no list.
  EXPECT_EQ(Disk().Link(6), 4);
  EXPECT_EQ(ListProblems(), "");
}

TEST_F(BlockIoTest, DosFailuresReachTheCallerUnchanged) {
  Open(DbImage(kBlock, kRecord, 3));
  const int16_t h = Lib().File.DosHandle();
  // The handle is closed behind the session's back, so that every later transfer on it must fail
  // in the DOS layer.
  DosCloseFile(h);
  std::vector<uint8_t> bytes(kBlock);
  int32_t count = kBlock;
  // The direct call on the closed handle supplies the expected status. TransferBlock must hand on
  // the same value and not replace it with one of its own.
  const int16_t dos_status = DosReadAt(h, kBlock, bytes.data(), count);
  ASSERT_NE(dos_status, kDosOk);
  EXPECT_EQ(TransferBlock(SelectedSession(), 1, 1, kNoLock), dos_status);
  count = kBlock;
  EXPECT_EQ(TransferBlock(SelectedSession(), 1, 0, kNoLock), DosWriteAt(h, kBlock, bytes.data(), count));
  // The session must not close it a second time.
  Lib().Slot(1).Free();
}

TEST_F(BlockIoTest, TakingOffTheFreeListFindsThePredecessor) {
  DbImage image(kBlock, kRecord, 8);
  image.ChainFree({3, 5, 7});
  Open(image);
  // Free blocks link forward only, so the operation has to walk from the head to find block 3,
  // which then takes over 5's link to 7.
  ASSERT_EQ(LinkBlock(SelectedSession(), 5, -1, 0, kNoLock), kZvOk);
  DiskView disk = Disk();
  EXPECT_EQ(disk.HeaderLong(header::kFreeListHead), 3);
  EXPECT_EQ(disk.Link(3), 7);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListCount), 2);

  std::vector<uint8_t> before = Disk().bytes();
  EXPECT_EQ(LinkBlock(SelectedSession(), 4, -1, 0, kNoLock),
            kZvBadBlockType);  // a zero block is not a free block
  EXPECT_EQ(Disk().bytes(), before);
}

TEST_F(BlockIoTest, ABlockNotOnTheFreeListIsReported) {
  DbImage image(kBlock, kRecord, 8);
  image.ChainFree({3, 5});
  FormatFreshBlock(image.Block(6), 6);  // free-looking, but on no list
  Open(image);
  std::vector<uint8_t> before = Disk().bytes();
  // Block 6 has the type of a free block, so its type does not give it away. The walk over 3 and 5
  // ends without meeting it, and that is what gets reported.
  EXPECT_EQ(LinkBlock(SelectedSession(), 6, -1, 0, kNoLock), kZvListInconsistent);
  EXPECT_EQ(Disk().bytes(), before);
}

TEST_F(BlockIoTest, DataListAppendsAndUnlinks) {
  DbImage image(kBlock, kRecord, 5);
  for (int32_t b : {1, 2, 3}) {
    image.FormatDataBlock(b);
  }
  // All three have free slots, so they are on the free-slot chain.
  StoreLong(image.Block(2), data_block::kNextSpaceBlock, 1);
  StoreLong(image.Block(1), data_block::kNextSpaceBlock, 3);
  // The space chain runs 2, 1, 3 and is separate from the data list, which is still empty at this
  // point.
  image.SetHeaderLong(header::kSpaceChainHead, 2);
  image.SetHeaderLong(header::kSpaceChainCount, 3);
  Open(image);

  // The arguments after the block are the list's type, 3 for data, and the action, 1 to put on and
  // 0 to take off.
  ASSERT_EQ(LinkBlock(SelectedSession(), 2, 3, 1, kNoLock), kZvOk);  // onto the empty list
  DiskView one = Disk();
  EXPECT_EQ(one.HeaderLong(header::kFirstDataBlock), 2);
  EXPECT_EQ(one.HeaderLong(header::kLastDataBlock), 2);
  EXPECT_EQ(one.HeaderLong(header::kDataBlockCount), 1);
  // In a data block the common link field serves as the previous link, so 0 in both directions
  // means a list of one.
  EXPECT_EQ(one.Link(2), 0);
  EXPECT_EQ(one.NextLink(2), 0);

  ASSERT_EQ(LinkBlock(SelectedSession(), 1, 3, 1, kNoLock), kZvOk);
  ASSERT_EQ(LinkBlock(SelectedSession(), 3, 3, 1, kNoLock), kZvOk);
  DiskView three = Disk();
  EXPECT_EQ(three.HeaderLong(header::kFirstDataBlock), 2);
  EXPECT_EQ(three.HeaderLong(header::kLastDataBlock), 3);
  // New blocks go to the end, so the order is 2, 1, 3, and the links must agree in both
  // directions: 2 to 1 to 3 forward, 3 to 1 to 2 back.
  EXPECT_EQ(three.NextLink(2), 1);
  EXPECT_EQ(three.Link(1), 2);
  EXPECT_EQ(three.NextLink(1), 3);
  EXPECT_EQ(three.Link(3), 1);
  EXPECT_EQ(three.HeaderLong(header::kDataBlockCount), 3);
  EXPECT_EQ(ListProblems(), "");

  ASSERT_EQ(LinkBlock(SelectedSession(), 1, 3, 0, kNoLock), kZvOk);  // the middle
  DiskView two = Disk();
  // With 1 gone its two neighbours must point at each other; changing just one side would leave
  // the list broken in the other direction.
  EXPECT_EQ(two.NextLink(2), 3);
  EXPECT_EQ(two.Link(3), 2);
  EXPECT_EQ(ListProblems(), "");
  ASSERT_EQ(LinkBlock(SelectedSession(), 2, 3, 0, kNoLock), kZvOk);  // the first
  ASSERT_EQ(LinkBlock(SelectedSession(), 3, 3, 0, kNoLock), kZvOk);  // the last and only
  DiskView none = Disk();
  EXPECT_EQ(none.HeaderLong(header::kFirstDataBlock), 0);
  EXPECT_EQ(none.HeaderLong(header::kLastDataBlock), 0);
  EXPECT_EQ(none.HeaderLong(header::kDataBlockCount), 0);
  // Taking a block off the data list does not free it: the type stays 3 and the block joins no
  // other list.
  EXPECT_EQ(none.Type(3), 3);
  EXPECT_EQ(ListProblems(), "");
}

TEST_F(BlockIoTest, AnIndexBlockListKeepsItsEndsInTheDirectoryEntry) {
  DbImage image(kBlock, kRecord, 4);
  StoreWord(image.Block(1), block_header::kType, TypeCode(BlockType::kIndexDirectory));
  Open(image);
  // The first directory entry of block 1, as a position in the file and not an offset in the
  // block.
  const int64_t entry = BlockFilePosition(1, kBlock) + static_cast<int64_t>(index_dir::kEntries);
  // The list is described by the position of its last-block field alone; the checks below show
  // that the first-block field is kept up to date as well.
  const DoubleList index_blocks{entry + static_cast<int64_t>(index_entry::kLastIndexBlock)};
  ASSERT_EQ(
      LinkDoubleListBlock(SelectedSession(), 2, TypeCode(BlockType::kLeafNode), 1, kNoLock, index_blocks),
      kZvOk);
  ASSERT_EQ(
      LinkDoubleListBlock(SelectedSession(), 3, TypeCode(BlockType::kDupPool), 1, kNoLock, index_blocks),
      kZvOk);
  DiskView disk = Disk();
  const auto at = static_cast<size_t>(index_dir::kEntries);
  EXPECT_EQ(LoadLong(disk.Block(1), at + index_entry::kLastIndexBlock), 3);
  EXPECT_EQ(LoadLong(disk.Block(1), at + index_entry::kFirstIndexBlock), 2);
  // Blocks 2 and 3 were zero in the image, so linking is what stamped the types. One list can hold
  // blocks of different types, here 7 and 8.
  EXPECT_EQ(disk.Type(2), 7);
  EXPECT_EQ(disk.Type(3), 8);
  EXPECT_EQ(disk.NextLink(2), 3);
  EXPECT_EQ(disk.Link(3), 2);
  EXPECT_EQ(disk.HeaderLong(header::kDataBlockCount), 0);  // the data list is another list

  // Taking a block off needs its own type.
  EXPECT_EQ(
      LinkDoubleListBlock(SelectedSession(), 2, TypeCode(BlockType::kInnerNode), 0, kNoLock, index_blocks),
      kZvBadBlockType);
  ASSERT_EQ(
      LinkDoubleListBlock(SelectedSession(), 2, TypeCode(BlockType::kLeafNode), 0, kNoLock, index_blocks),
      kZvOk);
  // Block 3 moves up to first, so the entry names it at both ends and its previous link becomes 0.
  EXPECT_EQ(LoadLong(Disk().Block(1), at + index_entry::kFirstIndexBlock), 3);
  EXPECT_EQ(Disk().Link(3), 0);
}

TEST_F(BlockIoTest, AFreshDataBlockIsNotOnTheList) {
  DbImage image(kBlock, kRecord, 3);
  image.FormatDataBlock(1);  // both links hold its own number
  image.FormatDataBlock(2);
  image.ChainData({2});
  Open(image);
  std::vector<uint8_t> before = Disk().bytes();
  // The type is right, so the links must give it away. With both links on itself the block counts
  // as unlisted, kZvListInconsistent; a next link alone to itself is kZvListLoop in
  // DamagedDataListsGiveAStatus.
  EXPECT_EQ(LinkBlock(SelectedSession(), 1, 3, 0, kNoLock), kZvListInconsistent);
  EXPECT_EQ(Disk().bytes(), before);
}

TEST_F(BlockIoTest, LinkRefusesUnknownListsAndBlockNumbers) {
  Open(DbImage(kBlock, kRecord, 3));
  // LinkBlock takes the types -1, 1 and 3 in these tests. Type 7 belongs to an index's list, which
  // needs LinkDoubleListBlock and the position of its ends.
  EXPECT_EQ(LinkBlock(SelectedSession(), 1, 2, 1, kNoLock), kZvBadBlockType);
  EXPECT_EQ(LinkBlock(SelectedSession(), 1, 7, 0, kNoLock), kZvBadBlockType);
  EXPECT_EQ(LinkBlock(SelectedSession(), 0, -1, 1, kNoLock), kZvBadBlock);
  EXPECT_EQ(LinkBlock(SelectedSession(), 70000, 3, 1, kNoLock), kZvBadBlock);
  // Unlike ReleaseBlock, which extends the file for the block just past its end, linking requires
  // the block to exist.
  EXPECT_EQ(LinkBlock(SelectedSession(), 3, -1, 1, kNoLock), kZvBadBlock);  // past the end of the file
}

TEST_F(BlockIoTest, DictionaryListKeepsItsOwnHeadAndCount) {
  DbImage image(kBlock, kRecord, 4);
  Open(image);
  ASSERT_EQ(LinkBlock(SelectedSession(), 3, 1, 1, kNoLock), kZvOk);
  ASSERT_EQ(LinkBlock(SelectedSession(), 2, 1, 1, kNoLock), kZvOk);
  DiskView disk = Disk();
  EXPECT_EQ(disk.HeaderLong(header::kDictBlockHead), 2);
  EXPECT_EQ(disk.HeaderLong(header::kDictBlockCount), 2);
  // Dictionary blocks are put on at the head, as in the free list: 3 first, then 2 in front of it.
  EXPECT_EQ(disk.Link(2), 3);
  EXPECT_EQ(disk.Type(2), 1);
  EXPECT_EQ(disk.HeaderLong(header::kFreeListHead), 0);
  ASSERT_EQ(LinkBlock(SelectedSession(), 3, 1, 0, kNoLock), kZvOk);
  // Block 3 was the last of the list, so its predecessor 2 takes over the link 0 and becomes the
  // end.
  EXPECT_EQ(Disk().Link(2), 0);
  EXPECT_EQ(Disk().HeaderLong(header::kDictBlockCount), 1);
  EXPECT_EQ(ListProblems(), "");
}

// Damaged links end the operation with a status and leave the file as it was.
TEST_F(BlockIoTest, DamagedFreeListsGiveAStatusNotAHang) {
  struct Case {
    const char* what;
    // The target 5 is searched from head 2. Link 40 is a possible block number but lies outside a
    // file of 6 blocks, giving kZvBadBlock; 70000 is no block number at all, giving
    // kZvListInconsistent. In the cycle 2, 3, 4, 2 the walk never reaches 5 and must stop by
    // itself.
    std::vector<std::pair<int32_t, int32_t>> links;  // block -> BlockLink
    int32_t head;
    int32_t unlink;
    int16_t status;
  } cases[] = {
      {"link outside the file", {{2, 3}, {3, 40}}, 2, 5, kZvBadBlock},
      {"link out of range", {{2, 70000}}, 2, 5, kZvListInconsistent},
      {"link to itself", {{2, 3}, {3, 3}}, 2, 5, kZvListLoop},
      {"cycle", {{2, 3}, {3, 4}, {4, 2}}, 2, 5, kZvListLoop},
      {"target links to itself", {{2, 5}, {5, 5}}, 2, 5, kZvListLoop},
  };
  OpenForRewrites();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbImage image(kBlock, kRecord, 6);
    FormatFreshBlock(image.Block(5), 5);
    // Formatting leaves block 5 linked to itself, so the link is set to 0 to make it a proper end
    // of list. The last case overwrites it again to damage the target.
    StoreLong(image.Block(5), block_header::kLink, 0);
    for (auto [block, link] : c.links) {
      FormatFreshBlock(image.Block(block), block);
      StoreLong(image.Block(block), block_header::kLink, link);
    }
    image.SetHeaderLong(header::kFreeListHead, c.head);
    image.SetHeaderLong(header::kFreeListCount, 3);
    // The handle stays open across the rewrite, so the operation must find the new header and
    // links in the file.
    image.WriteTo(path_);
    std::vector<uint8_t> before = DbImage::ReadFile(path_);
    EXPECT_EQ(LinkBlock(SelectedSession(), c.unlink, -1, 0, kNoLock), c.status);
    EXPECT_EQ(Disk().bytes(), before);
  }
}

TEST_F(BlockIoTest, AllocationNeverHandsOutABlockInUse) {
  struct Case {
    const char* what;
    // The file has 4 blocks. Head 9 is a possible number outside the file and 0x10000 is the first
    // number out of range; both give the same status here.
    int32_t head;
    int16_t status;
  } cases[] = {
      {"head is a data block", 2, kZvBadBlockType},
      {"head beyond the file", 9, kZvBadBlock},
      {"head beyond the block numbers", 0x10000, kZvBadBlock},
  };
  OpenForRewrites();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbImage image(kBlock, kRecord, 4);
    image.FormatDataBlock(2);
    // The stored record is what would be lost if the damaged head made the allocation clear and
    // hand out block 2.
    image.StoreRecord(2, 0, std::vector<uint8_t>(kRecord, 'r'));
    image.ChainData({2});
    image.SetHeaderLong(header::kFreeListHead, c.head);
    image.SetHeaderLong(header::kFreeListCount, 1);
    image.WriteTo(path_);
    std::vector<uint8_t> before = DbImage::ReadFile(path_);
    // The odd start value shows that a failed allocation leaves the caller's variable alone.
    int32_t block = -5;
    EXPECT_EQ(UnderHeaderLock([&] { return AllocateBlock(SelectedSession(), block); }), c.status);
    EXPECT_EQ(block, -5);
    EXPECT_EQ(Disk().bytes(), before);
  }
}

TEST_F(BlockIoTest, DamagedDataListsGiveAStatus) {
  struct Case {
    const char* what;
    // Block 2 follows block 1 in a good list before the links are changed. In the third case it
    // names 3 as its previous block, while 3's next link is 0 and not 2.
    int32_t prev;
    int32_t next;
    int16_t status;
  } cases[] = {
      {"previous link outside the file", 30, 0, kZvBadBlock},
      {"next link to itself", 0, 2, kZvListLoop},
      {"previous block does not point back", 3, 0, kZvListInconsistent},
  };
  OpenForRewrites();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbImage image(kBlock, kRecord, 4);
    for (int32_t b : {1, 2, 3}) {
      image.FormatDataBlock(b);
    }
    image.ChainData({1, 2});
    image.FormatDataBlock(3);
    // Formatting leaves block 3's next link on itself; 0 makes it a plain end, so that the
    // mismatch with block 2 is the one fault of the third case.
    StoreLong(image.Block(3), data_block::kNextDataBlock, 0);
    StoreLong(image.Block(2), data_block::kPrevDataBlock, c.prev);
    StoreLong(image.Block(2), data_block::kNextDataBlock, c.next);
    image.WriteTo(path_);
    std::vector<uint8_t> before = DbImage::ReadFile(path_);
    EXPECT_EQ(LinkBlock(SelectedSession(), 2, 3, 0, kNoLock), c.status);
    EXPECT_EQ(Disk().bytes(), before);
  }
}

TEST_F(BlockIoTest, TransferMovesWholeBlocksThroughTheBuffer) {
  DbImage image(kBlock, kRecord, 3);
  std::fill(image.Block(2).begin(), image.Block(2).end(), uint8_t{0x42});
  Open(image);
  // The 1 reads from the file into the buffer and a 0 writes the buffer out. An unlock with no
  // lock held must not turn a good read into an error.
  ASSERT_EQ(TransferBlock(SelectedSession(), 2, 1, kUnlockOnly), kZvOk);  // mode 5 without a lock held
  std::span<uint8_t> buffer = BlockBufferBytes();
  EXPECT_EQ(buffer[0], 0x42);
  EXPECT_EQ(buffer[kBlock - 1], 0x42);
  // The span is the transfer buffer itself, so the changed byte goes out with the next write, here
  // to block 1 instead of block 2.
  buffer[7] = 0x99;
  ASSERT_EQ(TransferBlock(SelectedSession(), 1, 0, kLockWaitUnlock), kZvOk);
  EXPECT_EQ(Disk().Block(1)[7], 0x99);
  EXPECT_EQ(Disk().Block(1)[0], 0x42);

  EXPECT_EQ(TransferBlock(SelectedSession(), 3, 1, kNoLock), kZvBadBlock);  // past the end: a short read
  EXPECT_EQ(TransferBlock(SelectedSession(), -1, 1, kNoLock), kZvBadBlock);
  EXPECT_EQ(TransferBlock(SelectedSession(), 65536, 0, kNoLock), kZvBadBlock);
  // Neither the short read nor the refused write may have made the file longer.
  EXPECT_EQ(Disk().BlockCount(), 3);
}

TEST_F(BlockIoTest, RegionsSwapAndCopy) {
  DbImage image(kBlock, kRecord, 2);
  StoreLong(image.Block(1), 10, 0x11111111);
  StoreLong(image.Block(1), 14, 0x22222222);
  StoreLong(image.Block(1), 100, 0x33333333);
  StoreLong(image.Block(1), 104, 0x44444444);
  Open(image);
  const int16_t h = Lib().File.DosHandle();
  // Two swaps of 4 bytes: offset 10 with 100, then 204 with 104. The second pair starts 4 bytes
  // into the regions given as 200 and 100.
  ASSERT_EQ(SwapRegionPairs(h, kBlock + 10, kBlock + 100, kBlock + 200, 4), kZvOk);
  DiskView swapped = Disk();
  EXPECT_EQ(LoadLong(swapped.Block(1), 10), 0x33333333);
  EXPECT_EQ(LoadLong(swapped.Block(1), 100), 0x11111111);
  EXPECT_EQ(LoadLong(swapped.Block(1), 204), 0x44444444);  // c + 4 <-> b + 4
  // Offset 204 was zero before the swap, and that zero has come to 104.
  EXPECT_EQ(LoadLong(swapped.Block(1), 104), 0);
  // Copies 4 bytes from 200 to 300, then the next 4, from 204, to 404. The second argument is the
  // source and the other two are targets.
  ASSERT_EQ(CopyRegionPairs(h, kBlock + 300, kBlock + 200, kBlock + 400, 4), kZvOk);
  DiskView copied = Disk();
  EXPECT_EQ(LoadLong(copied.Block(1), 300), 0);
  EXPECT_EQ(LoadLong(copied.Block(1), 404), 0x44444444);
  EXPECT_EQ(LoadLong(copied.Block(1), 204), 0x44444444);  // the source stays
}

TEST_F(BlockIoTest, FreeSlotScanMarksTheChain) {
  DbImage image(kBlock, kRecord, 2);
  image.FormatDataBlock(1);
  image.StoreRecord(1, 0, std::vector<uint8_t>(kRecord, 'a'));
  image.StoreRecord(1, 1, std::vector<uint8_t>(kRecord, 'b'));
  Open(image);
  // The scan and IsSlotFree work on the block in the buffer, so it has to be read first.
  ASSERT_EQ(TransferBlock(SelectedSession(), 1, 1, kNoLock), kZvOk);
  int32_t slots = 0, free_count = 0, remainder = 0;
  ASSERT_EQ(ScanFreeSlots(SelectedSession(), slots, free_count, remainder), kZvOk);
  EXPECT_EQ(slots, 7);
  // Two of the 7 slots hold records, which leaves slots 2 to 6 free.
  EXPECT_EQ(free_count, 5);
  EXPECT_EQ(remainder, (512 - 20) % 64);
  // 0 means in use and -1 free. The answers come after the scan, which marks the slots it meets on
  // the chain.
  EXPECT_EQ(IsSlotFree(SelectedSession(), SlotOffset(0, kRecord)), 0);
  EXPECT_EQ(IsSlotFree(SelectedSession(), SlotOffset(1, kRecord)), 0);
  for (int32_t k = 2; k < 7; ++k)
    EXPECT_EQ(IsSlotFree(SelectedSession(), SlotOffset(k, kRecord)), -1) << k;

  // A chain that loops back, or leaves the slots, is reported.
  std::span<uint8_t> block = BlockBufferBytes();
  // Slots 3 and 6 are both on the free chain, so a link from 6 back to 3 closes a ring. The damage
  // is made in the buffer alone, and each case overwrites the same link.
  StoreLong(block, static_cast<size_t>(SlotOffset(6, kRecord)) + slot::kLink, SlotOffset(3, kRecord));
  EXPECT_EQ(ScanFreeSlots(SelectedSession(), slots, free_count, remainder), kZvListLoop);
  // Slot 7 would start right after the last one, in the 44 bytes left over, so its offset is out
  // of range.
  StoreLong(block, static_cast<size_t>(SlotOffset(6, kRecord)) + slot::kLink, SlotOffset(7, kRecord));
  EXPECT_EQ(ScanFreeSlots(SelectedSession(), slots, free_count, remainder), kZvListInconsistent);
  // Offset 21 lies inside the block but is not the start of a slot.
  StoreLong(block, static_cast<size_t>(SlotOffset(6, kRecord)) + slot::kLink, 21);
  EXPECT_EQ(ScanFreeSlots(SelectedSession(), slots, free_count, remainder), kZvListInconsistent);
}

TEST_F(BlockIoTest, BuffersOnlyGrow) {
  LibraryState& lib = Lib();
  ASSERT_EQ(EnsureBuffer(lib.BlockBuffer, 2048, kMemConventionalOnly), kZvOk);
  const int16_t grown = lib.BlockBuffer;
  EXPECT_GE(MemBlockSize(grown), 2048);
  // A smaller request must keep the same memory block: shrinking it would break an open file with
  // larger blocks that shares the buffer.
  ASSERT_EQ(EnsureBuffer(lib.BlockBuffer, 512, kMemConventionalOnly), kZvOk);
  EXPECT_EQ(lib.BlockBuffer, grown);
  EXPECT_GE(MemBlockSize(lib.BlockBuffer), 2048);
}

TEST(DiskFree, ReportsTheFileSystemOfTheFilesDirectory) {
  TempDir dir;
  // The keyword struct is needed because a function has the same name.
  struct statvfs fs {};
  ASSERT_EQ(statvfs(dir.dir().c_str(), &fs), 0);
  // f_bavail counts units of f_frsize that ordinary users can still take. The product is made in
  // 64 bits so that large disks do not overflow.
  const int64_t expected = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
  // The file does not exist, so the answer has to come from its directory.
  const int64_t got = DiskFreeBytes(dir.Path("NOFILE.DAT"));
  // Other programs write to the same disk meanwhile: allow 64 MB of drift.
  EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 64.0 * 1024 * 1024);
  // A digit is not a drive letter, so there is no disk to ask and the result is -1, which no real
  // amount of free space can be.
  EXPECT_EQ(DiskFreeBytes("1:\\X.DAT"), -1);
}

}  // namespace
}  // namespace zolva
