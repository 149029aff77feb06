/*
 * Checks a Module and serialises it as Extended Module bytes. WriteXm first rejects a bad order
 * list, restart position, channel count or table size. It then appends, through one little-endian
 * ByteWriter, the header, each pattern packed cell by cell, and each instrument followed by its
 * sample headers and then its delta-coded sample data. A failed check part-way through returns an
 * empty vector with the reason set, and the bytes written so far are dropped.
 */
#include "tools/musicgen/xm_module.h"

#include <cstring>

namespace musicgen {
namespace {

constexpr uint16_t kVersion = 0x0104;
// 4 for this field, 8 words of counts and settings (16) and the 256-byte order table: 4 + 16 + 256
// = 276.
constexpr uint32_t kHeaderSize = 276;           // counted from its own field
// 29 + 4 + 96 + 2 × 48 + 8 + 2 + 4 + 2 + 22 = 263, which is exactly what WriteXm emits per
// instrument before its sample headers.
constexpr uint32_t kInstrumentHeaderSize = 263;  // with the sample-less tail too
constexpr uint32_t kSampleHeaderSize = 40;
// Each envelope always occupies 12 × (2 + 2) = 48 bytes.
constexpr size_t kMaxEnvelopePoints = 12;

// Appends little-endian values to one growing buffer, which WriteXm moves out at the end.
class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    // Low byte first, so U16(0x0104) emits 04 01.
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Fixed-width text field, padded with zeros (or spaces where FT2 does).
  void Text(const std::string& text, size_t width, char pad = 0) {
    for (size_t i = 0; i < width; ++i) U8(i < text.size() ? uint8_t(text[i]) : uint8_t(pad));
  }
  void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// FT2 packing: a cell with every field present is stored whole, anything
// else behind a flag byte naming the fields that follow.
void PackCell(const Cell& c, std::vector<uint8_t>* out) {
  // Bit 7 marks the packed form, and bits 0..4 mark note, instrument, volume, effect and
  // parameter.
  uint8_t flags = 0x80;
  if (c.note) flags |= 0x01;
  if (c.instrument) flags |= 0x02;
  if (c.volume) flags |= 0x04;
  if (c.effect) flags |= 0x08;
  if (c.param) flags |= 0x10;
  // 0x9F means all five fields are present, so the flag byte would only add a sixth byte. An
  // all-zero cell becomes the single byte 0x80.
  if (flags == 0x9F) {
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

// On success this writes exactly 48 bytes: the points, then zero pairs.
bool WriteEnvelope(const Envelope& e, ByteWriter* w, std::string* reason) {
  if (e.points.size() > kMaxEnvelopePoints) {
    *reason = "envelope has more than 12 points";
    return false;
  }
  for (size_t i = 0; i < kMaxEnvelopePoints; ++i) {
    if (i < e.points.size()) {
      // Ticks must rise strictly, so a repeated tick fails.
      if (i > 0 && e.points[i].tick <= e.points[i - 1].tick) {
        *reason = "envelope ticks must increase";
        return false;
      }
      w->U16(e.points[i].tick);
      w->U16(e.points[i].value);
    } else {
      w->U32(0);
    }
  }
  return true;
}

uint8_t EnvelopeFlags(const Envelope& e) {
  // Bit 0 turns the envelope on, bit 1 marks sustain and bit 2 marks loop; sustain 1 with no loop
  // gives 3.
  if (e.points.empty()) return 0;
  return uint8_t(1 | (e.sustain >= 0 ? 2 : 0) | (e.loopStart >= 0 ? 4 : 0));
}

void WriteSampleData(const Sample& s, ByteWriter* w) {
  int16_t previous = 0;
  for (int16_t v : s.frames) {
    // The subtraction is done unsigned so that it wraps rather than overflows: previous 100 and v
    // −100 give 0xFF9C − 0x0064 = 0xFF38, i.e. −200. An 8-bit sample keeps only the low byte.
    int16_t delta = int16_t(uint16_t(v) - uint16_t(previous));
    if (s.sixteenBit)
      w->U16(uint16_t(delta));
    else
      w->U8(uint8_t(delta));
    previous = v;
  }
}

// An empty vector is the failure signal that callers test for.
std::vector<uint8_t> Fail(std::string* reason, const char* why) {
  *reason = why;
  return {};
}

}  // namespace

std::vector<uint8_t> WriteXm(const Module& m, std::string* reason) {
  std::string ignored;
  // With a null reason, messages go to a local string, so later code never checks for null.
  if (!reason) reason = &ignored;
  if (m.orders.empty() || m.orders.size() > 256) return Fail(reason, "order list must hold 1..256 entries");
  if (m.restart < 0 || size_t(m.restart) >= m.orders.size()) return Fail(reason, "restart position outside the order list");
  // An odd count such as 3 is rejected.
  if (m.channels < 2 || m.channels > 32 || m.channels % 2) return Fail(reason, "channel count must be even, 2..32");
  if (m.patterns.size() > 256 || m.instruments.size() > 128) return Fail(reason, "too many patterns or instruments");
  for (uint8_t o : m.orders)
    if (o >= m.patterns.size()) return Fail(reason, "order names a missing pattern");

  ByteWriter w;
  w.Text("Extended Module: ", 17);
  w.Text(m.name, 20);
  w.U8(0x1A);
  w.Text(m.tracker, 20, ' ');
  w.U16(kVersion);
  w.U32(kHeaderSize);
  w.U16(uint16_t(m.orders.size()));
  w.U16(uint16_t(m.restart));
  w.U16(uint16_t(m.channels));
  w.U16(uint16_t(m.patterns.size()));
  w.U16(uint16_t(m.instruments.size()));
  w.U16(m.linearFrequencies ? 1 : 0);
  w.U16(uint16_t(m.speed));
  w.U16(uint16_t(m.tempo));
  // All 256 order bytes are always written, with unused ones zero.
  for (size_t i = 0; i < 256; ++i) w.U8(i < m.orders.size() ? m.orders[i] : 0);

  for (const Pattern& p : m.patterns) {
    // For example, 64 rows on 4 channels need exactly 256 cells.
    if (p.rows < 1 || p.rows > 256 || p.cells.size() != size_t(p.rows) * size_t(m.channels))
      return Fail(reason, "pattern size does not match its rows and channels");
    std::vector<uint8_t> packed;
    for (const Cell& c : p.cells) {
      if (c.note > kNoteOff) return Fail(reason, "note out of range");
      // Instrument 0 means none, so values 1..size are valid and equality passes.
      if (c.instrument > m.instruments.size()) return Fail(reason, "cell names a missing instrument");
      PackCell(c, &packed);
    }
    // The packed size must fit the 16-bit field written below.
    if (packed.size() > 0xFFFF) return Fail(reason, "packed pattern exceeds 64 KB");
    // Pattern header length: 4 + 1 (packing type) + 2 (rows) + 2 (packed size) = 9.
    w.U32(9);
    w.U8(0);
    w.U16(uint16_t(p.rows));
    w.U16(uint16_t(packed.size()));
    for (uint8_t b : packed) w.U8(b);
  }

  for (const Instrument& in : m.instruments) {
    if (in.samples.size() > 16) return Fail(reason, "more than 16 samples in an instrument");
    w.U32(kInstrumentHeaderSize);
    w.Text(in.name, 22);
    w.U8(0);
    w.U16(uint16_t(in.samples.size()));
    w.U32(kSampleHeaderSize);
    w.Zeros(96);  // every note plays sample 0
    if (!WriteEnvelope(in.volume, &w, reason)) return {};
    // The panning envelope is always empty: 48 zero bytes, with its point count 0 below.
    if (!WriteEnvelope(Envelope{}, &w, reason)) return {};
    w.U8(uint8_t(in.volume.points.size()));
    w.U8(0);
    // A negative index, meaning none, is stored as 0; EnvelopeFlags tells the player whether it
    // applies.
    w.U8(uint8_t(in.volume.sustain < 0 ? 0 : in.volume.sustain));
    w.U8(uint8_t(in.volume.loopStart < 0 ? 0 : in.volume.loopStart));
    w.U8(uint8_t(in.volume.loopEnd < 0 ? 0 : in.volume.loopEnd));
    w.Zeros(3);
    w.U8(EnvelopeFlags(in.volume));
    w.U8(0);
    w.U8(in.vibratoType);
    w.U8(in.vibratoSweep);
    w.U8(in.vibratoDepth);
    w.U8(in.vibratoRate);
    w.U16(in.fadeout);
    w.Zeros(22);

    for (const Sample& s : in.samples) {
      uint32_t width = s.sixteenBit ? 2 : 1;
      uint32_t frames = uint32_t(s.frames.size());
      // A loop needs a length and must end inside the sample: start 90 with length 20 fails on 100
      // frames.
      if (s.loop != Loop::kNone && (s.loopLength == 0 || s.loopStart + s.loopLength > frames))
        return Fail(reason, "sample loop outside the sample");
      // Lengths are in bytes, so 1000 sixteen-bit frames give 2000.
      w.U32(frames * width);
      w.U32(s.loop == Loop::kNone ? 0 : s.loopStart * width);
      w.U32(s.loop == Loop::kNone ? 0 : s.loopLength * width);
      w.U8(s.volume);
      w.U8(uint8_t(s.finetune));
      w.U8(uint8_t(uint8_t(s.loop) | (s.sixteenBit ? 0x10 : 0)));
      w.U8(s.panning);
      w.U8(uint8_t(s.relativeNote));
      w.U8(0);  // delta coding
      w.Text(s.name, 22);
    }
    // Every sample header of the instrument comes first, then the data in the same order.
    for (const Sample& s : in.samples) WriteSampleData(s, &w);
  }
  return std::move(w.Bytes());
}

}  // namespace musicgen
