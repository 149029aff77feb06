/*
 * Serializes a Module into XM bytes through Writer, a little-endian appender that can patch sizes
 * written earlier. Build writes the header and order table, then each pattern unpacked, then each
 * instrument header followed by its sample headers and delta-coded sample data. Pattern::Set and
 * Burst prepare the inputs.
 */
#include "tests/support/xm_builder.h"

#include <algorithm>
#include <cstring>

namespace xmtest {
namespace {

// Every multi-byte value is little-endian: U32(0x12345678) appends 78 56 34 12.
class Writer {
 public:
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { U8(v), U8(v >> 8); }
  void U32(uint32_t v) { U16(v), U16(v >> 16); }
  // Pads with zero bytes or cuts the text to exactly `size` bytes.
  void Text(const std::string& s, size_t size) {
    for (size_t i = 0; i < size; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  // Overwrites 4 bytes already written; used for a block size known only after the block has been
  // written.
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

// resize keeps existing cells, so earlier Sets survive. `channels` must equal the Module's
// channels for Build to place cells right; row 2, channel 1 of 4 is index 9.
void Pattern::Set(int row, int channel, int channels, const Cell& cell) {
  cells.resize(static_cast<size_t>(rows) * channels);
  cells[static_cast<size_t>(row) * channels + channel] = cell;
}

// The sign flips every period/2 samples: with period 16, samples 0 to 7 are 32000, 8 to 15 are
// -32000, and so on.
Sample Burst(int length, int period) {
  Sample s;
  s.sixteenBit = true;
  for (int i = 0; i < length; ++i) s.pcm.push_back((i / (period / 2)) % 2 ? -32000 : 32000);
  return s;
}

std::vector<uint8_t> Module::Build() const {
  Writer w;
  w.Text("Extended Module: ", 17);
  w.Text(name, 20);
  w.U8(0x1A);
  w.Text("xm_builder", 20);
  w.U16(0x0104);
  // Header size counted from this field: 4 + eight 2-byte values + 256 order bytes = 276.
  w.U32(276);
  w.U16(static_cast<uint32_t>(orders.size()));
  w.U16(restart);
  w.U16(channels);
  w.U16(static_cast<uint32_t>(patterns.size()));
  w.U16(static_cast<uint32_t>(instruments.size()));
  w.U16(linear ? 1 : 0);
  w.U16(speed);
  w.U16(tempo);
  for (size_t i = 0; i < 256; ++i) w.U8(i < orders.size() ? orders[i] : 0);

  for (const Pattern& p : patterns) {
    // Pattern header length: this 4-byte field, the packing byte, rows (2) and data size (2) make
    // 9.
    w.U32(9);
    w.U8(0);
    w.U16(p.rows);
    const size_t cellCount = static_cast<size_t>(p.rows) * channels;
    // Cells take all five bytes each, with no packing, so 64 rows of 4 channels give 1280 bytes.
    // Cells never Set are written as zeros.
    w.U16(static_cast<uint32_t>(cellCount * 5));
    for (size_t i = 0; i < cellCount; ++i) {
      const Cell c = i < p.cells.size() ? p.cells[i] : Cell{};
      w.U8(c.note), w.U8(c.instrument), w.U8(c.volume), w.U8(c.effect), w.U8(c.param);
    }
  }

  for (const Instrument& ins : instruments) {
    const size_t start = w.bytes.size();
    w.U32(0);  // header size, patched below
    w.Text(ins.name, 22);
    w.U8(0);
    w.U16(static_cast<uint32_t>(ins.samples.size()));
    // With no samples, the header ends after the sample count and its size is patched to 29 (4 +
    // 22 + 1 + 2).
    if (ins.samples.empty()) {
      w.PatchU32(start, static_cast<uint32_t>(w.bytes.size() - start));
      continue;
    }
    // Sample header size, matching the 12 + 6 + 22 = 40 bytes written for each sample below.
    w.U32(40);
    w.Zeros(96);       // every note plays sample 0
    w.Zeros(48 + 48);  // envelope points
    w.Zeros(2 + 6 + 2 + 4);  // point counts, sustain/loop points, types, auto-vibrato
    w.U16(ins.fadeout);
    w.Zeros(2 + 20);
    // The size is patched before the sample headers, so it covers the instrument header only: 29 +
    // 4 + 96 + 96 + 14 + 2 + 22 = 263.
    w.PatchU32(start, static_cast<uint32_t>(w.bytes.size() - start));
    for (const Sample& s : ins.samples) {
      const uint32_t unit = s.sixteenBit ? 2 : 1;
      // Lengths and loop points are in bytes, so 1000 sixteen-bit samples give 2000.
      w.U32(static_cast<uint32_t>(s.pcm.size()) * unit);
      w.U32(s.loopStart * unit);
      w.U32(s.loopLength * unit);
      w.U8(s.volume);
      w.U8(static_cast<uint8_t>(s.finetune));
      // Low bits 1 mean a forward loop, 2 ping-pong and 0 no loop; 0x10 marks 16-bit data.
      w.U8((s.loopLength ? (s.pingPong ? 2 : 1) : 0) | (s.sixteenBit ? 0x10 : 0));
      w.U8(s.panning);
      w.U8(static_cast<uint8_t>(s.relativeNote));
      w.U8(0);
      w.Text("", 22);
    }
    for (const Sample& s : ins.samples) {  // delta-coded
      int previous = 0;
      for (int16_t v : s.pcm) {
        // 8-bit samples keep the high byte. Deltas wrap to the stored width: 32000 then -32000
        // give -64000, stored as 0x0600, which adds back to -32000.
        const int value = s.sixteenBit ? v : (v >> 8);
        const int delta = value - previous;
        previous = value;
        if (s.sixteenBit) {
          w.U16(static_cast<uint16_t>(delta));
        } else {
          w.U8(static_cast<uint8_t>(delta));
        }
      }
    }
  }
  return w.bytes;
}

}  // namespace xmtest
