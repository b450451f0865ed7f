/*
 * Checks how ParseHostOptions splits a command line into host options and arguments left for the
 * program. Parse builds an argc and argv as main would get them, runs the parser and copies the
 * outcome into a Parsed value, which the tests compare.
 */
#include "host_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

struct Parsed {
  bool ok = false;
  HostOptions options;
  std::vector<std::string> rest;
  std::string error;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  // The pointers refer to the strings in args, which must not change size from here on. The parser
  // shortens this array in place, so what is left is copied into rest before args goes away.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  Parsed parsed;
  parsed.ok = ParseHostOptions(argc, argv.data(), parsed.options, parsed.error);
  for (int i = 1; i < argc; ++i)
    parsed.rest.emplace_back(argv[i]);
  // Checked after a refusal too, since the bad-value cases also come through here.
  EXPECT_EQ(argv[argc], nullptr);
  return parsed;
}

TEST(HostOptions, TakesItsOptionsAndLeavesTheProgramsInOrder) {
  Parsed p = Parse({"A.PCX", "--headless", "--script", "s.txt", "-x", "--scale=3", "--fullscreen", "B"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.headless);
  EXPECT_TRUE(p.options.fullscreen);
  EXPECT_FALSE(p.options.help);
  EXPECT_EQ(p.options.script_path, "s.txt");
  EXPECT_EQ(p.options.scale, 3);
  EXPECT_EQ(p.rest, (std::vector<std::string>{"A.PCX", "-x", "B"}));

  Parsed defaults = Parse({});
  ASSERT_TRUE(defaults.ok);
  EXPECT_FALSE(defaults.options.headless);
  EXPECT_EQ(defaults.options.scale, 2);
  EXPECT_TRUE(defaults.options.script_path.empty());

  // The -- ends the host's options and stays in the list, so the 9 after it is not refused
  // although it is out of range.
  Parsed stop = Parse({"--script=a", "--", "--headless", "--scale", "9"});
  ASSERT_TRUE(stop.ok) << stop.error;
  EXPECT_FALSE(stop.options.headless);
  EXPECT_EQ(stop.options.script_path, "a");
  EXPECT_EQ(stop.rest, (std::vector<std::string>{"--", "--headless", "--scale", "9"}));

  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_EQ(Parse({"--scalex"}).rest, std::vector<std::string>{"--scalex"});  // not ours
}

// A missing value and a wrong one give different texts. In the last case -1 is taken as the value
// of --scale, not as another option.
TEST(HostOptions, BadValuesAreRefusedWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--script"}, "--script needs a file name"},
      {{"--script="}, "--script needs a file name"},
      {{"--scale"}, "--scale needs a whole number from 1 to 8"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 8, not '0'"},
      {{"--scale", "9"}, "--scale needs a whole number from 1 to 8, not '9'"},
      {{"--scale=2x"}, "--scale needs a whole number from 1 to 8, not '2x'"},
      {{"--scale", "-1"}, "--scale needs a whole number from 1 to 8, not '-1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, c.message);
  }
}

}  // namespace
}  // namespace host
