// The start-up entry in the test's own process, on the headless host (nothing here ends the process).
#include "platform/host/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/pc/bus.h"
#include "platform/pc/host_link.h"
#include "platform/pc/sound.h"

namespace host {
namespace {

class SessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Finish();
    if (!script_.empty()) std::filesystem::remove(script_);
  }

  // Runs Start on the arguments; `rest` receives what it leaves for the program.
  int StartWith(std::vector<std::string> args,
                const ProgramInfo& program = {"session_test", "usage: session_test [options] FILE", true}) {
    args.insert(args.begin(), "session_test");
    storage_ = args;
    argv_.clear();
    for (std::string& a : storage_)
      argv_.push_back(a.data());
    argv_.push_back(nullptr);
    int argc = static_cast<int>(storage_.size());
    const int status = Start(argc, argv_.data(), program);
    rest.assign(argv_.begin() + 1, argv_.begin() + argc);
    return status;
  }

  std::string Script(const std::string& text) {
    script_ = (std::filesystem::temp_directory_path() / ("session_test_" + std::to_string(getpid()) + ".txt"))
                  .string();
    std::ofstream(script_) << text;
    return script_;
  }

  std::vector<std::string> rest;

 private:
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
  std::string script_;
};

TEST_F(SessionTest, HeadlessStartInstallsTheHostAndTheVirtualClock) {
  ASSERT_EQ(StartWith({"--headless", "A.PCX", "--scale", "3"}), kRun);
  EXPECT_EQ(rest, std::vector<std::string>{"A.PCX"});
  EXPECT_TRUE(Headless());
  EXPECT_EQ(platform::TimeOfDay(), 9 * 3600.0);

  // Each BIOS tick read polls the host, and each idle poll moves the virtual clock by 1 ms.
  const uint32_t start = platform::BiosTicks();
  for (int i = 0; i < 2000; ++i)
    pc::MemRead32(0x40, 0x6C);
  EXPECT_EQ(platform::TicksBetween(start, platform::BiosTicks()), 36u);

  pc::PlayNotes("L48N62L48N52");
  EXPECT_EQ(RecordedSound(), std::vector<std::string>{"L48N62L48N52"});

  Finish();
  EXPECT_FALSE(Headless());
  EXPECT_EQ(&platform::CurrentClock(), &platform::HostClock());
  EXPECT_TRUE(RecordedSound().empty());
}

TEST_F(SessionTest, ScriptedKeysReachTheKeyboardBios) {
  ASSERT_EQ(StartWith({"--headless", "--script", Script("wait 1\nkey x\nkey F1\nalt down\nkey q\n")}), kRun);
  struct Expected {
    uint8_t scan_code, character;
  } keys[] = {{0x2D, 'x'}, {0x3B, 0}, {0x10, 0}};
  for (const Expected& key : keys) {
    pc::Registers r;
    r.ax = 0x0000;  // wait for a key and take it
    pc::CallInterrupt(0x16, r);
    EXPECT_EQ(r.ax >> 8, key.scan_code);
    EXPECT_EQ(r.ax & 0xFF, key.character);
  }
  EXPECT_NE(pc::MemRead8(0x40, 0x17) & 0x08, 0) << "Alt is held";
}

TEST_F(SessionTest, HelpAndBadStartsGiveTheirStatus) {
  EXPECT_EQ(StartWith({"--help"}), 0);
  EXPECT_EQ(StartWith({"--headless", "--script", Script("wait 1\nwiggle\n")}), 2);
  EXPECT_EQ(StartWith({"--headless", "--script", "/nonexistent/s.txt"}), 2);
  EXPECT_EQ(StartWith({"--scale", "12"}), 2);
  EXPECT_FALSE(Headless());
}

// What is left after the host options is checked against what the program takes: options of its own,
// operands, and "--", after which everything is an operand (and stays for the program).
TEST_F(SessionTest, UnknownOptionsAndUnexpectedArgumentsAreRefused) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  const ProgramInfo files{"viewer", "usage: viewer [options] [--list] FILE...", true, "--list --all"};
  const ProgramInfo none{"panel", "usage: panel [options]"};
  struct Case {
    std::vector<std::string> args;
    const ProgramInfo* program;
    int status;
    std::vector<std::string> rest;  // when the program runs
  } cases[] = {
      {{"--headless", "--bogus", "A.PCX"}, &files, 2, {}},
      {{"--headless", "-x"}, &files, 2, {}},
      {{"--headless", "--list", "--all", "A.PCX"}, &files, kRun, {"--list", "--all", "A.PCX"}},
      {{"--headless", "--", "--bogus", "--headless", "-"},
       &files,
       kRun,
       {"--", "--bogus", "--headless", "-"}},
      {{"--headless", "-", "A.PCX"}, &files, kRun, {"-", "A.PCX"}},
      {{"--headless"}, &none, kRun, {}},
      {{"--headless", "--"}, &none, kRun, {"--"}},
      {{"--headless", "A.PCX"}, &none, 2, {}},
      {{"--headless", "--", "A.PCX"}, &none, 2, {}},
      {{"--headless", "--list"}, &none, 2, {}},
      {{"--headless", "--script", dir}, &none, 2, {}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args)
      joined += a + " ";
    SCOPED_TRACE(std::string(c.program->name) + ": " + joined);
    EXPECT_EQ(StartWith(c.args, *c.program), c.status);
    if (c.status == kRun) {
      EXPECT_EQ(rest, c.rest);
    }
    Finish();
  }
}

}  // namespace
}  // namespace host
