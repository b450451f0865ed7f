// Memory blocks in emulated expanded memory and in the conventional-memory budget. Built into the tests of
// both builds of the layer: 10 blocks (zvbench) and 100 blocks with EmsInfo (kovademo).
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dosio/dosio.h"

namespace {

#ifdef DOSIO_EMS_INFO
// Drives the memory block calls with pools of known size: each test sets the sizes through
// environment variables, allocates by mode, and checks the block number, the size handed back by
// reference and the free conventional count. Blocks and pools are state of the whole process, so
// the fixture frees everything before and after each test, and a test that needs other sizes calls
// Configure again. Block numbers run from 1 to kBlocks, and 0 means the allocation failed.
constexpr int kBlocks = 100;
#else
constexpr int kBlocks = 10;
#endif

class MemoryBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemFreeAll();
    Configure("256", "448");
  }
  void TearDown() override {
    MemFreeAll();
    // Left set, the last sizes would stay in the environment for whatever runs later in the same
    // process.
    unsetenv("DOSIO_EMS_PAGES");
    unsetenv("DOSIO_CONVENTIONAL_KB");
  }
  // The memory is looked at again at the first allocation after MemFreeAll.
  static void Configure(const char* ems_pages, const char* conventional_kb) {
    MemFreeAll();
    setenv("DOSIO_EMS_PAGES", ems_pages, 1);
    setenv("DOSIO_CONVENTIONAL_KB", conventional_kb, 1);
  }
};

TEST_F(MemoryBlocksTest, SizesAreRoundedToPagesOrParagraphs) {
  struct Case {
    int32_t size;
    int16_t mode;
    // Expanded blocks go up to whole pages of 16384 bytes, so 20000 takes 2 pages, 32768.
    // Conventional ones go up to 16-byte paragraphs, so 20001 takes 1251 of them, 20016.
    int32_t allocated;
    // True when the rounded size is charged to the conventional budget. 65537 bytes would need 5
    // pages, so that case falls back although 256 pages are free.
    bool conventional;
  };
  for (const Case& c :
       {Case{20000, kMemExpandedOrConventional, 32768, false}, Case{1, kMemExpandedOnly, 16384, false},
        Case{65536, kMemExpandedOnly, 65536, false}, Case{20000, kMemConventionalOnly, 20000, true},
        Case{20001, kMemConventionalOnly, 20016, true},
        Case{65537, kMemExpandedOrConventional, 65552, true}}) {
    SCOPED_TRACE(c.size);
    int32_t free_before = MemFreeConventional();
    // MemAlloc takes the size by reference and rewrites it when it fails, so it gets a copy and
    // not the table's value.
    int32_t size = c.size;
    int16_t block = MemAlloc(size, c.mode);
    ASSERT_GE(block, 1);
    ASSERT_LE(block, kBlocks);
    EXPECT_EQ(size, c.size) << "unchanged on success";
    EXPECT_EQ(MemBlockSize(block), c.allocated);
    EXPECT_EQ(MemFreeConventional(), free_before - (c.conventional ? c.allocated : 0));
    EXPECT_NE(MemMap(block), nullptr);
    EXPECT_EQ(MemFree(block), 0);
    EXPECT_EQ(MemFreeConventional(), free_before);
  }
}

TEST_F(MemoryBlocksTest, TheTableAndBadArguments) {
  int32_t size = 0;
  EXPECT_EQ(MemAlloc(size, kMemConventionalOnly), 0);
  EXPECT_EQ(DosLastError(), kDosBadArgument);
  size = 16;
  EXPECT_EQ(MemAlloc(size, 3), 0) << "no such mode";

  // One paragraph per block keeps the budget far from its end (100 * 16 is 1600 bytes), so only
  // the table can run out.
  for (int i = 1; i <= kBlocks; ++i) {
    size = 16;
    ASSERT_EQ(MemAlloc(size, kMemConventionalOnly), i);
  }
  size = 16;
  EXPECT_EQ(MemAlloc(size, kMemConventionalOnly), 0);
  EXPECT_EQ(DosLastError(), kDosTableFull);
  EXPECT_EQ(MemFree(3), 0);
  size = 16;
  EXPECT_EQ(MemAlloc(size, kMemConventionalOnly), 3) << "the freed entry is used again";

  MemFreeAll();
  // 0, -1 and kBlocks + 1 lie outside the table; 1, 3 and kBlocks are good numbers whose blocks
  // were just freed. Both kinds must give the same answers.
  for (int16_t number : {0, 1, 3, kBlocks, kBlocks + 1, -1}) {
    EXPECT_EQ(MemMap(number), nullptr) << number;
    EXPECT_EQ(MemBlockSize(number), 0) << number;
    EXPECT_EQ(MemFree(number), kDosBadArgument) << number;
  }
}

