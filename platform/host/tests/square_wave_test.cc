/*
 * Checks the samples SquareWave makes from a list of tones, each a frequency and a length in
 * seconds, by counting samples and wave periods.
 */
#include "square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host {
namespace {

// Counts the sign changes from negative to positive: one per period of the wave.
int RisingEdges(const std::vector<int16_t>& samples) {
  // Starting at 1 keeps i - 1 valid, and an empty or one-sample list gives 0.
  int edges = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    edges += samples[i - 1] < 0 && samples[i] > 0;
  return edges;
}

TEST(SquareWave, LengthAndPitchFollowTheTones) {
  const std::vector<int16_t> samples = SquareWave({{440, 0.5}, {0, 0.25}, {1000, 0.25}}, 8000);
  // The slices below rely on this size: 0.5, 0.25 and 0.25 s at 8000 samples a second are 4000,
  // 2000 and 2000.
  ASSERT_EQ(samples.size(), 8000u);
  const std::vector<int16_t> first(samples.begin(), samples.begin() + 4000);
  const std::vector<int16_t> rest(samples.begin() + 4000, samples.begin() + 6000);
  const std::vector<int16_t> last(samples.begin() + 6000, samples.end());
  // 440 Hz for 0.5 s is 220 periods; one edge may be lost or gained where the slice is cut.
  EXPECT_NEAR(RisingEdges(first), 220, 1);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), 2000);
  EXPECT_NEAR(RisingEdges(last), 250, 1);
  for (int16_t s : first)
    EXPECT_TRUE(s == 6000 || s == -6000);
}

TEST(SquareWave, NonsenseTonesGiveSilenceOrNothing) {
  EXPECT_TRUE(SquareWave({{440, -1}, {440, 0}, {440, 1e9}}, 8000).empty());
  EXPECT_TRUE(SquareWave({{440, 1}}, 0).empty());
  // 5000 Hz is above half the rate of 8000, so the tone keeps its 0.1 s, 800 samples, but is
  // silent.
  const std::vector<int16_t> above_nyquist = SquareWave({{5000, 0.1}}, 8000);
  EXPECT_EQ(std::count(above_nyquist.begin(), above_nyquist.end(), 0), 800);
}

}  // namespace
}  // namespace host
