/*
 * Parses an XM byte buffer into a Module, checking every length and offset before it is read, then
 * derives note start times from the parsed module. ReadXm reads the fixed header and order list,
 * then moves one offset forward through each pattern and then each instrument in turn. Each
 * section must therefore begin exactly where the previous one ended, and the file must end exactly
 * after the last sample data. ScheduleHits indexes patterns through the order list without further
 * checks, so it relies on a module that ReadXm accepted.
 */
#include "generators/musicgen/xm_reader.h"

#include <cstring>

#include "base/little_endian.h"

namespace musicgen {
namespace {

// Named offsets of the fixed part of the file.
constexpr size_t kIdText = 0, kIdLength = 17;
constexpr size_t kModuleName = 17;
constexpr size_t kEofMark = 37;
constexpr size_t kTrackerName = 38;
constexpr size_t kVersionField = 58;
constexpr size_t kHeaderSizeField = 60;  // header size counts from here
constexpr size_t kSongLength = 64, kRestart = 66, kChannels = 68, kPatternCount = 70,
                 kInstrumentCount = 72, kFlags = 74, kSpeed = 76, kTempo = 78, kOrderTable = 80;

// Instrument header, relative to its start.
constexpr size_t kInstSize = 0, kInstName = 4, kInstSampleCount = 27, kInstSampleHeaderSize = 29,
                 kInstVolumePoints = 129, kInstVolumePointCount = 225, kInstVolumeSustain = 227,
                 kInstVolumeLoopStart = 228, kInstVolumeLoopEnd = 229, kInstVolumeType = 233,
                 kInstVibrato = 235, kInstFadeout = 239, kInstFullSize = 241;

// Sample header, relative to its start.
constexpr size_t kSmpLength = 0, kSmpLoopStart = 4, kSmpLoopLength = 8, kSmpVolume = 12,
                 kSmpFinetune = 13, kSmpType = 14, kSmpPanning = 15, kSmpRelative = 16,
                 kSmpPacking = 17, kSmpName = 18, kSmpMinSize = 40;

// Little-endian accessors over the buffer. U8, U16, U32 and Text do no bounds checks themselves,
// so callers confirm a range with Has before reading it.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // True when [offset, offset + n) lies inside the data, without overflow.
  bool Has(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }
  uint8_t U8(size_t o) const { return data_[o]; }
  uint16_t U16(size_t o) const { return le::Read16(data_ + o); }
  uint32_t U32(size_t o) const { return le::Read32(data_ + o); }
  std::string Text(size_t o, size_t n) const {
    std::string s(reinterpret_cast<const char*>(data_ + o), n);
    // Strips trailing spaces and NULs. A field made only of those becomes empty, because npos + 1
    // wraps to 0.
    s.erase(s.find_last_not_of(std::string(" \0", 2)) + 1);
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Stores the reason only when one was requested, and returns false so that callers can write
// return Fail(...).
bool Fail(std::string* reason, const std::string& why) {
  if (reason) *reason = why;
  return false;
}

// Pattern header layout: a 4-byte header length, a packing byte, a 16-bit row count and a 16-bit
// packed size. On success *offset points just past the packed data.
bool ReadPattern(const Reader& r, size_t* offset, int channels, Pattern* p, std::string* reason, int index) {
  const std::string where = "pattern " + std::to_string(index) + ": ";
  if (!r.Has(*offset, 9)) return Fail(reason, where + "header past the end");
  uint32_t headerLength = r.U32(*offset);
  if (headerLength < 9) return Fail(reason, where + "header length below 9");
  if (r.U8(*offset + 4) != 0) return Fail(reason, where + "unknown packing type");
  p->rows = r.U16(*offset + 5);
  uint16_t packedSize = r.U16(*offset + 7);
  if (p->rows < 1 || p->rows > 256) return Fail(reason, where + "row count outside 1..256");
  // Two checks are made so that offset + headerLength is known to lie inside the data before
  // packedSize is added to it.
  if (!r.Has(*offset, headerLength) || !r.Has(*offset + headerLength, packedSize))
    return Fail(reason, where + "data past the end");
  size_t at = *offset + headerLength, end = at + packedSize;
  // Cells are stored row-major, at index row·channels + channel, which is the layout ScheduleHits
  // indexes.
  p->cells.assign(size_t(p->rows) * channels, Cell{});
  // A packed size of zero means every cell stays empty.
  if (packedSize == 0) {
    *offset = end;
    return true;
  }
  for (Cell& c : p->cells) {
    if (at >= end) return Fail(reason, where + "packed data ends inside the pattern");
    uint8_t flags = r.U8(at);
    uint8_t* fields[5] = {&c.note, &c.instrument, &c.volume, &c.effect, &c.param};
    // If the high bit is set, this byte is a mask whose bits 0..4 select note, instrument, volume,
    // effect and param. Otherwise the byte is itself the note, and all five fields follow starting
    // with it. For example, 0x83 reads only the note and instrument.
    if (flags & 0x80) {
      ++at;
    } else {
      flags = 0x1F;
    }
    for (int f = 0; f < 5; ++f) {
      if (!(flags & (1 << f))) continue;
      if (at >= end) return Fail(reason, where + "cell runs past the packed data");
      *fields[f] = r.U8(at++);
    }
    if (c.note > kNoteOff) return Fail(reason, where + "note above key-off");
  }
  // The packed bytes must fill rows × channels cells exactly, with nothing left over.
  if (at != end) return Fail(reason, where + "packed data longer than its rows");
  *offset = end;
  return true;
}

// Type bit 0 enables the volume envelope, bit 1 its sustain point and bit 2 its loop. Each point
// is 4 bytes: a 16-bit tick and a 16-bit value kept as its low byte. At most 12 points are read
// here; ReadInstrument rejects a larger count.
void ReadEnvelope(const Reader& r, size_t base, Envelope* e) {
  int count = r.U8(base + kInstVolumePointCount);
  uint8_t type = r.U8(base + kInstVolumeType);
  e->points.clear();
  if (!(type & 1)) return;
  for (int i = 0; i < count && i < 12; ++i)
    e->points.push_back({r.U16(base + kInstVolumePoints + 4 * i), uint8_t(r.U16(base + kInstVolumePoints + 4 * i + 2))});
  e->sustain = (type & 2) ? r.U8(base + kInstVolumeSustain) : -1;
  e->loopStart = (type & 4) ? r.U8(base + kInstVolumeLoopStart) : -1;
  e->loopEnd = (type & 4) ? r.U8(base + kInstVolumeLoopEnd) : -1;
}

bool ReadInstrument(const Reader& r, size_t* offset, Instrument* in, std::string* reason, int number) {
  const std::string where = "instrument " + std::to_string(number) + ": ";
  size_t base = *offset;
  if (!r.Has(base, 29)) return Fail(reason, where + "header past the end");
  uint32_t size = r.U32(base + kInstSize);
  if (size < 29 || !r.Has(base, size)) return Fail(reason, where + "header size outside the data");
  in->name = r.Text(base + kInstName, 22);
  uint16_t count = r.U16(base + kInstSampleCount);
  in->samples.clear();
  *offset = base + size;
  if (count == 0) return true;
  if (count > 16) return Fail(reason, where + "more than 16 samples");
  // The fields read below reach up to byte 241 of the header.
  if (size < kInstFullSize) return Fail(reason, where + "header too short for its samples");
  uint32_t sampleHeaderSize = r.U32(base + kInstSampleHeaderSize);
  if (sampleHeaderSize < kSmpMinSize) return Fail(reason, where + "sample header size below 40");
  // The 96-entry key map at byte 33 maps each note to a sample, so each entry must be below the
  // sample count.
  for (int k = 0; k < 96; ++k)
    if (r.U8(base + 33 + k) >= count) return Fail(reason, where + "key map names a missing sample");
  ReadEnvelope(r, base, &in->volume);
  const auto& points = in->volume.points;
  if (r.U8(base + kInstVolumePointCount) > 12) return Fail(reason, where + "more than 12 envelope points");
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].value > 64) return Fail(reason, where + "envelope value above 64");
    if (i && points[i].tick <= points[i - 1].tick) return Fail(reason, where + "envelope ticks not increasing");
  }
  // Sustain and loop indices of -1 mean the feature is off and pass this check.
  if (in->volume.sustain >= int(points.size()) || in->volume.loopEnd >= int(points.size()) ||
      in->volume.loopStart > in->volume.loopEnd)
    return Fail(reason, where + "envelope sustain or loop outside its points");
  in->vibratoType = r.U8(base + kInstVibrato);
  in->vibratoSweep = r.U8(base + kInstVibrato + 1);
  in->vibratoDepth = r.U8(base + kInstVibrato + 2);
  in->vibratoRate = r.U8(base + kInstVibrato + 3);
  in->fadeout = r.U16(base + kInstFadeout);

