#pragma once
// The Extended Module (XM) as a file: a model of what a file holds and its
// one writer, shared by the music generator, the player's tests and
// benchmarks and the fuzzing corpus builder; never linked into the program.
// The layout is xm_format.h's; the player reads modules back with its own
// bounds-checked loader (xm_loader.h).
//
// Writes versions 0x0104 (patterns, then each instrument with its samples)
// and 0x0102/0x0103 (every instrument header, then the patterns, then the
// sample data; 0x0102 stores a pattern's rows as one byte, less one). Cells
// are packed as FastTracker 2 does; samples are delta-coded, or 4-bit ADPCM.

#include <cstdint>
#include <string>
#include <vector>

#include "player/xm_module.h"

namespace xmfile {

using xm::kNoteOff;  // the key-off "note"

struct Cell {
  uint8_t note = 0;        // 1..96, kNoteOff, 0 = none
  uint8_t instrument = 0;  // from 1, 0 = none
  uint8_t volume = 0;      // volume column byte (0x10..0x50 sets 0..64)
  uint8_t effect = 0;
  uint8_t param = 0;

  bool Empty() const { return !note && !instrument && !volume && !effect && !param; }
  bool operator==(const Cell& o) const {
    return note == o.note && instrument == o.instrument && volume == o.volume &&
           effect == o.effect && param == o.param;
  }
};

struct Pattern {
  int rows = 64;
  std::vector<Cell> cells;  // rows * channels, row-major; missing cells at the end are empty

  // Puts one cell, first filling the pattern with empty cells.
  void Set(int row, int channel, int channels, const Cell& cell);
  bool operator==(const Pattern& o) const { return rows == o.rows && cells == o.cells; }
};

struct EnvelopePoint {
  uint16_t tick;
  uint8_t value;  // 0..64
};

// On when it has points; sustain and loop when their point index is set.
struct Envelope {
  std::vector<EnvelopePoint> points;  // at most 12
  int sustain = -1;                   // point index or -1
  int loopStart = -1, loopEnd = -1;
};

enum class Loop : uint8_t { kNone = 0, kForward = 1, kPingPong = 2 };

struct Sample {
  std::string name;
  // Signed 16-bit values; an 8-bit sample stores the high byte of each.
  std::vector<int16_t> frames;
  bool sixteenBit = false;
  // Non-empty: a stereo sample (type bit 5) with these right-channel frames,
  // as long as `frames`; lengths and loop points then count both channels.
  std::vector<int16_t> right;
  // 8-bit frames stored as 4-bit indexes into a table of 16 deltas (packing
  // byte 0xAD); the frames may hold at most 16 different deltas.
  bool adpcm = false;
  Loop loop = Loop::kNone;
  uint32_t loopStart = 0, loopLength = 0;  // in frames
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;  // empty: a sample-less instrument; every note plays the first
  Envelope volume, panning;
  uint16_t fadeout = 0;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct Module {
  std::string name;
  std::string tracker;  // padded with spaces, as FastTracker 2 does
  uint16_t version = 0x0104;
  int channels = 16;
  int speed = 6, tempo = 125;
  bool linearFrequencies = true;
  int restart = 0;
  std::vector<uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// Serialises the module. Fails (empty result, reason set) only on what the
// format cannot hold: counts past their fields, too many rows, cells or
// envelope points, an oversized pattern. Anything else (an order naming a
// missing pattern, a loop past its sample...) is written as given, so that
// tests can build the files a player must survive.
std::vector<uint8_t> WriteXm(const Module& module, std::string* reason);

// A sharp burst for tests: `length` frames of a full-scale square wave.
Sample Burst(int length, int period = 16);

}  // namespace xmfile
