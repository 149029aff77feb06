/*
 * Serialises an in-memory module into the bytes of an XM file. WriteXm validates the counts the
 * header fields can hold, then emits through one ByteWriter the header, the patterns and each
 * instrument with its samples. WritePatterns packs each pattern's cells with PackCell.
 * WriteInstrumentHeader writes the instrument and sample headers, and WriteSampleData writes the
 * sample data delta-coded or as ADPCM. The section order depends on the module version. Any
 * failure leaves the reason set and returns an empty vector, so a partial file is never returned.
 */
#include "player/xm_writer.h"

#include <algorithm>

#include "base/little_endian.h"
#include "player/xm_format.h"

namespace xmfile {
namespace {

using namespace xm::cell_packing;
namespace file_header = xm::file_header;
namespace instrument_header = xm::instrument_header;
namespace pattern_header = xm::pattern_header;
namespace sample_header = xm::sample_header;
constexpr size_t kMaxEnvelopePoints = xm::kMaxEnvelopePoints;

// Collects the file in one growing byte vector. Multi-byte values go through le::Append16/Append32
// in little-endian order. Text longer than its width is cut, and shorter text is padded.
class ByteWriter {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) { le::Append16(&bytes, v); }
  void U32(uint32_t v) { le::Append32(&bytes, v); }
  // Fixed-width text field, padded with zeros (or spaces where FT2 does).
  void Text(const std::string& text, size_t width, char pad = 0) {
    for (size_t i = 0; i < width; ++i) U8(i < text.size() ? uint8_t(text[i]) : uint8_t(pad));
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }

  std::vector<uint8_t> bytes;
};

// FT2 packing: a cell with every field present is stored whole, anything
// else behind a flag byte naming the fields that follow.
void PackCell(const Cell& c, std::vector<uint8_t>* out) {
  // The flag byte always carries kPacked, so a reader can tell it from a whole cell. For example,
  // a cell with only a note and an effect becomes the flags, the note and the effect: three bytes.
  // An empty cell costs one flag byte.
  uint8_t flags = kPacked;
  if (c.note) flags |= kNote;
  if (c.instrument) flags |= kInstrument;
  if (c.volume) flags |= kVolume;
  if (c.effect) flags |= kEffect;
  if (c.param) flags |= kParam;
  // With all five fields present, the flag byte would make six bytes, so the cell is stored as its
  // five raw bytes instead.
  if (flags == (kPacked | kAllFields)) {
    out->insert(out->end(), {c.note, c.instrument, c.volume, c.effect, c.param});
    return;
  }
  out->push_back(flags);
  if (c.note) out->push_back(c.note);
  if (c.instrument) out->push_back(c.instrument);
  if (c.volume) out->push_back(c.volume);
  if (c.effect) out->push_back(c.effect);
  if (c.param) out->push_back(c.param);
}

bool WritePatterns(const Module& m, ByteWriter* w, std::string* reason) {
  const size_t channels = size_t(m.channels);
  for (const Pattern& p : m.patterns) {
    // A pattern may hold fewer cells than rows × channels, and the loop below pads them as empty
    // cells. More cells than that cannot be placed, so the pattern is rejected.
    if (p.rows < 1 || p.rows > pattern_header::kMaxRows || p.cells.size() > size_t(p.rows) * channels) {
      *reason = "pattern size does not match its rows and channels";
      return false;
    }
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < size_t(p.rows) * channels; ++i) {
      PackCell(i < p.cells.size() ? p.cells[i] : Cell{}, &packed);
    }
    // The packed size is written in a 16-bit field, so larger data could not be described.
    if (packed.size() > pattern_header::kMaxPackedSize) {
      *reason = "packed pattern exceeds 64 KB";
      return false;
    }
    // The oldest version stores the row count in one byte, less one. For example, 64 rows are
    // written as 63, which keeps 256 rows within a byte.
    if (m.version <= xm::kOldestVersion) {
      w->U32(pattern_header::kSizeOld);
      w->U8(0);
      w->U8(uint8_t(p.rows - 1));
    } else {
      w->U32(pattern_header::kSize);
      w->U8(0);
      w->U16(uint16_t(p.rows));
    }
    w->U16(uint16_t(packed.size()));
    w->bytes.insert(w->bytes.end(), packed.begin(), packed.end());
  }
  return true;
}

void WriteEnvelopePoints(const Envelope& e, ByteWriter* w) {
  for (size_t i = 0; i < kMaxEnvelopePoints; ++i) {
    w->U16(i < e.points.size() ? e.points[i].tick : 0);
    w->U16(i < e.points.size() ? e.points[i].value : 0);
  }
}

// An envelope without points is written as off, even when its sustain or loop index is set.
uint8_t EnvelopeFlags(const Envelope& e) {
  using namespace instrument_header;
  if (e.points.empty()) return 0;
  return uint8_t(kEnvelopeOn | (e.sustain >= 0 ? kEnvelopeSustain : 0) | (e.loopStart >= 0 ? kEnvelopeLoop : 0));
}

