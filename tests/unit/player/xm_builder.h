#pragma once
// Builds small XM files in memory for tests: a header, patterns given cell
// by cell, and instruments with one sample each.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "player/xm_module.h"

namespace xm_test {

struct BuiltSample {
  std::vector<int16_t> frames;  // stored 8-bit (value >> 8) unless is16Bit
  bool is16Bit = false;
  // Non-empty: a stereo sample (type bit 5) with these right-channel frames,
  // as long as `frames`; lengths and loop points then count both channels.
  std::vector<int16_t> right;
  // 8-bit frames stored as 4-bit indexes into a table of 16 deltas (sample
  // "reserved" byte 0xAD); the frames may hold at most 16 different deltas.
  bool adpcm = false;
  uint8_t loopType = 0;  // 0 none, 1 forward, 2 ping-pong
  uint32_t loopStart = 0, loopLength = 0;
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct BuiltEnvelope {
  std::vector<std::pair<uint16_t, uint8_t>> points;
  uint8_t flags = 0;  // 1 on, 2 sustain, 4 loop
  uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
};

struct BuiltInstrument {
  BuiltSample sample;
  BuiltEnvelope volume, panning;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;
};

class XmBuilder {
 public:
  int channels = 1;
  bool linear = true;
  uint16_t speed = 6, tempo = 125, restart = 0;
  uint16_t version = 0x0104;
  std::vector<uint8_t> orders{0};
  std::vector<std::vector<xm::Cell>> patterns;  // rows * channels cells each
  std::vector<int> patternRows;
  std::vector<BuiltInstrument> instruments;

  // Adds a pattern of `rows` empty rows; returns its index.
  int AddPattern(int rows) {
    patterns.emplace_back(static_cast<size_t>(rows) * channels);
    patternRows.push_back(rows);
    return static_cast<int>(patterns.size()) - 1;
  }
  xm::Cell& At(int pattern, int row, int channel = 0) {
    return patterns[pattern][static_cast<size_t>(row) * channels + channel];
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> b;
    Text(b, "Extended Module: ", 17);
    Text(b, "test", 20);
    b.push_back(0x1A);
    Text(b, "builder", 20);
    U16(b, version);
    U32(b, 276);
    U16(b, static_cast<uint16_t>(orders.size()));
    U16(b, restart);
    U16(b, static_cast<uint16_t>(channels));
    U16(b, static_cast<uint16_t>(patterns.size()));
    U16(b, static_cast<uint16_t>(instruments.size()));
    U16(b, linear ? 1 : 0);
    U16(b, speed);
    U16(b, tempo);
    for (int i = 0; i < 256; ++i) b.push_back(i < static_cast<int>(orders.size()) ? orders[i] : 0);
    if (version >= 0x0104) {
      Patterns(b);
      for (const auto& ins : instruments) {
        InstrumentHeader(b, ins);
        SampleData(b, ins.sample);
      }
    } else {
      for (const auto& ins : instruments) InstrumentHeader(b, ins);
      Patterns(b);
      for (const auto& ins : instruments) SampleData(b, ins.sample);
    }
    return b;
  }

 private:
  static void U16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void U32(std::vector<uint8_t>& b, uint32_t v) {
    U16(b, v & 0xFFFF);
    U16(b, v >> 16);
  }
  static void Text(std::vector<uint8_t>& b, const char* text, size_t length) {
    size_t n = std::strlen(text);
    for (size_t i = 0; i < length; ++i) b.push_back(i < n ? static_cast<uint8_t>(text[i]) : 0);
  }

  void Patterns(std::vector<uint8_t>& b) const {
    for (size_t p = 0; p < patterns.size(); ++p) {
      std::vector<uint8_t> packed;
      for (const xm::Cell& c : patterns[p]) {
        packed.push_back(0x80 | 0x1F);
        packed.push_back(c.note);
        packed.push_back(c.instrument);
        packed.push_back(c.volume);
        packed.push_back(c.effect);
        packed.push_back(c.param);
      }
      const bool oldRows = version <= 0x0102;
      U32(b, oldRows ? 8 : 9);
      b.push_back(0);
      if (oldRows)
        b.push_back(static_cast<uint8_t>(patternRows[p] - 1));
      else
        U16(b, static_cast<uint16_t>(patternRows[p]));
      U16(b, static_cast<uint16_t>(packed.size()));
      b.insert(b.end(), packed.begin(), packed.end());
    }
  }

