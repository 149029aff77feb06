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

// Effect column codes: 0-9 and A-Z as the tracker shows them (A = 10).
enum Effect : uint8_t {
  kArpeggio = 0x00,              // 0xy
  kPortaUp = 0x01,               // 1xx
  kPortaDown = 0x02,             // 2xx
  kTonePorta = 0x03,             // 3xx
  kVibrato = 0x04,               // 4xy
  kTonePortaVolumeSlide = 0x05,  // 5xy
  kVibratoVolumeSlide = 0x06,    // 6xy
  kTremolo = 0x07,               // 7xy
  kSetPanning = 0x08,            // 8xx
  kSampleOffset = 0x09,          // 9xx
  kVolumeSlide = 0x0A,           // Axy
  kPositionJump = 0x0B,          // Bxx
  kSetVolume = 0x0C,             // Cxx
  kPatternBreak = 0x0D,          // Dxx
  kExtended = 0x0E,              // Exy: x picks an ExtendedEffect
  kSetSpeedTempo = 0x0F,         // Fxx
  kSetGlobalVolume = 0x10,       // Gxx
  kGlobalVolumeSlide = 0x11,     // Hxy
  kKeyOffAtTick = 0x14,          // Kxx
  kSetEnvelopePosition = 0x15,   // Lxx
  kPanningSlide = 0x19,          // Pxy
  kMultiRetrig = 0x1B,           // Rxy
  kTremor = 0x1D,                // Txy
  kExtraFinePorta = 0x21,        // Xxy: x picks the direction
  kEffectCount = 36,             // codes past Z are read as no effect
};

// Exy: the high nibble of the parameter.
enum ExtendedEffect : uint8_t {
  kFinePortaUp = 0x1,
  kFinePortaDown = 0x2,
  kGlissandoControl = 0x3,
  kVibratoWaveform = 0x4,
  kSetFinetune = 0x5,
  kPatternLoop = 0x6,
  kTremoloWaveform = 0x7,
  kRetrigger = 0x9,
  kFineVolumeUp = 0xA,
  kFineVolumeDown = 0xB,
  kNoteCut = 0xC,
  kNoteDelay = 0xD,
  kPatternDelay = 0xE,
};

// Xxy: the high nibble of the parameter.
enum ExtraFineDirection : uint8_t { kExtraFineUp = 0x1, kExtraFineDown = 0x2 };

// Volume column: the high nibble of the byte (0x10-0x50 set the volume).
enum VolumeColumnEffect : uint8_t {
  kVolumeColumnNothing = 0x0,
  kVolumeColumnSetLowest = 0x1,  // to 0x5
  kVolumeColumnSetHighest = 0x5,
  kVolumeColumnSlideDown = 0x6,
  kVolumeColumnSlideUp = 0x7,
  kVolumeColumnFineDown = 0x8,
  kVolumeColumnFineUp = 0x9,
  kVolumeColumnVibratoSpeed = 0xA,
  kVolumeColumnVibrato = 0xB,
  kVolumeColumnSetPanning = 0xC,
  kVolumeColumnPanLeft = 0xD,
  kVolumeColumnPanRight = 0xE,
  kVolumeColumnTonePorta = 0xF,
};

// One cell of a pattern, unpacked.
struct Cell {
  uint8_t note = 0;        // 0 none, 1..96, 97 key off
  uint8_t instrument = 0;  // 0 none, 1..128
  uint8_t volume = 0;      // volume column byte
  uint8_t effect = 0;      // an Effect, below kEffectCount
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
  // Notes take the samples' finetune whole (1/128 semitone) rather than
  // rounded down to the original tracker's 1/16: the file comes from a tracker
  // that played it so (OpenMPT before 1.22.07.19), and its author heard that.
  bool wholeFinetune = false;
  int initialSpeed = 6;
  int initialTempo = 125;
  uint8_t orders[256] = {};
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;  // instrument n (from 1) is instruments[n - 1]
};

}  // namespace xm
