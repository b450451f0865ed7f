// Square-wave samples for the sound player's notes, as the PC speaker made them.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Tone {
  double frequency_hz = 0;  // 0: a rest
  double duration_s = 0;
};

// Signed 16-bit mono samples at sample_rate; the wave's phase runs on across tones of one call.
std::vector<int16_t> SquareWave(const std::vector<Tone>& tones, int sample_rate, int16_t amplitude = 6000);

}  // namespace host