  static void Envelope(std::vector<uint8_t>& b, const BuiltEnvelope& e) {
    for (size_t i = 0; i < 12; ++i) {
      U16(b, i < e.points.size() ? e.points[i].first : 0);
      U16(b, i < e.points.size() ? e.points[i].second : 0);
    }
  }

  static void InstrumentHeader(std::vector<uint8_t>& b, const BuiltInstrument& ins) {
    U32(b, 263);
    Text(b, "instrument", 22);
    b.push_back(0);
    U16(b, 1);
    U32(b, 40);
    for (int i = 0; i < 96; ++i) b.push_back(0);
    Envelope(b, ins.volume);
    Envelope(b, ins.panning);
    b.push_back(static_cast<uint8_t>(ins.volume.points.size()));
    b.push_back(static_cast<uint8_t>(ins.panning.points.size()));
    for (const BuiltEnvelope* e : {&ins.volume, &ins.panning}) {
      b.push_back(e->sustain);
      b.push_back(e->loopStart);
      b.push_back(e->loopEnd);
    }
    b.push_back(ins.volume.flags);
    b.push_back(ins.panning.flags);
    b.push_back(ins.vibratoType);
    b.push_back(ins.vibratoSweep);
    b.push_back(ins.vibratoDepth);
    b.push_back(ins.vibratoRate);
    U16(b, ins.fadeout);
    for (int i = 0; i < 22; ++i) b.push_back(0);  // reserved, to 263 bytes
    const BuiltSample& s = ins.sample;
    const uint32_t width = (s.is16Bit ? 2 : 1) * (s.right.empty() || s.adpcm ? 1 : 2);
    U32(b, static_cast<uint32_t>(s.frames.size()) * width);
    U32(b, s.loopStart * width);
    U32(b, s.loopLength * width);
    b.push_back(s.volume);
    b.push_back(static_cast<uint8_t>(s.finetune));
    b.push_back(static_cast<uint8_t>(s.loopType | (s.is16Bit ? 0x10 : 0) | (s.right.empty() ? 0 : 0x20)));
    b.push_back(s.panning);
    b.push_back(static_cast<uint8_t>(s.relativeNote));
    b.push_back(s.adpcm ? 0xAD : 0);
    Text(b, "sample", 22);
  }

  static void SampleData(std::vector<uint8_t>& b, const BuiltSample& s) {
    if (s.adpcm) {
      AdpcmData(b, s.frames);
      return;
    }
    Deltas(b, s.frames, s.is16Bit);
    if (!s.right.empty()) Deltas(b, s.right, s.is16Bit);
  }

  static void Deltas(std::vector<uint8_t>& b, const std::vector<int16_t>& frames, bool is16Bit) {
    int32_t previous = 0;
    for (int16_t v : frames) {
      int32_t value = is16Bit ? v : (v >> 8);
      int32_t delta = value - previous;
      previous = value;
      if (is16Bit)
        U16(b, static_cast<uint16_t>(delta));
      else
        b.push_back(static_cast<uint8_t>(delta));
    }
  }

  static void AdpcmData(std::vector<uint8_t>& b, const std::vector<int16_t>& frames) {
    std::vector<int8_t> table;
    std::vector<uint8_t> indexes;
    int8_t previous = 0;
    for (int16_t v : frames) {
      const int8_t value = static_cast<int8_t>(v >> 8);
      const int8_t delta = static_cast<int8_t>(value - previous);
      previous = value;
      size_t at = std::find(table.begin(), table.end(), delta) - table.begin();
      if (at == table.size()) table.push_back(delta);
      indexes.push_back(static_cast<uint8_t>(at & 0x0F));  // more than 16 deltas cannot be stored
    }
    table.resize(16, 0);
    for (int8_t t : table) b.push_back(static_cast<uint8_t>(t));
    for (size_t i = 0; i < indexes.size(); i += 2)
      b.push_back(static_cast<uint8_t>(indexes[i] | (i + 1 < indexes.size() ? indexes[i + 1] << 4 : 0)));
  }
};

inline xm::Cell NoteCell(uint8_t note, uint8_t instrument = 1, uint8_t volume = 0, uint8_t effect = 0,
                         uint8_t param = 0) {
  xm::Cell c;
  c.note = note;
  c.instrument = instrument;
  c.volume = volume;
  c.effect = effect;
  c.param = param;
  return c;
}

}  // namespace xm_test