  // All sample headers come first and all sample data follows in the same order. The byte lengths
  // are kept here for the second pass.
  std::vector<uint32_t> byteLengths;
  for (int s = 0; s < count; ++s) {
    size_t h = *offset;
    if (!r.Has(h, sampleHeaderSize)) return Fail(reason, where + "sample header past the end");
    Sample smp;
    uint32_t length = r.U32(h + kSmpLength), loopStart = r.U32(h + kSmpLoopStart), loopLength = r.U32(h + kSmpLoopLength);
    uint8_t type = r.U8(h + kSmpType);
    smp.sixteenBit = type & 0x10;
    smp.loop = Loop(type & 3);
    if ((type & 3) == 3) return Fail(reason, where + "unknown loop type");
    if (r.U8(h + kSmpPacking) != 0) return Fail(reason, where + "sample is not delta coded");
    uint32_t width = smp.sixteenBit ? 2 : 1;
    if (length % width || loopStart % width || loopLength % width)
      return Fail(reason, where + "16-bit sample with odd byte counts");
    // Checking loopStart ≤ length first means length - loopStart cannot wrap. For length 1000,
    // loopStart 900 and loopLength 200, the test 200 > 100 fails.
    if (smp.loop != Loop::kNone && (loopLength == 0 || loopStart > length || loopLength > length - loopStart))
      return Fail(reason, where + "sample loop outside the sample");
    // Loop points are stored in frames; in the file they are in bytes.
    smp.loopStart = loopStart / width;
    smp.loopLength = loopLength / width;
    smp.volume = r.U8(h + kSmpVolume);
    if (smp.volume > 64) return Fail(reason, where + "sample volume above 64");
    smp.finetune = int8_t(r.U8(h + kSmpFinetune));
    smp.panning = r.U8(h + kSmpPanning);
    smp.relativeNote = int8_t(r.U8(h + kSmpRelative));
    smp.name = r.Text(h + kSmpName, 22);
    in->samples.push_back(smp);
    byteLengths.push_back(length);
    *offset = h + sampleHeaderSize;
  }
  for (int s = 0; s < count; ++s) {
    Sample& smp = in->samples[s];
    if (!r.Has(*offset, byteLengths[s])) return Fail(reason, where + "sample data past the end");
    uint32_t frames = byteLengths[s] / (smp.sixteenBit ? 2 : 1);
    smp.frames.resize(frames);
    // Delta decoding: each stored value is added to a running sum that wraps at the sample width.
    // For 8-bit data, bytes 0x05 then 0xFE decode to 5 and 3, which are stored as 1280 and 768.
    uint16_t value = 0;
    for (uint32_t i = 0; i < frames; ++i) {
      if (smp.sixteenBit) {
        value = uint16_t(value + r.U16(*offset + 2 * size_t(i)));
        smp.frames[i] = int16_t(value);
      } else {
        value = uint8_t(value + r.U8(*offset + i));
        smp.frames[i] = int16_t(int8_t(uint8_t(value)) * 256);  // 8-bit: the high byte
      }
    }
    *offset += byteLengths[s];
  }
  return true;
}

}  // namespace

