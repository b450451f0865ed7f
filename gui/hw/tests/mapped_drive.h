// A temporary host directory mapped as drive D: for the duration of a test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gui/hw/dos_services.h"
#include "platform/drives.h"

namespace kova {

// Gives a test a fresh host directory that the drive map knows as D:, filled and read back through
// paths relative to its root. The environment variable is changed before each ReloadDriveMap, in
// set-up and in tear-down, so the mapping ends with the test.
class MappedDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gui_hw_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = std::filesystem::canonical(pattern);
    saved_cwd_ = std::filesystem::current_path();
    ASSERT_EQ(setenv("KOVA_DRIVE_D", root_.c_str(), 1), 0);
    platform::ReloadDriveMap();
  }
  void TearDown() override {
    // A test may have moved into the mapped tree, so the old working directory comes back before
    // the tree is deleted.
    std::filesystem::current_path(saved_cwd_);
    unsetenv("KOVA_DRIVE_D");
    platform::ReloadDriveMap();
    // Entries can be removed only from a directory that is writable and searchable, so the root
    // gets its owner rights back first.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& relative, const std::string& bytes = "") {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  void MakeReadOnly(const std::string& relative) {
    std::filesystem::permissions(root_ / relative, std::filesystem::perms::owner_read);
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path root_;
  std::filesystem::path saved_cwd_;
};

}  // namespace kova
