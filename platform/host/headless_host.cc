/*
 * Runs a program from a script on a virtual clock. A poll performs a script step, and one that
 * delivers no input moves the clock on; pauses through the installed clock take the same path, so
 * both count towards the waiting limit once the script is exhausted. After a stop, further polls
 * do nothing.
 */
#include "headless_host.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace host {

namespace {
int normal_end_status = 0;
}  // namespace

void SetNormalEndStatus(int status) {
  normal_end_status = status;
}

int NormalEndStatus() {
  return normal_end_status;
}

void StopProgram(int status, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  std::exit(status);
}

HeadlessHost::HeadlessHost(std::vector<ScriptAction> script, ScriptTarget& target, std::string sound_log,
                           StopFunction stop)
    : player_(std::move(script), target), sound_log_(std::move(sound_log)), stop_(std::move(stop)) {}

void HeadlessHost::Poll() {
  if (stopped_) return;
  StepResult step = player_.Step(time_.MonotonicNanoseconds());
  if (step.stop) {
    Stop(step.exit_status, step.message);
    return;
  }
  if (!step.input) Idle(kIdleStepMicroseconds);
}

void HeadlessHost::Idle(uint32_t microseconds) {
  time_.Pause(microseconds);
  if (stopped_ || !player_.Exhausted()) return;
  const uint64_t now = time_.MonotonicNanoseconds();
  // The first wait after the script's end only notes the time; a later one stops the run once more
  // than 30 virtual seconds have passed.
  if (!exhausted_) {
    exhausted_ = true;
    exhausted_at_ns_ = now;
  } else if (now - exhausted_at_ns_ > kExhaustedAfterNanoseconds) {
    Stop(kExitScriptExhausted, "script exhausted: the program kept waiting for input for 30 virtual seconds");
  }
}

void HeadlessHost::PlayNotes(std::string_view notes) {
  notes_.emplace_back(notes);
  if (sound_log_.empty()) return;
  std::ofstream log(sound_log_, std::ios::app);
  log << notes << '\n';
}

void HeadlessHost::Stop(int status, const std::string& message) {
  // Set first: the clean-up that runs on the way out may poll again, and must find nothing to do.
  stopped_ = true;
  // Only status 0 is replaced by the program's own end status; failures pass through unchanged.
  stop_(status == 0 ? NormalEndStatus() : status, message);
}

}  // namespace host
