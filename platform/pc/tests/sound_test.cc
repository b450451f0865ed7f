// Note strings: parsing into tones and handing them to the host.
#include <gtest/gtest.h>

#include "platform/pc/sound.h"
#include "tests/test_support.h"

namespace pc {
namespace {

TEST(SoundTest, NoteStringsBecomeTones) {
  struct Expected {
    double frequency_hz, duration_ms;
  };
  struct Case {
    const char* notes;
    std::vector<Expected> tones;
  };
  const double kQuarter = 500.0;  // tempo 120
  const Case cases[] = {
      // The refusal signal: two short notes (N62 = C#5, N52 = D#4), 7/8 sounding.
      {"L48N62L48N52",
       {{554.365, 1000.0 / 24 * 7 / 8},
        {0, 1000.0 / 24 / 8},
        {311.127, 1000.0 / 24 * 7 / 8},
        {0, 1000.0 / 24 / 8}}},
      {"MLO4A", {{440.0, kQuarter}}},
      {"ML O2 C# D- E8.", {{69.296, kQuarter}, {69.296, kQuarter}, {82.407, 250.0 * 1.5}}},
      {"MLT60L2B", {{493.883, 2000.0}}},
      {"P4 P8.. N0", {{0, kQuarter}, {0, 250.0 * 1.75}, {0, kQuarter}}},
      {"MS>C<<C", {{523.251, 375.0}, {0, 125.0}, {130.813, 375.0}, {0, 125.0}}},
      {"ml o9 a l99 b q", {{440.0, kQuarter}, {493.883, kQuarter}}},  // out-of-range values are ignored
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes);
    std::vector<Tone> tones = ParseNotes(c.notes);
    ASSERT_EQ(tones.size(), c.tones.size());
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_NEAR(tones[i].frequency_hz, c.tones[i].frequency_hz, 0.01) << i;
      EXPECT_NEAR(tones[i].duration_ms, c.tones[i].duration_ms, 0.01) << i;
    }
  }
  EXPECT_NEAR(NoteFrequencyHz(1), 16.352, 0.001);    // C of octave 0
  EXPECT_NEAR(NoteFrequencyHz(49), 261.626, 0.001);  // C of octave 4, the middle C
  EXPECT_NEAR(NoteFrequencyHz(84), 1975.53, 0.01);   // B of octave 6
}

TEST(SoundTest, PlayNotesHandsTheStringToTheHost) {
  testing::FakeHost host;
  {
    testing::ScopedHost installed(&host);
    PlayNotes("L48N62L48N52");
  }
  PlayNotes("N1");  // no host: nothing happens
  ASSERT_EQ(host.played.size(), 1u);
  EXPECT_EQ(host.played[0], "L48N62L48N52");
}

}  // namespace
}  // namespace pc