// An unset index (-1) is written as 0. The flag bits from EnvelopeFlags decide whether a reader
// uses it.
uint8_t PointIndex(int index) { return uint8_t(index < 0 ? 0 : index); }

// ADPCM samples are never stereo here, so their `right` frames are neither flagged nor written.
bool Stereo(const Sample& s) { return !s.right.empty() && !s.adpcm; }

// Bytes per frame in the length and loop fields.
uint32_t FrameBytes(const Sample& s) { return (s.sixteenBit ? 2 : 1) * (Stereo(s) ? 2 : 1); }

// Rejects counts the fixed-size fields cannot hold before writing anything. Then it writes the
// instrument header, followed by one header per sample. The sample count is written even when it
// is zero.
bool WriteInstrumentHeader(const Instrument& in, ByteWriter* w, std::string* reason) {
  if (in.samples.size() > size_t(instrument_header::kMaxSamples)) {
    *reason = "more than 16 samples in an instrument";
    return false;
  }
  if (in.volume.points.size() > kMaxEnvelopePoints || in.panning.points.size() > kMaxEnvelopePoints) {
    *reason = "envelope has more than 12 points";
    return false;
  }
  // Field by field, in the order of xm_format.h's instrument_header.
  w->U32(instrument_header::kWrittenSize);
  w->Text(in.name, instrument_header::kNameLength);
  w->U8(0);
  w->U16(uint16_t(in.samples.size()));
  w->U32(sample_header::kSize);
  w->Zeros(xm::kNoteCount);  // every note plays sample 0
  WriteEnvelopePoints(in.volume, w);
  WriteEnvelopePoints(in.panning, w);
  w->U8(uint8_t(in.volume.points.size()));
  w->U8(uint8_t(in.panning.points.size()));
  for (const Envelope* e : {&in.volume, &in.panning}) {
    w->U8(PointIndex(e->sustain));
    w->U8(PointIndex(e->loopStart));
    w->U8(PointIndex(e->loopEnd));
  }
  w->U8(EnvelopeFlags(in.volume));
  w->U8(EnvelopeFlags(in.panning));
  w->U8(in.vibratoType);
  w->U8(in.vibratoSweep);
  w->U8(in.vibratoDepth);
  w->U8(in.vibratoRate);
  w->U16(in.fadeout);
  w->Zeros(instrument_header::kWrittenSize - instrument_header::kReserved);

  for (const Sample& s : in.samples) {
    const uint32_t width = FrameBytes(s);
    const bool loops = s.loop != Loop::kNone;
    // Lengths and loop points are in bytes, not frames. For example, 100 frames of 16-bit stereo
    // give 100 × 4 = 400. A sample that does not loop gets zero loop fields, whatever its
    // loopStart and loopLength say.
    w->U32(uint32_t(s.frames.size()) * width);
    w->U32(loops ? s.loopStart * width : 0);
    w->U32(loops ? s.loopLength * width : 0);
    w->U8(s.volume);
    w->U8(uint8_t(s.finetune));
    w->U8(uint8_t(uint8_t(s.loop) | (s.sixteenBit ? sample_header::kType16Bit : 0) |
                  (Stereo(s) ? sample_header::kTypeStereo : 0)));
    w->U8(s.panning);
    w->U8(uint8_t(s.relativeNote));
    w->U8(s.adpcm ? sample_header::kPackingAdpcm : sample_header::kPackingDelta);
    w->Text(s.name, sample_header::kNameLength);
  }
  return true;
}

// Each value is stored as its difference from the previous one, starting from 0. The subtraction
// is done in 16-bit unsigned arithmetic so that it wraps. For example, the values 10 then 7 give
// the deltas 10 and 0xFFFD (−3). 8-bit samples keep only each frame's high byte, and only the low
// byte of the delta.
void WriteDeltas(const std::vector<int16_t>& frames, bool sixteenBit, ByteWriter* w) {
  int16_t previous = 0;
  for (int16_t frame : frames) {
    const int16_t value = sixteenBit ? frame : int16_t(frame >> 8);
    const uint16_t delta = uint16_t(uint16_t(value) - uint16_t(previous));
    previous = value;
    if (sixteenBit) {
      w->U16(delta);
    } else {
      w->U8(uint8_t(delta));
    }
  }
}

