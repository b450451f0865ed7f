/*
 * Checks the script parser by turning text into actions and each action back into a short string,
 * so that a whole script compares as one list. Parse expects success and describes the result in
 * order; the error tests call ParseScript directly, since they need the message and the action
 * list after a failure. Each description starts with the source line, which shows that line
 * numbers survive blank lines, comments and commands that expand to several actions.
 */
#include "script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace host {
namespace {

// One action as a short text, so that a whole parse compares as one list.
std::string Describe(const ScriptAction& a) {
  std::ostringstream out;
  out << a.line << ":";
  // There is no default case: a kind without a branch would leave just the line number and colon,
  // and the list comparison would fail.
  switch (a.kind) {
    case ActionKind::kMouse:
      out << "mouse " << a.x << "," << a.y;
      break;
    case ActionKind::kButtonDown:
      out << "down " << a.button;
      break;
    case ActionKind::kButtonUp:
      out << "up " << a.button;
      break;
    case ActionKind::kKey:
      // The casts make the stream print numbers; a byte-sized code would come out as a raw
      // character.
      out << "key " << int(a.key.scan_code) << "/" << int(a.key.character);
      break;
    case ActionKind::kAlt:
      out << "alt " << (a.down ? "down" : "up");
      break;
    case ActionKind::kWait:
      out << "wait " << a.ticks;
      break;
    case ActionKind::kSnap:
      out << "snap " << a.path;
      break;
    case ActionKind::kExpectPixel:
      out << "expect " << a.x << "," << a.y << "=" << a.attribute;
      break;
    case ActionKind::kQuit:
      out << "quit";
      break;
  }
  return out.str();
}

std::vector<std::string> Parse(std::string_view text) {
  std::vector<ScriptAction> actions;
  std::string error;
  // The parser's own message is printed on failure. The test goes on, so the list comparison in
  // the caller reports as well.
  EXPECT_TRUE(ParseScript(text, "t.script", actions, error)) << error;
  std::vector<std::string> described;
  for (const ScriptAction& a : actions)
    described.push_back(Describe(a));
  return described;
}

TEST(Script, EveryCommandBecomesItsActions) {
  // Covers the awkward spots of the syntax: a # after the mouse arguments starts a comment, but
  // after key or type it is the character itself; a carriage return before the newline is dropped;
  // leading blanks are skipped; and the last line needs no newline.
  const char* text =
      "# a comment line\n"
      "wait 5\n"
      "mouse 10 20   # trailing comment\n"
      "down left\n"
      "up right\n"
      "click 30 40\n"
      "click 1 2 right\n"
      "dblclick 5 6\n"
      "\n"
      "   key Enter\n"
      "key #\n"
      "type aB #\n"
      "alt down\r\n"
      "alt up\n"
      "snap out/screen.png\n"
      "expect-pixel 639 479 15\n"
      "quit";
  const std::vector<std::string> expected = {
      "2:wait 5",
      "3:mouse 10,20",
      "4:down 1",
      "5:up 2",
      "6:mouse 30,40",
      "6:down 1",
      "6:wait 2",
      "6:up 1",
      "7:mouse 1,2",
      "7:down 2",
      "7:wait 2",
      "7:up 2",
      "8:mouse 5,6",
      "8:down 1",
      "8:wait 2",
      "8:up 1",
      "8:wait 2",
      "8:down 1",
      "8:wait 2",
      "8:up 1",
      "10:key 28/13",
      "11:key 4/35",
      "12:key 30/97",
      "12:key 48/66",
      "12:key 57/32",
      "12:key 4/35",
      "13:alt down",
      "14:alt up",
      "15:snap out/screen.png",
      "16:expect 639,479=15",
      "17:quit",
  };
  EXPECT_EQ(Parse(text), expected);
}

TEST(Script, EmptyAndCommentOnlyScriptsHaveNoActions) {
  EXPECT_TRUE(Parse("").empty());
  // Lines holding only blanks or a tab count as empty too.
  EXPECT_TRUE(Parse("\n\n  # nothing\n\t\n").empty());
}

// The cases cover commands, numbers, argument counts, buttons, keys and text. Command names are
// case-sensitive, so "Wait" is unknown, and 16 is the first attribute refused, the range being
// 0..15.
TEST(Script, ErrorsNameTheLineAndTheProblem) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"wait 1\nclack 1 2\n", "t.script:2: unknown command 'clack'"},
      {"wait x\n", "t.script:1: bad number 'x'"},
      {"wait -3\n", "t.script:1: number -3 is out of range"},
      {"wait 1.5\n", "t.script:1: bad number '1.5'"},
      {"\n\nmouse 10\n", "t.script:3: 'mouse' takes 2 arguments, not 1"},
      {"mouse 1 2 3\n", "t.script:1: 'mouse' takes 2 arguments, not 3"},
      {"mouse 99999 2\n", "t.script:1: number 99999 is out of range"},
      {"down middle\n", "t.script:1: unknown button 'middle'"},
      {"click 1 2 centre\n", "t.script:1: unknown button 'centre'"},
      {"key\n", "t.script:1: 'key' needs a key name"},
      {"key F13\n", "t.script:1: unknown key name 'F13'"},
      {"key a b\n", "t.script:1: 'key' takes one key name"},
      {"type\n", "t.script:1: 'type' needs the text to type"},
      {"type caf\xc3\xa9\n", "t.script:1: 'type' cannot type"},
      {"alt sideways\n", "t.script:1: 'alt' takes down or up"},
      {"snap\n", "t.script:1: 'snap' takes 1 argument, not 0"},
      {"expect-pixel 1 2 16\n", "t.script:1: number 16 is out of range 0..15"},
      {"expect-pixel 1 2\n", "t.script:1: 'expect-pixel' takes 3 arguments, not 2"},
      {"quit now\n", "t.script:1: 'quit' takes 0 arguments, not 1"},
      {"Wait 1\n", "t.script:1: unknown command 'Wait'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "t.script", actions, error));
    // Only the start of the message is compared, so a case may leave out its tail.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    // A failed parse must leave no actions, even when earlier lines were good: "wait 1" before
    // "clack" is not kept.
    EXPECT_TRUE(actions.empty());
  }
}

TEST(Script, LoadReportsAMissingFile) {
  std::vector<ScriptAction> actions;
  std::string error;
  EXPECT_FALSE(LoadScript("/nonexistent/dir/x.script", actions, error));
  // The text may stand anywhere in the message; what surrounds it is not fixed here.
  EXPECT_NE(error.find("cannot read script /nonexistent/dir/x.script"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
