#include "script.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// Hold time of a scripted click and gap between the clicks of a double click, in ticks.
constexpr uint32_t kClickHoldTicks = 2;

// The largest coordinate and wait a script may give; anything above is surely a typing error.
constexpr long long kMaxCoordinate = 4095;
constexpr long long kMaxWaitTicks = 100000000;

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
      ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t')
      ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string_view StripComment(std::string_view text) {
  size_t hash = text.find('#');
  return hash == std::string_view::npos ? text : text.substr(0, hash);
}

class LineParser {
 public:
  LineParser(std::string_view source, int line, std::vector<ScriptAction>& out, std::string& error)
      : source_(source), line_(line), out_(out), error_(error) {}

  bool Parse(std::string_view text) {
    std::vector<std::string_view> first = SplitWords(text);
    if (first.empty() || first[0][0] == '#') return true;
    command_ = first[0];
    // "type" takes the rest of the line as written (a "#" in it is typed); "key" takes its first word
    // as written (so "key #" presses the hash key) and allows a comment after it.
    if (command_ == "type") {
      size_t start = static_cast<size_t>(first[0].data() - text.data()) + 4;
      if (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
      std::string_view typed = text.substr(start);
      if (typed.empty()) return Fail("'type' needs the text to type");
      for (char c : typed) {
        std::optional<KeyStroke> key = KeyForCharacter(c);
        if (!key) return Fail("'type' cannot type the character code " + std::to_string(uint8_t(c)));
        Add(ActionKind::kKey).key = *key;
      }
      return true;
    }
    if (command_ == "key") {
      if (first.size() < 2) return Fail("'key' needs a key name");
      std::optional<KeyStroke> key = KeyFromName(first[1]);
      if (!key) return Fail("unknown key name '" + std::string(first[1]) + "'");
      size_t after = static_cast<size_t>(first[1].data() + first[1].size() - text.data());
      if (!SplitWords(StripComment(text.substr(after))).empty()) return Fail("'key' takes one key name");
      Add(ActionKind::kKey).key = *key;
      return true;
    }
    words_ = SplitWords(StripComment(text));
    if (command_ == "wait") {
      uint32_t ticks = 0;
      if (!Arguments(1, 1) || !Number(1, 0, kMaxWaitTicks, ticks)) return false;
      Wait(ticks);
    } else if (command_ == "mouse") {
      int x = 0, y = 0;
      if (!Arguments(2, 2) || !Point(x, y)) return false;
      Move(x, y);
    } else if (command_ == "down" || command_ == "up") {
      int button = 0;
      if (!Arguments(1, 1) || !Button(1, button)) return false;
      Add(command_ == "down" ? ActionKind::kButtonDown : ActionKind::kButtonUp).button = button;
    } else if (command_ == "click") {
      int x = 0, y = 0, button = kLeftButton;
      if (!Arguments(2, 3) || !Point(x, y) || (words_.size() == 4 && !Button(3, button))) return false;
      Move(x, y);
      Click(button);
    } else if (command_ == "dblclick") {
      int x = 0, y = 0;
      if (!Arguments(2, 2) || !Point(x, y)) return false;
      Move(x, y);
      Click(kLeftButton);
      Wait(kClickHoldTicks);
      Click(kLeftButton);
    } else if (command_ == "alt") {
      if (!Arguments(1, 1)) return false;
      if (words_[1] != "down" && words_[1] != "up") return Fail("'alt' takes down or up");
      Add(ActionKind::kAlt).down = words_[1] == "down";
    } else if (command_ == "snap") {
      if (!Arguments(1, 1)) return false;
      Add(ActionKind::kSnap).path = std::string(words_[1]);
    } else if (command_ == "expect-pixel") {
      int x = 0, y = 0, attribute = 0;
      if (!Arguments(3, 3) || !Point(x, y) || !Number(3, 0, 15, attribute)) return false;
      ScriptAction& action = Add(ActionKind::kExpectPixel);
      action.x = x;
      action.y = y;
      action.attribute = attribute;
    } else if (command_ == "quit") {
      if (!Arguments(0, 0)) return false;
      Add(ActionKind::kQuit);
    } else {
      return Fail("unknown command '" + std::string(command_) + "'");
    }
    return true;
  }

 private:
  ScriptAction& Add(ActionKind kind) {
    ScriptAction& action = out_.emplace_back();
    action.kind = kind;
    action.line = line_;
    return action;
  }
  void Wait(uint32_t ticks) { Add(ActionKind::kWait).ticks = ticks; }
  void Move(int x, int y) {
    ScriptAction& action = Add(ActionKind::kMouse);
    action.x = x;
    action.y = y;
  }
  void Click(int button) {
    Add(ActionKind::kButtonDown).button = button;
    Wait(kClickHoldTicks);
    Add(ActionKind::kButtonUp).button = button;
  }

  bool Fail(const std::string& message) {
    error_ = std::string(source_) + ":" + std::to_string(line_) + ": " + message;
    return false;
  }

  bool Arguments(size_t min, size_t max) {
    size_t given = words_.size() - 1;
    if (given >= min && given <= max) return true;
    std::string wanted =
        min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max);
    return Fail("'" + std::string(command_) + "' takes " + wanted + " argument" + (max == 1 ? "" : "s") +
                ", not " + std::to_string(given));
  }

  template <typename T>
  bool Number(size_t index, long long min, long long max, T& value) {
    std::string_view word = words_[index];
    long long parsed = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (ec != std::errc() || end != word.data() + word.size()) {
      return Fail("bad number '" + std::string(word) + "'");
    }
    if (parsed < min || parsed > max) {
      return Fail("number " + std::string(word) + " is out of range " + std::to_string(min) + ".." +
                  std::to_string(max));
    }
    value = static_cast<T>(parsed);
    return true;
  }

  bool Point(int& x, int& y) { return Number(1, 0, kMaxCoordinate, x) && Number(2, 0, kMaxCoordinate, y); }

  bool Button(size_t index, int& button) {
    if (words_[index] == "left") {
      button = kLeftButton;
    } else if (words_[index] == "right") {
      button = kRightButton;
    } else {
      return Fail("unknown button '" + std::string(words_[index]) + "' (left or right)");
    }
    return true;
  }

  std::string_view source_;
  int line_;
  std::vector<ScriptAction>& out_;
  std::string& error_;
  std::string_view command_;
  std::vector<std::string_view> words_;
};

}  // namespace

bool ParseScript(std::string_view text, std::string_view source_name, std::vector<ScriptAction>& actions,
                 std::string& error) {
  actions.clear();
  int line = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(pos, end - pos);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    ++line;
    LineParser parser(source_name, line, actions, error);
    if (!parser.Parse(row)) {
      actions.clear();
      return false;
    }
    pos = end + 1;
  }
  return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptAction>& actions, std::string& error) {
  // A directory opens as a stream on this system and reads as nothing: an empty script.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::is_directory(status)) {
    error = "cannot read script " + path + ": it is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read script " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = "cannot read script " + path;
    return false;
  }
  return ParseScript(text.str(), path, actions, error);
}

}  // namespace host
