#pragma once
// In-memory form of an Extended Module, as the loader leaves it and the
// replayer and mixer read it. Plain data; no behaviour.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xm {

constexpr int kMaxChannels = 64;
constexpr int kMaxInstruments = 128;
constexpr int kMaxSamplesPerInstrument = 16;
constexpr int kMaxEnvelopePoints = 12;
constexpr int kNoteCount = 96;  // playable notes C-0..B-7, stored 1..96
constexpr uint8_t kNoteOff = 97;

// Samples are stored with a few guard frames on both sides so that the
// interpolators may read past the loop without tests in the inner loop.
constexpr int kSampleGuard = 4;

enum class LoopType : uint8_t { kNone, kForward, kPingPong };

struct Sample {
  std::string name;
  int32_t length = 0;     // frames
  int32_t loopStart = 0;  // frames
  int32_t loopLength = 0; // frames; 0 when not looping
  LoopType loop = LoopType::kNone;
  bool is16Bit = false;
  uint8_t volume = 0;     // 0..64
  int8_t finetune = 0;    // -128..127
  uint8_t panning = 128;  // 0..255
  int8_t relativeNote = 0;
  // Frames with kSampleGuard guard frames before and after; 8- or 16-bit.
  std::vector<int8_t> data8;
  std::vector<int16_t> data16;

  int32_t loopEnd() const { return loopStart + loopLength; }
  const void* frames() const {
    return is16Bit ? static_cast<const void*>(data16.data() + kSampleGuard)
                   : static_cast<const void*>(data8.data() + kSampleGuard);
  }
};

struct EnvelopePoint {
  uint16_t tick = 0;
  uint8_t value = 0;  // 0..64
};

struct Envelope {
  EnvelopePoint points[kMaxEnvelopePoints];
  uint8_t count = 0;
  uint8_t sustain = 0;
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0;
  bool enabled = false;
  bool sustainOn = false;
  bool loopOn = false;
};

struct Instrument {
  std::string name;
  uint8_t noteToSample[kNoteCount] = {};
  Envelope volumeEnvelope;
  Envelope panningEnvelope;
  uint8_t vibratoType = 0;
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
  uint16_t fadeout = 0;
  std::vector<Sample> samples;
};

// One cell of a pattern, unpacked.
struct Cell {
  uint8_t note = 0;        // 0 none, 1..96, 97 key off
  uint8_t instrument = 0;  // 0 none, 1..128
  uint8_t volume = 0;      // volume column byte
  uint8_t effect = 0;      // 0..35
  uint8_t param = 0;
};

struct Pattern {
  int rows = 64;
  std::vector<Cell> cells;  // rows * channels; empty means every cell is empty
};

struct Module {
  std::string title;
  uint16_t version = 0x0104;
  int channels = 0;
  int songLength = 0;
  int restartPosition = 0;
  bool linearFrequencies = true;
  int initialSpeed = 6;
  int initialTempo = 125;
  uint8_t orders[256] = {};
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;  // instrument n (from 1) is instruments[n - 1]
};

}  // namespace xm
