#pragma once
// A song written on one continuous row timeline (16 tracks), with the small
// notations used to compose it: melodies, drum grids, chords. Cut into XM
// patterns at the end, so that echoes and slides run across pattern edges.

#include <string>
#include <vector>

#include "generators/musicgen/checked_xm.h"

namespace musicgen {

constexpr int kRowsPerBar = 16;  // four beats of four rows

// Pitch as a MIDI number (C4 = 60); XM note C-4 is 49.
int ParsePitch(const std::string& name, std::string* reason);
inline uint8_t XmNote(int midi) { return uint8_t(midi - 11); }

struct Chord {
  int root = 0;  // pitch class, C = 0
  bool minor = false;
  bool operator==(const Chord& o) const { return root == o.root && minor == o.minor; }
};
// "Am F C G" -> one chord per bar. Sharps as "F#m"; flats are not used.
std::vector<Chord> ParseChords(const std::string& text, std::string* reason);

// One note (or rest) of a melody.
struct MelodyNote {
  int row = 0, length = 0;  // from the melody's start
  int pitch = 0;            // MIDI; kRest = key-off, kSilence = nothing written
  bool slide = false;       // ">": tone portamento from the previous pitch
  bool vibrato = false;     // "~": vibrato after the first rows
  bool fall = false;        // "\": portamento down over the second half
  bool accent = false;      // "!": full volume
  int arpeggio = 0;         // "*37": arpeggio effect parameter on every row
  int delay = 0;            // "d2": note delay in ticks
};
constexpr int kRest = -1, kSilence = -2;

// Melody notation: tokens separated by spaces, each lasting `step` rows unless
// "/rows" follows. "C#5" a note, "-" holds the previous note, "." key-off,
// "_" silence, "|" a bar line (checked: bars must be kRowsPerBar long).
// Modifiers after the note: "~" "\" "!" "*xy" "dN"; prefix ">" slides.
std::vector<MelodyNote> ParseMelody(const std::string& text, int step, std::string* reason);
int MelodyRows(const std::vector<MelodyNote>& melody);

class Score {
 public:
  explicit Score(int channels) : channels_(channels) {}
  int Channels() const { return channels_; }
  int Rows() const { return int(cells_.size()) / channels_; }
  // Grows the timeline as needed.
  Cell& At(int row, int channel);
  const Cell& Get(int row, int channel) const;

 private:
  int channels_;
  std::vector<Cell> cells_;
};

struct MelodyStyle {
  int instrument = 0;
  int volume = 0;     // volume column for every note, 0 = the sample's own
  int transpose = 0;  // semitones
  uint8_t vibrato = 0x63;
  uint8_t slideSpeed = 0x0C;
  uint8_t fallSpeed = 0x08;
  int vibratoDelay = 2;  // rows before vibrato starts
};
void WriteMelody(Score* score, int channel, int row, const std::vector<MelodyNote>& melody, const MelodyStyle& style);

// Drum grid: one character per row, bars of kRowsPerBar separated by spaces.
// '.' is empty; every other character maps to a hit.
struct DrumHit {
  char symbol;
  int instrument;
  int volume;  // 0 = the sample's own
  int note;    // MIDI; 0 = C-4
  int delay = 0;
};
void WriteDrums(Score* score, int channel, int row, const std::string& grid, const std::vector<DrumHit>& kit,
                std::string* reason);

// Copies `from` into `to`, `rows` later, with `instrument` swapped for
// `echoInstrument` and volume-column values scaled by `level`.
void WriteEcho(Score* score, int from, int to, int rows, int instrument, int echoInstrument, double level,
               int firstRow, int lastRow);

// Cuts the timeline into 64-row patterns: `lengths` gives the rows played of
// each order entry; a shorter entry ends with a pattern break written on
// `breakChannel`. Identical patterns are stored once.
void CutPatterns(const Score& score, const std::vector<int>& lengths, int breakChannel, Module* module,
                 std::string* reason);

}  // namespace musicgen
