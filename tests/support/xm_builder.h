#pragma once
// Builds small XM modules in code for tests and benchmarks: one sample per
// instrument, no envelopes, patterns stored unpacked.

#include <cstdint>
#include <string>
#include <vector>

namespace xmtest {

struct Cell {
  uint8_t note = 0;        // 1..96, 97 key-off, 0 none
  uint8_t instrument = 0;  // from 1, 0 none
  uint8_t volume = 0;      // volume column byte
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Pattern {
  int rows = 64;
  std::vector<Cell> cells;  // rows x channels, row-major; filled on first Set
  void Set(int row, int channel, int channels, const Cell& cell);
};

struct Sample {
  std::vector<int16_t> pcm;  // stored as 8-bit when `sixteenBit` is false (high byte)
  bool sixteenBit = false;
  uint32_t loopStart = 0, loopLength = 0;  // in samples; loopLength 0: no loop
  bool pingPong = false;
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;  // empty: an instrument without sample
  uint16_t fadeout = 0;
};

struct Module {
  std::string name = "built in code";
  int channels = 4;
  int speed = 6;
  int tempo = 125;
  bool linear = true;
  int restart = 0;
  std::vector<uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;

  std::vector<uint8_t> Build() const;
};

// A sharp burst: `length` samples of a square wave at full scale.
Sample Burst(int length, int period = 16);

}  // namespace xmtest