// A table of the 16 deltas, then two 4-bit indexes a byte (low nibble first).
void WriteAdpcm(const std::vector<int16_t>& frames, ByteWriter* w) {
  // Deltas enter the table in order of first appearance, so a frame's index is the position of its
  // delta. The table is then padded with zeros to its fixed size.
  std::vector<int8_t> table;
  std::vector<uint8_t> indexes;
  int8_t previous = 0;
  for (int16_t frame : frames) {
    const int8_t value = int8_t(frame >> 8);
    const int8_t delta = int8_t(value - previous);
    previous = value;
    const size_t at = size_t(std::find(table.begin(), table.end(), delta) - table.begin());
    if (at == table.size()) table.push_back(delta);
    indexes.push_back(uint8_t(at & 0x0F));  // more than 16 deltas cannot be stored
  }
  table.resize(sample_header::kAdpcmTableBytes, 0);
  for (int8_t t : table) w->U8(uint8_t(t));
  for (size_t i = 0; i < indexes.size(); i += 2) {
    // Two indexes share a byte, the first in the low nibble. For example, the indexes 0, 1, 2
    // become 0x10 then 0x02, because an odd last index gets a zero high nibble.
    w->U8(uint8_t(indexes[i] | (i + 1 < indexes.size() ? indexes[i + 1] << 4 : 0)));
  }
}

void WriteSampleData(const Instrument& in, ByteWriter* w) {
  for (const Sample& s : in.samples) {
    if (s.adpcm) {
      WriteAdpcm(s.frames, w);
      continue;
    }
    WriteDeltas(s.frames, s.sixteenBit, w);
    // A stereo sample's right-channel data follows its left-channel data, delta-coded on its own
    // from 0.
    if (Stereo(s)) WriteDeltas(s.right, s.sixteenBit, w);
  }
}

std::vector<uint8_t> Fail(std::string* reason, const char* why) {
  *reason = why;
  return {};
}

}  // namespace

// Resizing keeps the cells already set and fills new room with empty cells. It also drops cells
// beyond rows × channels, so `rows` must be final before calling.
void Pattern::Set(int row, int channel, int channels, const Cell& cell) {
  cells.resize(size_t(rows) * size_t(channels));
  cells[size_t(row) * size_t(channels) + size_t(channel)] = cell;
}

std::vector<uint8_t> WriteXm(const Module& m, std::string* reason) {
  std::string ignored;
  // A local string stands in for a null `reason`, so the helpers can always write to it.
  if (!reason) reason = &ignored;
  if (m.orders.size() > file_header::kOrderCount) return Fail(reason, "order list holds more than 256 entries");
  if (m.channels < 1 || m.channels > xm::kMaxChannels) return Fail(reason, "channel count must be 1..64");
  if (m.patterns.size() > 256 || m.instruments.size() > size_t(xm::kMaxInstruments))
    return Fail(reason, "too many patterns or instruments");
  if (m.version < xm::kOldestVersion || m.version > xm::kNewestVersion)
    return Fail(reason, "versions 0x0102..0x0104 only");

  // Field by field, in the order of xm_format.h's file_header.
  ByteWriter w;
  w.Text(xm::kSignature, xm::kSignatureLength);
  w.Text(m.name, file_header::kTitleLength);
  w.U8(file_header::kEndOfTextMark);
  w.Text(m.tracker, file_header::kTrackerLength, ' ');
  w.U16(m.version);
  w.U32(file_header::kWrittenHeaderSize);
  w.U16(uint16_t(m.orders.size()));
  w.U16(uint16_t(m.restart));
  w.U16(uint16_t(m.channels));
  w.U16(uint16_t(m.patterns.size()));
  w.U16(uint16_t(m.instruments.size()));
  w.U16(m.linearFrequencies ? file_header::kFlagLinear : 0);
  w.U16(uint16_t(m.speed));
  w.U16(uint16_t(m.tempo));
  // The order table always has kOrderCount entries. Entries past the module's orders are written
  // as 0.
  for (size_t i = 0; i < file_header::kOrderCount; ++i) w.U8(i < m.orders.size() ? m.orders[i] : 0);

  // Version 0x0104 writes the patterns, then each instrument header followed by its sample data.
  // The older versions write all instrument headers, then the patterns, then all sample data.
  if (m.version >= xm::kNewestVersion) {
    if (!WritePatterns(m, &w, reason)) return {};
    for (const Instrument& in : m.instruments) {
      if (!WriteInstrumentHeader(in, &w, reason)) return {};
      WriteSampleData(in, &w);
    }
  } else {
    for (const Instrument& in : m.instruments) {
      if (!WriteInstrumentHeader(in, &w, reason)) return {};
    }
    if (!WritePatterns(m, &w, reason)) return {};
    for (const Instrument& in : m.instruments) WriteSampleData(in, &w);
  }
  return std::move(w.bytes);
}

// Alternates half-periods of +32000 and −32000. For example, with period 16, frames 0..7 are
// +32000 and frames 8..15 are −32000, and the pattern repeats.
Sample Burst(int length, int period) {
  Sample s;
  s.sixteenBit = true;
  for (int i = 0; i < length; ++i) s.frames.push_back((i / (period / 2)) % 2 ? -32000 : 32000);
  return s;
}

}  // namespace xmfile
