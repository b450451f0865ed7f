/*
 * Exercises the life cycle of the shared state that Lib() returns: first start, shutdown, restart
 * and a start that fails. That state outlives a test, so the fixture's TearDown takes it back to
 * never initialised, and the tests compare status codes with the state's fields.
 */
#include "isam/api/library.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "dosio/dosio.h"
#include "isam/api/handles.h"
#include "isam/format/status.h"
#include "isam/storage/locking.h"
#include "isam/storage/state.h"

namespace zolva {
namespace {

class LibraryTest : public ::testing::Test {
 protected:
  // ShutdownLibrary leaves InitState at kAllClosed and keeps the table size, so these fields are
  // set back by hand; the first test asserts kNeverInitialised before it does anything else.
  void TearDown() override {
    ShutdownLibrary();
    LibraryState& lib = Lib();
    lib.InitState = kNeverInitialised;
    lib.MaxHandles = kDefaultMaxHandles;
    lib.BufferMemoryMode = 0;
    DosShutdown();
  }
};

TEST_F(LibraryTest, StartsWithDefaultsAndEndsUntilTheNextStart) {
  ASSERT_EQ(Lib().InitState, kNeverInitialised);
  EXPECT_EQ(SelectHandleContext(1), kZvNotInitialised);
  // Set before the start: InitDefault puts the default timeout back, which the LockTimeout check
  // below relies on.
  ZvSetLockTimeout(999);
  ASSERT_EQ(InitDefault(), kZvOk);
  LibraryState& lib = Lib();
  EXPECT_EQ(lib.InitState, kReady);
  EXPECT_EQ(lib.MaxHandles, 4);
  EXPECT_EQ(lib.Handles.size(), 4u);
  EXPECT_EQ(lib.OpenHandles, 0);
  EXPECT_EQ(lib.LockTimeout, kDefaultLockTimeout);
  EXPECT_EQ(lib.SignatureText, "Varneck Development Corp. Zolva ISAM Version 1.00");
  EXPECT_GE(BlockBufferBytes().size(), 512u);
  EXPECT_GE(WorkBufferBytes().size(), 512u);
  for (HandleSlot& slot : lib.Handles) {
    EXPECT_FALSE(slot.InUse());
    EXPECT_EQ(slot.LockListCount, 0);
  }
  EXPECT_EQ(SelectHandleContext(1), kZvBadHandle);  // ready, but the slot is free

  ShutdownLibrary();
  EXPECT_EQ(lib.InitState, kAllClosed);
  EXPECT_EQ(lib.BlockBuffer, 0);
  EXPECT_EQ(SelectHandleContext(1), kZvNotInitialised);
}

TEST_F(LibraryTest, ARestartKeepsTheTableSizeAndTheSignature) {
  Lib().SignatureText = "Own text";
  ASSERT_EQ(InitLibrary(7), kZvOk);
  ShutdownLibrary();
  ASSERT_EQ(InitDefault(), kZvOk);
  EXPECT_EQ(Lib().MaxHandles, 7);
  EXPECT_EQ(Lib().Handles.size(), 7u);
  EXPECT_EQ(Lib().SignatureText, "Own text");
  // TearDown does not touch the signature, so it is cleared here to keep this text out of later
  // tests.
  Lib().SignatureText.clear();
}

TEST_F(LibraryTest, AMissingBufferLeavesTheLibraryUninitialised) {
  // Expanded memory only, with no expanded memory present.
  setenv("DOSIO_EMS_PAGES", "0", 1);
  MemFreeAll();
  Lib().BufferMemoryMode = kMemExpandedOnly;
  const int16_t rc = InitDefault();
  unsetenv("DOSIO_EMS_PAGES");
  EXPECT_NE(rc, kZvOk);
  EXPECT_EQ(rc, DosLastError());
  EXPECT_EQ(Lib().InitState, kNeverInitialised);
  EXPECT_EQ(Lib().BlockBuffer, 0);
  EXPECT_EQ(Lib().WorkBuffer, 0);
  MemFreeAll();
}

}  // namespace
}  // namespace zolva