bool ReadXm(const uint8_t* data, size_t size, Module* m, XmHeader* header, std::string* reason) {
  Reader r(data, size);
  if (!r.Has(0, kOrderTable)) return Fail(reason, "shorter than the XM header");
  if (std::memcmp(data + kIdText, "Extended Module: ", kIdLength) != 0) return Fail(reason, "missing 'Extended Module: '");
  if (r.U8(kEofMark) != 0x1A) return Fail(reason, "missing 0x1A after the module name");
  header->version = r.U16(kVersionField);
  header->headerSize = r.U32(kHeaderSizeField);
  // The header size is counted from byte 60. It must cover the 20 bytes of fields up to the order
  // table plus the 256-byte table. This check also guarantees that the order list read below lies
  // inside the data.
  if (header->headerSize < 20 + 256 || !r.Has(kHeaderSizeField, header->headerSize))
    return Fail(reason, "header size outside the data");
  m->name = r.Text(kModuleName, 20);
  m->tracker = r.Text(kTrackerName, 20);
  uint16_t songLength = r.U16(kSongLength);
  m->restart = r.U16(kRestart);
  m->channels = r.U16(kChannels);
  uint16_t patternCount = r.U16(kPatternCount), instrumentCount = r.U16(kInstrumentCount);
  uint16_t flags = r.U16(kFlags);
  // Flag bit 0 selects linear frequencies and is recorded in both outputs.
  header->linearFrequencies = m->linearFrequencies = flags & 1;
  m->speed = r.U16(kSpeed);
  m->tempo = r.U16(kTempo);
  if (songLength < 1 || songLength > 256) return Fail(reason, "song length outside 1..256");
  if (m->channels < 1 || m->channels > 32) return Fail(reason, "channel count outside 1..32");
  if (patternCount > 256 || instrumentCount > 128) return Fail(reason, "too many patterns or instruments");
  m->orders.assign(data + kOrderTable, data + kOrderTable + songLength);
  // Since the song length is at least 1, a module with no patterns always fails here.
  for (uint8_t o : m->orders)
    if (o >= patternCount) return Fail(reason, "order list names a missing pattern");

  // Patterns begin right after the header, at the size the header declares.
  size_t offset = kHeaderSizeField + header->headerSize;
  m->patterns.assign(patternCount, Pattern{});
  for (int i = 0; i < patternCount; ++i)
    if (!ReadPattern(r, &offset, m->channels, &m->patterns[i], reason, i)) return false;
  m->instruments.assign(instrumentCount, Instrument{});
  for (int i = 0; i < instrumentCount; ++i)
    if (!ReadInstrument(r, &offset, &m->instruments[i], reason, i + 1)) return false;
  // Instrument numbers in cells start from 1, and 0 means none, so values up to the instrument
  // count are valid.
  for (const Pattern& p : m->patterns)
    for (const Cell& c : p.cells)
      if (c.instrument > instrumentCount) return Fail(reason, "a cell names a missing instrument");
  // The file must end exactly after the last sample data.
  if (offset != size) return Fail(reason, "trailing bytes after the last instrument");
  return true;
}

