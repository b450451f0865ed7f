#include "square_wave.h"

#include <cmath>

namespace host {

std::vector<int16_t> SquareWave(const std::vector<Tone>& tones, int sample_rate, int16_t amplitude) {
  std::vector<int16_t> samples;
  if (sample_rate <= 0) return samples;
  double phase = 0;  // in periods, 0 <= phase < 1
  for (const Tone& tone : tones) {
    if (!(tone.duration_s > 0) || tone.duration_s > 60) continue;
    const auto count = static_cast<size_t>(std::lround(tone.duration_s * sample_rate));
    const bool audible = tone.frequency_hz > 0 && tone.frequency_hz < sample_rate / 2.0;
    const double step = audible ? tone.frequency_hz / sample_rate : 0;
    for (size_t i = 0; i < count; ++i) {
      samples.push_back(audible ? (phase < 0.5 ? amplitude : static_cast<int16_t>(-amplitude)) : 0);
      phase += step;
      if (phase >= 1) phase -= 1;
    }
  }
  return samples;
}

}  // namespace host
