#pragma once
// In-memory Extended Module (XM 1.04) and its writer: packed patterns,
// delta-coded 8- or 16-bit samples, instruments with volume envelopes.

#include <cstdint>
#include <string>
#include <vector>

namespace musicgen {

constexpr int kNoteOff = 97;  // the key-off "note"

// Effect column codes (FastTracker 2 numbering).
enum Effect : uint8_t {
  kArpeggio = 0x0,
  kPortaUp = 0x1,
  kPortaDown = 0x2,
  kTonePorta = 0x3,
  kVibrato = 0x4,
  kVolumeSlide = 0xA,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kExtended = 0xE,  // high nibble of the parameter picks the command
  kSetPanning = 0x8,
};
constexpr uint8_t kNoteDelay = 0xD0;       // Exx parameter high nibble: EDx
constexpr uint8_t kFineVolumeUp = 0xA0;    // EAx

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
  std::vector<Cell> cells;  // rows * channels, row-major

  bool operator==(const Pattern& o) const { return rows == o.rows && cells == o.cells; }
};

struct EnvelopePoint {
  uint16_t tick;
  uint8_t value;  // 0..64
};

struct Envelope {
  std::vector<EnvelopePoint> points;  // at most 12, ticks increasing
  int sustain = -1;                   // point index or -1
  int loopStart = -1, loopEnd = -1;
};

enum class Loop : uint8_t { kNone = 0, kForward = 1, kPingPong = 2 };

struct Sample {
  std::string name;
  bool sixteenBit = false;
  std::vector<int16_t> frames;  // -128..127 when 8-bit
  Loop loop = Loop::kNone;
  uint32_t loopStart = 0, loopLength = 0;  // in frames
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;  // empty: a sample-less instrument
  Envelope volume;
  uint16_t fadeout = 0;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct Module {
  std::string name;
  std::string tracker;
  int channels = 16;
  int speed = 6, tempo = 125;
  bool linearFrequencies = true;
  int restart = 0;
  std::vector<uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// Serialises the module. Fails (empty result, reason set) on anything the
// format cannot hold: too many orders, rows, points, an oversized pattern.
std::vector<uint8_t> WriteXm(const Module& module, std::string* reason);

}  // namespace musicgen
