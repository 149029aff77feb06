#pragma once
// Small XM files for the player's tests: the shared model and writer
// (player/xm_writer.h) with one sample per instrument, patterns filled
// cell by cell, and the defaults these tests start from.

#include <cstdint>
#include <string>
#include <vector>

#include "player/xm_writer.h"

namespace xm_test {

// An instrument that starts with one sample (silent until given frames).
struct BuiltInstrument : xmfile::Instrument {
  BuiltInstrument() { samples.resize(1); }
};

class XmBuilder : public xmfile::Module {
 public:
  XmBuilder() {
    name = "test";
    tracker = "builder";
    channels = 1;
    orders = {0};
  }

  // Adds a pattern of `rows` empty rows; returns its index.
  int AddPattern(int rows) {
    xmfile::Pattern pattern;
    pattern.rows = rows;
    pattern.cells.resize(static_cast<size_t>(rows) * channels);
    patterns.push_back(pattern);
    return static_cast<int>(patterns.size()) - 1;
  }
  xmfile::Cell& At(int pattern, int row, int channel = 0) {
    return patterns[pattern].cells[static_cast<size_t>(row) * channels + channel];
  }

  // The file's bytes; empty (so that loading fails) if the format cannot hold the module.
  std::vector<uint8_t> Build() const { return xmfile::WriteXm(*this, nullptr); }
};

inline xmfile::Cell NoteCell(uint8_t note, uint8_t instrument = 1, uint8_t volume = 0, uint8_t effect = 0,
                             uint8_t param = 0) {
  return xmfile::Cell{note, instrument, volume, effect, param};
}

}  // namespace xm_test
