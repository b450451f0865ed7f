/*
 * Turns a string of note commands into a list of tones and silences with durations in
 * milliseconds. One pass reads a command letter, then its number and dots, and either changes the
 * running octave, length, tempo or style, or appends tones computed from them. Those settings
 * start afresh on each parse. Playing is separate: the unparsed text goes to the machine's host.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include "machine.h"
#include "platform/pc/sound.h"

namespace pc {
namespace {

class NoteReader {
 public:
  explicit NoteReader(std::string_view text) : text_(text) {}

  bool Done() const { return position_ >= text_.size(); }
  // Does no bounds check, so callers must first see Done() false or a Peek() succeed.
  char Next() { return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_++]))); }
  bool Peek(char wanted) const {
    return position_ < text_.size() && std::toupper(static_cast<unsigned char>(text_[position_])) == wanted;
  }
  // A decimal number at the reading position (digits capped so that it cannot overflow); -1 if none.
  int Number() {
    int value = -1;
    while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_])) != 0) {
      // Capping at every digit keeps the next step at most 1000009, and a capped value still fails
      // each caller's range check.
      value = std::min(100000, (value < 0 ? 0 : value * 10) + (text_[position_] - '0'));
      ++position_;
    }
    return value;
  }
  int Dots() {
    int dots = 0;
    while (Peek('.')) {
      ++position_;
      ++dots;
    }
    return dots;
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

struct PlayState {
  int octave = 4;
  int length = 4;
  int tempo = 120;
  double sounding = 7.0 / 8.0;  // MN
};

// A whole note is four beats, 240000 ms divided by the tempo. Each dot adds half of the previous
// addition: at tempo 120, length 4 gives 500 ms, one dot 750, two dots 875. The length must not be
// 0.
double LengthMs(const PlayState& state, int length, int dots) {
  double ms = 240000.0 / (static_cast<double>(state.tempo) * length);
  double extra = ms;
  for (int i = 0; i < dots; ++i) {
    extra /= 2;
    ms += extra;
  }
  return ms;
}

// Splits the duration into sound and a trailing gap, so the total stays ms: 500 ms at 7/8 becomes
// 437.5 and 62.5. Note 0 is a rest.
void AddNote(std::vector<Tone>& tones, const PlayState& state, int note_number, double ms) {
  if (note_number <= 0) {
    tones.push_back(Tone{0, ms});
    return;
  }
  double sounding_ms = ms * state.sounding;
  tones.push_back(Tone{NoteFrequencyHz(note_number), sounding_ms});
  if (ms - sounding_ms > 0) tones.push_back(Tone{0, ms - sounding_ms});
}

}  // namespace

double NoteFrequencyHz(int note_number) {
  return 440.0 * std::pow(2.0, (note_number - 58) / 12.0);
}

std::vector<Tone> ParseNotes(std::string_view notes) {
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G within the octave
  std::vector<Tone> tones;
  PlayState state;
  NoteReader reader(notes);
  while (!reader.Done()) {
    char command = reader.Next();
    if (command >= 'A' && command <= 'G') {
      int semitone = kSemitone[command - 'A'];
      if (reader.Peek('#') || reader.Peek('+')) {
        reader.Next();
        ++semitone;
      } else if (reader.Peek('-')) {
        reader.Next();
        --semitone;
      }
      int length = reader.Number();
      if (length < 1 || length > 64) length = state.length;
      int dots = reader.Dots();
      // A in octave 4 gives 48 + 9 + 1 = 58, which is 440 Hz. The clamp keeps C- in octave 0 from
      // becoming 0, a rest.
      int note = std::clamp(state.octave * 12 + semitone + 1, 1, 84);
      AddNote(tones, state, note, LengthMs(state, length, dots));
    } else if (command == 'N') {
      int note = reader.Number();
      int dots = reader.Dots();
      // A missing number reads as -1 and adds nothing.
      if (note >= 0 && note <= 84) AddNote(tones, state, note, LengthMs(state, state.length, dots));
    } else if (command == 'O') {
      int octave = reader.Number();
      if (octave >= 0 && octave <= 6) state.octave = octave;
    } else if (command == '<') {
      state.octave = std::max(0, state.octave - 1);
    } else if (command == '>') {
      state.octave = std::min(6, state.octave + 1);
    } else if (command == 'L') {
      int length = reader.Number();
      if (length >= 1 && length <= 64) state.length = length;
    } else if (command == 'P') {
      int length = reader.Number();
      int dots = reader.Dots();
      if (length >= 1 && length <= 64) tones.push_back(Tone{0, LengthMs(state, length, dots)});
    } else if (command == 'T') {
      int tempo = reader.Number();
      if (tempo >= 32 && tempo <= 255) state.tempo = tempo;
    } else if (command == 'M') {
      // A trailing M has no style letter to read.
      if (reader.Done()) break;
      char style = reader.Next();
      if (style == 'N') state.sounding = 7.0 / 8.0;
      if (style == 'L') state.sounding = 1.0;
      if (style == 'S') state.sounding = 3.0 / 4.0;
    }
  }
  return tones;
}

void PlayNotes(std::string_view notes) {
  Machine& machine = TheMachine();
  if (machine.host != nullptr) machine.host->PlayNotes(notes);
}

}  // namespace pc
