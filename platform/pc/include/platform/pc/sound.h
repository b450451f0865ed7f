// The sound player of the language: note strings of its music macro language ("L48N62L48N52").
//
//   A-G    a note of the current octave, then optionally # or + (sharp) or - (flat), a length (1-64) and
//          dots (each adds half of the length before it)
//   Nn     note number n: 0 a rest, 1-84 the notes C of octave 0 up to B of octave 6
//   On     octave 0-6 (default 4; octave 4 holds A = 440 Hz), < and > one octave down and up
//   Ln     length of the following notes, 1-64 (4 = a quarter, the default)
//   Pn     pause of length n (with dots)
//   Tn     tempo, quarter notes per minute, 32-255 (default 120)
//   MN ML MS  normal (7/8 of the length sounds), legato (all of it), staccato (3/4)
//   MF MB  foreground / background playing (accepted, no effect here)
// Blanks and anything not understood are skipped.
#pragma once

#include <string_view>
#include <vector>

namespace pc {

// One sound of a note string: a frequency (0 = silence) held for a duration.
struct Tone {
  double frequency_hz = 0;
  double duration_ms = 0;
};

// Hands the note string to the host (the window host plays it, the headless host records it).
void PlayNotes(std::string_view notes);

// The tones of a note string, in order (a note's silent part under MN and MS is a tone of frequency 0).
std::vector<Tone> ParseNotes(std::string_view notes);

// The frequency of note number 1-84 (N58 = A of octave 4 = 440 Hz).
double NoteFrequencyHz(int note_number);

}  // namespace pc