TEST_F(MemoryBlocksTest, ExpandedRequestsFallBackOrFailWithWhatCouldBeHad) {
  Configure("3", "448");
  int32_t size = 65536;
  int16_t big = MemAlloc(size, kMemExpandedOnly);
  EXPECT_EQ(big, 0) << "4 pages asked, 3 free";
  EXPECT_EQ(size, 3 * 16384);

  int32_t free_before = MemFreeConventional();
  // The failed call left 49152 here, so the request has to be set again before each new call.
  size = 65536;
  big = MemAlloc(size, kMemExpandedOrConventional);
  ASSERT_NE(big, 0);
  EXPECT_EQ(MemFreeConventional(), free_before - 65536) << "mode 0 took conventional memory";

  size = 40000;
  // 40000 bytes round up to 3 pages, the whole pool. This works only if neither the refused
  // request nor the conventional fallback above kept a page.
  int16_t expanded = MemAlloc(size, kMemExpandedOnly);
  ASSERT_NE(expanded, 0);
  EXPECT_EQ(MemBlockSize(expanded), 49152);
  size = 1;
  EXPECT_EQ(MemAlloc(size, kMemExpandedOnly), 0);
  EXPECT_EQ(size, 0) << "no free pages left";
  EXPECT_EQ(MemFree(expanded), 0);
  size = 1;
  EXPECT_NE(MemAlloc(size, kMemExpandedOnly), 0) << "its pages went back to the pool";

  // A block of more than 4 pages cannot be mapped in the 64 KB frame.
  Configure("256", "448");
  size = 70000;
  EXPECT_EQ(MemAlloc(size, kMemExpandedOnly), 0);
  // 70000 bytes need 5 pages. With 256 free, the size reported is the frame's limit of 4 pages and
  // not what the pool holds.
  EXPECT_EQ(size, 65536);

  Configure("0", "448");
  size = 100;
  EXPECT_EQ(MemAlloc(size, kMemExpandedOnly), 0) << "no expanded memory at all";
  EXPECT_EQ(size, 0);
  size = 100;
  EXPECT_NE(MemAlloc(size, kMemExpandedOrConventional), 0);
}

TEST_F(MemoryBlocksTest, ConventionalMemoryHasABudget) {
  Configure("0", "64");
  // Nothing has been allocated since Configure, so the query itself has to see the new budget.
  EXPECT_EQ(MemFreeConventional(), 65536);
  int32_t size = 70000;
  EXPECT_EQ(MemAlloc(size, kMemConventionalOnly), 0);
  EXPECT_EQ(size, 65536) << "the largest free block";
  EXPECT_EQ(DosLastError(), 108) << "DOS's insufficient memory";
  size = 40000;
  int16_t block = MemAlloc(size, kMemConventionalOnly);
  ASSERT_NE(block, 0);
  size = 40000;
  EXPECT_EQ(MemAlloc(size, kMemExpandedOrConventional), 0);
  // 40000 is a multiple of 16 and is charged as it stands, which leaves 25536. With no pages
  // configured, the request has nowhere else to go.
  EXPECT_EQ(size, 65536 - 40000);
  MemFree(block);
  size = 40000;
  EXPECT_NE(MemAlloc(size, kMemConventionalOnly), 0);
}

TEST_F(MemoryBlocksTest, ExpandedBlocksShareThePageFrameAndKeepTheirContents) {
  int32_t size = 65536;
  int16_t first = MemAlloc(size, kMemExpandedOnly);
  size = 20000;
  int16_t second = MemAlloc(size, kMemExpandedOnly);
  size = 1000;
  int16_t conventional = MemAlloc(size, kMemConventionalOnly);
  ASSERT_TRUE(first != 0 && second != 0 && conventional != 0);

  auto* frame = static_cast<uint8_t*>(MemMap(first));
  std::memset(frame, 'a', 65536);
  auto* low = static_cast<uint8_t*>(MemMap(conventional));
  std::memset(low, 'c', 1000);
  // Mapping the second block puts its pages where the first block's were. A pointer from MemMap
  // therefore shows whichever expanded block was mapped last, and a block must be mapped again
  // before it is used.
  EXPECT_EQ(MemMap(second), frame) << "the frame's address for every expanded block";
  std::memset(frame, 'b', 32768);
  ASSERT_EQ(MemMap(first), frame);
  // This address held 'b' while the second block was mapped. Reading 'a' shows that the two blocks
  // have separate storage behind the one frame.
  EXPECT_EQ(frame[0], 'a');
  EXPECT_EQ(frame[65535], 'a');
  ASSERT_EQ(MemMap(second), frame);
  EXPECT_EQ(frame[32767], 'b');
  EXPECT_EQ(static_cast<uint8_t*>(MemMap(conventional))[999], 'c');

#ifdef DOSIO_EMS_INFO
  int16_t version = 0, total = 0, free_pages = 0;
  void* page_frame = nullptr;
  ASSERT_EQ(EmsInfo(version, total, free_pages, page_frame), 0);
  EXPECT_EQ(version, 400);
  EXPECT_EQ(total, 256);
  // 65536 bytes take 4 pages and 20000 take 2; the conventional block takes none.
  EXPECT_EQ(free_pages, 256 - 4 - 2);
  EXPECT_EQ(page_frame, frame);
  Configure("0", "448");
  EXPECT_EQ(EmsInfo(version, total, free_pages, page_frame), -1);
#endif
}

TEST_F(MemoryBlocksTest, ForcedConventionalMemoryTurnsEveryRequestConventional) {
  // The switch lasts for the rest of the program, so a copy of this process tries it.
  pid_t child = fork();
  if (child == 0) {
    MemForceConventional();
    int32_t before = MemFreeConventional();
    int32_t size = 20000;
    int16_t block = MemAlloc(size, kMemExpandedOnly);
    // A failed expectation in the child would not reach the parent's results, so the exit status
    // carries the answer. A size of exactly 20000 shows paragraph rounding, as pages would give
    // 32768. _exit keeps the copy from running the parent's exit handlers.
    _exit(block != 0 && MemBlockSize(block) == 20000 && MemFreeConventional() == before - 20000 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