std::vector<Hit> ScheduleHits(const Module& m, double* songSeconds, std::string* reason) {
  std::vector<Hit> hits;
  // At speed 5 and tempo 157, a row lasts 0.0796 s and a tick lasts 0.0159 s.
  const double row = RowSeconds(m.speed, m.tempo), tick = row / m.speed;
  // Holds each channel's most recent instrument, so a note without its own instrument plays the
  // last one given.
  std::vector<int> lastInstrument(m.channels, 0);
  double now = 0;
  int startRow = 0;
  for (size_t order = 0; order < m.orders.size();) {
    const Pattern& p = m.patterns[m.orders[order]];
    size_t nextOrder = order + 1;
    int nextRow = 0;
    bool leave = false;
    // The leave check runs only after the whole row is processed and its time is added, so a break
    // or jump takes effect at the end of the row containing it.
    for (int y = startRow; y < p.rows && !leave; ++y, now += row) {
      for (int ch = 0; ch < m.channels; ++ch) {
        const Cell& c = p.cells[size_t(y) * m.channels + ch];
        if (c.instrument) lastInstrument[ch] = c.instrument;
        if (c.effect == 0xF && c.param) {
          if (reason) *reason = "speed or tempo change is not followed";
          if (songSeconds) *songSeconds = now;
          // Stops early, returning the hits so far; the song length is the start time of this row.
          return hits;
        }
        if (c.effect == kPatternBreak) {
          leave = true;
          // The break row is stored as two decimal digits: param 0x32 starts the next pattern at
          // row 32.
          nextRow = (c.param >> 4) * 10 + (c.param & 15);
        }
        if (c.effect == 0xB) {
          leave = true;
          nextOrder = c.param;
        }
        // Tone portamento, including a volume-column value of 0xF0 or above, slides the playing
        // note instead of starting a new one.
        bool tonePorta = c.effect == kTonePorta || c.effect == kTonePortaVolumeSlide || (c.volume >= 0xF0);
        // Only notes 1..96 start an instrument, so key-off and empty cells are skipped.
        if (c.note < 1 || c.note > 96 || tonePorta || !lastInstrument[ch]) continue;
        int delay = (c.effect == kExtended && (c.param & 0xF0) == kNoteDelay) ? c.param & 15 : 0;
        // A note delay of the speed or more never falls inside the row, so no hit is produced.
        if (delay >= m.speed) continue;
        hits.push_back({now + delay * tick, int(order), y, ch, lastInstrument[ch], c.note});
      }
    }
    // A jump forward keeps walking; running past the end of the order list also ends the walk.
    if (leave && nextOrder <= order) break;  // a jump back: the song has looped
    order = nextOrder;
    startRow = nextRow;
  }
  if (songSeconds) *songSeconds = now;
  return hits;
}

}  // namespace musicgen
