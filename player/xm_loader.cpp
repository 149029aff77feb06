// XM loader. Offsets are named in xm_format.h; every read goes through
// le::ByteView, and every size is checked against what is left before use.
#include "player/xm_loader.h"

#include <algorithm>
#include <vector>
#include <cstring>

#include "base/little_endian.h"
#include "player/xm_format.h"

namespace xm {
namespace {

using le::ByteView;

// True for "OpenMPT a.b.c.d" before 1.22.07.19, the first to round finetune
// as the original tracker does.
// Read by hand: sscanf would link the C library's whole scanf into the exe.
bool WrittenWithWholeFinetune(const std::string& tracker) {
  const std::string prefix = "OpenMPT ";
  if (tracker.compare(0, prefix.size(), prefix) != 0) return false;
  unsigned v[4] = {};
  size_t at = prefix.size();
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && (at >= tracker.size() || tracker[at++] != '.')) return false;
    const size_t start = at;
    // At most six digits are taken per part, so a part never exceeds 999999 and cannot overflow
    // the unsigned value. A seventh digit stops the part, and the next check then fails because it
    // is not a dot.
    while (at < tracker.size() && at - start < 6 && tracker[at] >= '0' && tracker[at] <= '9')
      v[part] = v[part] * 10 + static_cast<unsigned>(tracker[at++] - '0');
    if (at == start) return false;
  }
  const unsigned rounding[4] = {1, 22, 7, 19};
  return std::lexicographical_compare(v, v + 4, rounding, rounding + 4);
}

