// The host of a headless run: no window; a virtual clock that moves only while the program polls; input
// from a script; the sound player's notes recorded instead of played.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/pc/host_link.h"
#include "script_player.h"
#include "virtual_clock.h"

namespace host {

// Ends the program with a status after printing message (if any) on the standard error. The hosts'
// default leaves through std::exit, so every clean-up registered with the C library runs.
using StopFunction = std::function<void(int status, const std::string& message)>;
void StopProgram(int status, const std::string& message);

// The status of a normal end (the window closed, SIGTERM in a window, a script's quit), 0 unless the
// program said otherwise (kvview: 1 while none of its files could be shown). Process-wide: one program,
// one end.
void SetNormalEndStatus(int status);
int NormalEndStatus();

class HeadlessHost final : public pc::HostLink {
 public:
  // How far the virtual clock moves at a poll that delivers nothing.
  static constexpr uint32_t kIdleStepMicroseconds = 1000;
  // How long the program may keep waiting after the script has ended.
  static constexpr uint64_t kExhaustedAfterNanoseconds = 30'000'000'000ull;

  // sound_log: a file to which every note string is appended as one line (empty: none).
  HeadlessHost(std::vector<ScriptAction> script, ScriptTarget& target, std::string sound_log = {},
               StopFunction stop = StopProgram);

  void Poll() override;
  void PlayNotes(std::string_view notes) override;

  // The clock to install with platform::SetClockSource; its pauses count as waiting, like idle polls.
  platform::ClockSource& Clock() { return clock_; }
  const std::vector<std::string>& RecordedNotes() const { return notes_; }
  bool Stopped() const { return stopped_; }

 private:
  class IdleClock final : public platform::ClockSource {
   public:
    explicit IdleClock(HeadlessHost& host) : host_(host) {}
    uint64_t MonotonicNanoseconds() override { return host_.time_.MonotonicNanoseconds(); }
    double SecondsSinceMidnight() override { return host_.time_.SecondsSinceMidnight(); }
    void Pause(uint32_t microseconds) override { host_.Idle(microseconds); }

   private:
    HeadlessHost& host_;
  };

  void Idle(uint32_t microseconds);
  void Stop(int status, const std::string& message);

  VirtualClock time_;
  IdleClock clock_{*this};
  ScriptPlayer player_;
  std::string sound_log_;
  StopFunction stop_;
  std::vector<std::string> notes_;
  bool stopped_ = false;
  bool exhausted_ = false;
  uint64_t exhausted_at_ns_ = 0;
};

}  // namespace host