// Copies at most `length` bytes and stops at the first zero byte. It then drops trailing spaces
// but keeps leading ones, so "  Song   " becomes "  Song".
std::string Text(ByteView view, size_t offset, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    char c = static_cast<char>(view.U8(offset + i));
    if (c == 0) break;
    text += c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Lowers ASCII A-Z only; every other byte, including bytes above 0x7F, is returned as it is.
char LowerCase(uint8_t c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Always returns false so that callers can write `return Fail(...)`. It sets the message only when
// the caller passed somewhere to put it.
bool Fail(std::string* reason, const char* why) {
  if (reason) *reason = why;
  return false;
}

// What a sample header promises; the frames are read later.
struct PendingSample {
  // The byte count from the sample header, not a frame count. For ADPCM it is the decoded length,
  // and the stored data is the 16-byte table plus half that count, rounded up.
  uint32_t byteLength = 0;
  bool adpcm = false;
  // Stereo samples hold the left channel's deltas, then the right's, from
  // this offset; both are mixed down to one channel.
  bool stereo = false;
  // Byte offset of the right channel's deltas. Example: a 16-bit stereo sample of 400 bytes has
  // frameBytes 4, which gives 100 frames and a right channel starting at byte 200.
  uint32_t rightOffset = 0;
};

class Loader {
 public:
  Loader(const uint8_t* data, size_t size, std::string* reason)
      : file_(data, size), reason_(reason) {}

  // Every reader advances cursor_ through the file, so the call order below must follow the layout
  // of each version. On any failure the partly built module is dropped and the reason comes from
  // Fail.
  std::unique_ptr<Module> Run() {
    module_ = std::make_unique<Module>();
    if (!ReadHeader()) return nullptr;
    bool ok;
    // There is no upper bound on the version, so any version from 0x0104 upward is read in the
    // 0x0104 layout.
    if (module_->version >= 0x0104) {
      ok = ReadPatterns() && ReadInstruments(true);
    } else {
      // Older layouts: every instrument header first, then patterns, then
      // the sample data of all instruments in order.
      ok = ReadInstruments(false) && ReadPatterns() && ReadAllSampleData();
    }
    if (!ok) return nullptr;
    return std::move(module_);
  }

 private:
  bool ReadHeader() {
    using namespace file_header;
    // kMinSize is 80, the start of the order table. All the fixed fields before it must be present
    // before any of them is read.
    if (!file_.Has(0, kMinSize)) return Fail(reason_, "file too short for an XM header");
    // Up to the colon, in any case: the space after it varies between writers.
    for (size_t i = 0; i < kSignatureLength - 1; ++i) {
      if (LowerCase(file_.U8(kId + i)) != LowerCase(kSignature[i]))
        return Fail(reason_, "not an XM file (signature)");
    }
    Module& m = *module_;
    m.title = Text(file_, kTitle, kTitleLength);
    m.wholeFinetune = WrittenWithWholeFinetune(Text(file_, kTracker, kTrackerLength));
    m.version = file_.U16(kVersion);
    if (m.version < kOldestVersion) return Fail(reason_, "unsupported XM version");
    uint32_t headerSize = file_.U32(kHeaderSize);
    // The size is counted from offset 60, so it must reach at least the orders at offset 80, which
    // means a size of 20 or more.
    if (headerSize < kOrders - kHeaderSize) return Fail(reason_, "XM header size too small");
    if (!file_.Has(kHeaderSize, headerSize)) return Fail(reason_, "truncated XM header");
    // The sum is widened to 64 bits so that a size near 2^32 cannot wrap around. Because the view
    // starts at offset 0, the fields keep their file offsets.
    ByteView header = file_.Sub(0, kHeaderSize + static_cast<uint64_t>(headerSize));

    m.songLength = header.U16(kSongLength);
    m.restartPosition = header.U16(kRestart);
    m.channels = header.U16(kChannels);
    patternCount_ = header.U16(kPatterns);
    instrumentCount_ = header.U16(kInstruments);
    m.linearFrequencies = (header.U16(kFlags) & kFlagLinear) != 0;
    int speed = header.U16(kSpeed), tempo = header.U16(kTempo);

    if (m.channels < 1 || m.channels > kMaxChannels) return Fail(reason_, "bad channel count");
    // The range checks run before any clamping, so an order list of zero length is rejected rather
    // than clamped.
    if (patternCount_ > 256) return Fail(reason_, "too many patterns");
    if (instrumentCount_ > kMaxInstruments) return Fail(reason_, "too many instruments");
    if (m.songLength == 0) return Fail(reason_, "empty order list");
    m.songLength = std::min(m.songLength, 256);
    // A restart position past the clamped song length falls back to the first order.
    if (m.restartPosition >= m.songLength) m.restartPosition = 0;
    m.initialSpeed = (speed >= 1 && speed <= 31) ? speed : 6;
    // A tempo of 0 means 125. Any other value is clamped, so 20 becomes 32 and 300 becomes 255. A
    // speed outside 1..31 becomes 6.
    m.initialTempo = tempo == 0 ? 125 : std::clamp(tempo, 32, 255);
    for (size_t i = 0; i < kOrderCount; ++i) m.orders[i] = header.U8(kOrders + i);
    // The cursor skips the whole declared header, so any extra bytes a writer appends after the
    // orders are passed over.
    cursor_ = kHeaderSize + static_cast<uint64_t>(headerSize);
    return true;
  }

  bool ReadPatterns() {
    using namespace pattern_header;
    Module& m = *module_;
    m.patterns.resize(patternCount_);
    // In version 0x0102 the row count is stored as a byte holding rows minus one, so a stored 63
    // means 64 rows and the count can only be 1..256.
    const bool oldRows = m.version <= kOldestVersion;
    for (int p = 0; p < patternCount_; ++p) {
      if (!file_.Has(cursor_, 4)) return Fail(reason_, "truncated pattern header");
      uint32_t headerLength = file_.U32(cursor_ + kLength);
      // The pattern data starts after the header's own declared length, not after kSize, so longer
      // headers are skipped whole.
      if (headerLength < 4 || !file_.Has(cursor_, headerLength))
        return Fail(reason_, "truncated pattern header");
      ByteView header = file_.Sub(cursor_, headerLength);
      int rows = oldRows ? header.U8(kRows) + 1 : header.U16(kRows);
      uint32_t packedSize = header.U16(oldRows ? kPackedSizeOld : kPackedSize);
      // This fallback to 64 rows can only be reached in the newer layout, where a u16 can hold 0
      // or a value above 256.
      if (rows == 0 || rows > kMaxRows) rows = 64;
      uint64_t dataStart = cursor_ + headerLength;
      if (!file_.Has(dataStart, packedSize)) return Fail(reason_, "truncated pattern data");
      Pattern& pattern = m.patterns[p];
      pattern.rows = rows;
      // A packed size of 0 leaves cells empty instead of filling rows × channels empty cells.
      if (packedSize > 0) Unpack(file_.Sub(dataStart, packedSize), &pattern);
      cursor_ = dataStart + packedSize;
    }
    return true;
  }

  void Unpack(ByteView packed, Pattern* pattern) {
    using namespace cell_packing;
    const int channels = module_->channels;
    // Cells are filled one after another in the order they are stored, rows × channels in all, and
    // each starts as an empty Cell.
    pattern->cells.assign(static_cast<size_t>(pattern->rows) * channels, Cell());
    size_t at = 0;
    for (Cell& cell : pattern->cells) {
      if (at >= packed.size()) break;  // short data: the rest stays empty
      uint8_t first = packed.U8(at++);
      // Example: a first byte of 0x83 means a note and an instrument follow. A first byte of 0x31
      // has no packed bit, so all five fields are read, starting again from that byte as the note.
      uint8_t fields = (first & kPacked) ? first : kAllFields;
      if (!(first & kPacked)) --at;  // unpacked cell: the first byte is the note
      uint8_t bytes[kFieldCount] = {};
      for (int f = 0; f < kFieldCount; ++f)
        if (fields & (1 << f)) bytes[f] = packed.U8(at++);
      // Notes above kNoteOff and instruments above kMaxInstruments are stored as 0, which means
      // none. Effects at or above kEffectCount are also dropped to 0.
      cell.note = bytes[0] <= kNoteOff ? bytes[0] : 0;
      cell.instrument = bytes[1] <= kMaxInstruments ? bytes[1] : 0;
      cell.volume = bytes[2];
      cell.effect = bytes[3] < kEffectCount ? bytes[3] : 0;
      cell.param = bytes[3] <= 35 ? bytes[4] : 0;
    }
  }

  static void ReadEnvelope(ByteView header, size_t points, size_t count, size_t sustain,
                           size_t type, Envelope* envelope) {
    using namespace instrument_header;
    // All kMaxEnvelopePoints points are read whatever the count, and each value is capped at 64.
    envelope->count = std::min<uint8_t>(header.U8(count), kMaxEnvelopePoints);
    for (int i = 0; i < kMaxEnvelopePoints; ++i) {
      envelope->points[i].tick = header.U16(points + kPointBytes * i);
      envelope->points[i].value = std::min<uint16_t>(header.U16(points + kPointBytes * i + 2), 64);
    }
    // The sustain and loop indexes are clamped to the last valid point. Example: count 5, loop
    // start 7 and loop end 3 give last 4, start 4 and end 3, and the line below then sets the
    // start to 3. With a count of 0 every index becomes 0.
    uint8_t last = envelope->count > 0 ? envelope->count - 1 : 0;
    envelope->sustain = std::min(header.U8(sustain), last);
    envelope->loopStart = std::min(header.U8(sustain + 1), last);
    envelope->loopEnd = std::min(header.U8(sustain + 2), last);
    if (envelope->loopStart > envelope->loopEnd) envelope->loopStart = envelope->loopEnd;
    uint8_t flags = header.U8(type);
    // An envelope with no points is never enabled, even when its flag bit is set.
    envelope->enabled = (flags & kEnvelopeOn) && envelope->count > 0;
    envelope->sustainOn = (flags & kEnvelopeSustain) != 0;
    envelope->loopOn = (flags & kEnvelopeLoop) != 0;
  }

  // In the newer layout each instrument's sample data follows its sample headers and is read here.
  // Otherwise pending_ keeps what each header promised until ReadAllSampleData runs.
  bool ReadInstruments(bool withSampleData) {
    using namespace instrument_header;
    Module& m = *module_;
    m.instruments.resize(instrumentCount_);
    pending_.resize(instrumentCount_);
    for (int i = 0; i < instrumentCount_; ++i) {
      if (!file_.Has(cursor_, 4)) return Fail(reason_, "truncated instrument header");
      uint32_t size = file_.U32(cursor_ + kSize);
      // Some writers store a short size; the fields up to the sample count
      // are always present.
      uint64_t span = std::max<uint64_t>(size, kMinSize);
      if (!file_.Has(cursor_, span)) return Fail(reason_, "truncated instrument header");
      ByteView header = file_.Sub(cursor_, size);
      Instrument& ins = m.instruments[i];
      ins.name = Text(header, kName, kNameLength);
      int sampleCount = header.U16(kSampleCount);
      // The sample headers start at the declared size, or at 29 if the declared size is shorter.
      cursor_ += span;
      // An instrument with no samples gets no note map, envelopes or vibrato read, and its fields
      // keep their defaults.
      if (sampleCount == 0) continue;
      if (sampleCount > 255) return Fail(reason_, "too many samples in an instrument");
      uint32_t sampleHeaderSize = header.U32(kSampleHeaderSize);
      // A sample header size of 0 or above 4096 is replaced by the standard 40 bytes. The cursor
      // then steps by whichever size is used.
      if (sampleHeaderSize == 0 || sampleHeaderSize > 4096) sampleHeaderSize = sample_header::kSize;
      for (int n = 0; n < kNoteCount; ++n) ins.noteToSample[n] = header.U8(kNoteMap + n);
      ReadEnvelope(header, kVolumePoints, kVolumeCount, kVolumeSustain, kVolumeType,
                   &ins.volumeEnvelope);
      ReadEnvelope(header, kPanningPoints, kPanningCount, kPanningSustain, kPanningType,
                   &ins.panningEnvelope);
      // The masks limit the vibrato type to 0..3, the depth to 0..15 and the rate to 0..63.
      ins.vibratoType = header.U8(kVibratoType) & 3;
      ins.vibratoSweep = header.U8(kVibratoSweep);
      ins.vibratoDepth = header.U8(kVibratoDepth) & 0x0F;
      ins.vibratoRate = header.U8(kVibratoRate) & 0x3F;
      ins.fadeout = header.U16(kFadeout);  // the original does not limit it to 0xFFF

      ins.samples.resize(sampleCount);
      pending_[i].resize(sampleCount);
      for (int s = 0; s < sampleCount; ++s) {
        if (!file_.Has(cursor_, sampleHeaderSize)) return Fail(reason_, "truncated sample header");
        ReadSampleHeader(file_.Sub(cursor_, sampleHeaderSize), &ins.samples[s], &pending_[i][s]);
        cursor_ += sampleHeaderSize;
      }
      if (withSampleData && !ReadSampleData(i)) return false;
    }
    return true;
  }

  static void ReadSampleHeader(ByteView header, Sample* sample, PendingSample* pending) {
    using namespace sample_header;
    uint32_t length = header.U32(kLength), loopStart = header.U32(kLoopStart),
             loopLength = header.U32(kLoopLength);
    uint8_t type = header.U8(kType);
    sample->name = Text(header, kName, kNameLength);
    sample->volume = std::min<uint8_t>(header.U8(kVolume), 64);
    sample->finetune = header.S8(kFinetune);
    sample->panning = header.U8(kPanning);
    sample->relativeNote = header.S8(kRelativeNote);
    sample->is16Bit = (type & kType16Bit) != 0;
    pending->byteLength = length;
    // ADPCM applies only to 8-bit samples. A 16-bit sample with the ADPCM byte is read as deltas,
    // and the stereo bit is ignored for ADPCM.
    pending->adpcm = header.U8(kPacking) == kPackingAdpcm && !sample->is16Bit;
    // The original tracker has no stereo samples; later trackers count the
    // length and loop of one in bytes of both channels.
    pending->stereo = (type & kTypeStereo) != 0 && !pending->adpcm;
    const uint32_t sampleBytes = sample->is16Bit ? 2 : 1;
    const uint32_t frameBytes = pending->stereo ? 2 * sampleBytes : sampleBytes;
    // The byte values become frames. Example: 16-bit mono with length 1000, loop start 200 and
    // loop length 600 gives 500 frames with a loop over frames 100..399.
    uint32_t frames = length / frameBytes;
    pending->rightOffset = frames * sampleBytes;
    loopStart /= frameBytes;
    loopLength /= frameBytes;
    LoopType loop = LoopType::kNone;
    switch (type & kTypeLoopMask) {
      case 1: loop = LoopType::kForward; break;
      // Loop type 3 is played as ping-pong.
      case 2: case 3: loop = LoopType::kPingPong; break;
      default: break;
    }
    if (loop != LoopType::kNone) {
      // A loop that starts past the data is dropped, and one that runs past the end is cut.
      // Example: 500 frames with start 450 and length 100 give a length of 50. A loop whose length
      // ends up 0 is also dropped.
      if (loopStart >= frames) {
        loop = LoopType::kNone;
      } else if (loopLength > frames - loopStart) {
        loopLength = frames - loopStart;
      }
      if (loopLength == 0) loop = LoopType::kNone;
    }
    sample->loop = loop;
    sample->loopStart = loop == LoopType::kNone ? 0 : static_cast<int32_t>(loopStart);
    sample->loopLength = loop == LoopType::kNone ? 0 : static_cast<int32_t>(loopLength);
    // The frame count is set once the data is read (it may be cut at the loop end).
    sample->length = static_cast<int32_t>(std::min<uint32_t>(frames, 0x7FFFFFF0u));
  }

  bool ReadSampleData(int instrumentIndex) {
    Instrument& ins = module_->instruments[instrumentIndex];
    for (size_t s = 0; s < ins.samples.size(); ++s) {
      const PendingSample& p = pending_[instrumentIndex][s];
      // Example: an ADPCM byteLength of 101 occupies 16 + 51 = 67 bytes.
      uint64_t bytes = p.adpcm ? sample_header::kAdpcmTableBytes + (static_cast<uint64_t>(p.byteLength) + 1) / 2
                               : p.byteLength;
      if (!file_.Has(cursor_, bytes)) return Fail(reason_, "truncated sample data");
      DecodeSample(file_.Sub(cursor_, bytes), p, &ins.samples[s]);
      // The cursor advances by the full stored size even when decoding stops at the loop end, so
      // the next sample still starts in the right place.
      cursor_ += bytes;
    }
    return true;
  }

  bool ReadAllSampleData() {
    for (int i = 0; i < instrumentCount_; ++i)
      if (!ReadSampleData(i)) return false;
    return true;
  }

  // Sums the deltas of one channel of `frames` frames stored from `offset`.
  template <typename T>
  static void DecodeDeltas(ByteView bytes, size_t offset, int32_t frames, T* out) {
    T value = 0;
    for (int32_t i = 0; i < frames; ++i) {
      const size_t at = offset + static_cast<size_t>(i) * sizeof(T);
      // The running sum wraps within T. For 8-bit deltas 5, -3 and 10 the values are 5, 2 and 12,
      // and 120 plus a delta of 10 wraps to -126.
      const T delta = sizeof(T) == 2 ? static_cast<T>(bytes.U16(at)) : static_cast<T>(bytes.S8(at));
      value = static_cast<T>(value + delta);
      out[i] = value;
    }
  }

  template <typename T>
  static void DecodePcm(ByteView bytes, const PendingSample& pending, int32_t frames, T* out) {
    DecodeDeltas(bytes, 0, frames, out);
    if (!pending.stereo) return;
    std::vector<T> right(static_cast<size_t>(frames));
    DecodeDeltas(bytes, pending.rightOffset, frames, right.data());
    // The two channels are averaged in int and truncated toward zero, so 100 and -51 give 24.
    for (int32_t i = 0; i < frames; ++i) out[i] = static_cast<T>((out[i] + right[i]) / 2);
  }

  static void DecodeSample(ByteView bytes, const PendingSample& pending, Sample* sample) {
    int32_t frames = sample->length;
    if (sample->loop != LoopType::kNone) frames = sample->loopEnd();  // nothing after it is heard
    sample->length = frames;
    // Each buffer holds kSampleGuard zeroed frames on both sides of the real frames, and the
    // decoders write from offset kSampleGuard.
    const size_t total = static_cast<size_t>(frames) + 2 * kSampleGuard;
    if (sample->is16Bit) {
      sample->data16.assign(total, 0);
      DecodePcm(bytes, pending, frames, sample->data16.data() + kSampleGuard);
    } else {
      sample->data8.assign(total, 0);
      int8_t value = 0;
      if (pending.adpcm) {
        for (int32_t i = 0; i < frames; ++i) {
          // Frame i takes its index from data byte i/2 after the table, the low nibble for even i
          // and the high nibble for odd i. Example: i = 3 reads byte 17, high nibble. The table
          // entry is read as a signed delta.
          uint8_t packed = bytes.U8(sample_header::kAdpcmTableBytes + static_cast<size_t>(i) / 2);
          uint8_t nibble = (i & 1) ? (packed >> 4) : (packed & 0x0F);
          value = static_cast<int8_t>(value + bytes.S8(nibble));
          sample->data8[kSampleGuard + i] = value;
        }
      } else {
        DecodePcm(bytes, pending, frames, sample->data8.data() + kSampleGuard);
      }
    }
    FillSampleGuards(sample);
  }

  ByteView file_;
  std::string* reason_;
  std::unique_ptr<Module> module_;
  // A 64-bit position, so adding a 32-bit size to it cannot wrap.
  uint64_t cursor_ = 0;
  int patternCount_ = 0;
  int instrumentCount_ = 0;
  std::vector<std::vector<PendingSample>> pending_;
};

// `frames` points at the first real frame, so the negative indexes write the leading guard and the
// indexes from length on write the trailing guard. Without a loop both guards stay 0.
template <typename T>
void FillGuards(T* frames, const Sample& s) {
  const int32_t length = s.length;
  for (int k = 0; k < kSampleGuard; ++k) {
    T before = 0, after = 0;
    if (s.loop == LoopType::kForward) {
      // Example: loop start 10, loop length 4 and k = 5 copy frames[11] after the end, continuing
      // the loop as if it wrapped.
      after = frames[s.loopStart + k % s.loopLength];
      // A loop over the whole sample is heard after its own end as well.
      if (s.loopStart == 0) before = frames[length - 1 - k % s.loopLength];
    } else if (s.loop == LoopType::kPingPong) {
      // For ping-pong the trailing guard mirrors the frames backward from the end, never reaching
      // further than the loop's length. The leading guard mirrors from the start, but only when
      // the loop begins at frame 0.
      after = frames[length - 1 - std::min(k, s.loopLength - 1)];
      if (s.loopStart == 0) before = frames[std::min(k, length - 1)];
    }
    frames[length + k] = after;
    frames[-1 - k] = before;
  }
}

}  // namespace

void FillSampleGuards(Sample* sample) {
  if (sample->is16Bit) {
    // A buffer smaller than length plus both guards is left untouched, for example a sample whose
    // data has not been decoded.
    if (sample->data16.size() < static_cast<size_t>(sample->length) + 2 * kSampleGuard) return;
    FillGuards(sample->data16.data() + kSampleGuard, *sample);
  } else {
    if (sample->data8.size() < static_cast<size_t>(sample->length) + 2 * kSampleGuard) return;
    FillGuards(sample->data8.data() + kSampleGuard, *sample);
  }
}

std::unique_ptr<Module> LoadModule(const uint8_t* data, size_t size, std::string* reason) {
  // The reason is cleared first, so a successful load leaves it empty.
  if (reason) reason->clear();
  if (!data) {
    if (reason) *reason = "no data";
    return nullptr;
  }
  return Loader(data, size, reason).Run();
}

}  // namespace xm
