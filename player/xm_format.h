#pragma once
// The Extended Module (XM) file layout, written down once: the signature,
// where each field of the file, pattern, instrument and sample headers lies,
// and what their flag bits mean. Read by the player's loader (xm_loader.cpp),
// written by the writer (xm_writer.cpp); tests and tools that look at bytes
// name their offsets from here.
//
// A file is the 60-byte fixed part, the rest of the header (its size counted
// from file_header::kHeaderSize), then, in version 0x0104, every pattern and
// after it each instrument followed by its samples' data. Versions 0x0102 and
// 0x0103 store every instrument header first, then the patterns, then all the
// sample data. All integers are little-endian.

#include <cstddef>
#include <cstdint>

namespace xm {

constexpr char kSignature[] = "Extended Module: ";  // compared without case by the loader
constexpr size_t kSignatureLength = sizeof(kSignature) - 1;
constexpr uint16_t kOldestVersion = 0x0102, kNewestVersion = 0x0104;

namespace file_header {
constexpr size_t kId = 0;  // kSignature
constexpr size_t kTitle = 17;
constexpr size_t kTitleLength = 20;
constexpr size_t kEndOfText = 37;  // 0x1A
constexpr uint8_t kEndOfTextMark = 0x1A;
constexpr size_t kTracker = 38;
constexpr size_t kTrackerLength = 20;
constexpr size_t kVersion = 58;
constexpr size_t kHeaderSize = 60;  // u32, counted from this field
constexpr size_t kSongLength = 64;
constexpr size_t kRestart = 66;
constexpr size_t kChannels = 68;
constexpr size_t kPatterns = 70;
constexpr size_t kInstruments = 72;
constexpr size_t kFlags = 74;
constexpr size_t kSpeed = 76;
constexpr size_t kTempo = 78;
constexpr size_t kOrders = 80;
constexpr size_t kOrderCount = 256;
constexpr size_t kMinSize = kOrders;
// The header size the original tracker writes: up to the end of the orders.
constexpr uint32_t kWrittenHeaderSize = kOrders + kOrderCount - kHeaderSize;
constexpr uint16_t kFlagLinear = 0x1;  // linear frequency table, else Amiga periods
}  // namespace file_header

namespace pattern_header {
constexpr size_t kLength = 0;       // u32, the header's own length
constexpr size_t kPacking = 4;      // u8, always 0
constexpr size_t kRows = 5;         // u16; u8 (rows - 1) in version 0x0102
constexpr size_t kPackedSize = 7;   // u16; at 6 in version 0x0102
constexpr size_t kPackedSizeOld = 6;
constexpr uint32_t kSize = 9, kSizeOld = 8;
constexpr int kMaxRows = 256;
constexpr size_t kMaxPackedSize = 0xFFFF;
}  // namespace pattern_header

// Packed cells: a byte with kCellPacked set names which of the five fields
// (note, instrument, volume, effect, parameter; bit 0 first) follow; any
// other first byte is the note of a cell stored whole.
namespace cell_packing {
constexpr uint8_t kPacked = 0x80;
constexpr uint8_t kNote = 0x01, kInstrument = 0x02, kVolume = 0x04, kEffect = 0x08, kParam = 0x10;
constexpr uint8_t kAllFields = kNote | kInstrument | kVolume | kEffect | kParam;
constexpr int kFieldCount = 5;
}  // namespace cell_packing

namespace instrument_header {
constexpr size_t kSize = 0;  // u32, the header's own size
constexpr size_t kName = 4;
constexpr size_t kNameLength = 22;
constexpr size_t kType = 26;
constexpr size_t kSampleCount = 27;      // u16
constexpr size_t kSampleHeaderSize = 29; // u32, of each sample header that follows
constexpr size_t kNoteMap = 33;          // 96 bytes: the sample of each note
constexpr size_t kVolumePoints = 129;    // 12 points of (u16 tick, u16 value)
constexpr size_t kPanningPoints = 177;
constexpr size_t kPointBytes = 4;
constexpr size_t kVolumeCount = 225;
constexpr size_t kPanningCount = 226;
constexpr size_t kVolumeSustain = 227;   // then loop start, loop end
constexpr size_t kPanningSustain = 230;  // then loop start, loop end
constexpr size_t kVolumeType = 233;
constexpr size_t kPanningType = 234;
constexpr size_t kVibratoType = 235;
constexpr size_t kVibratoSweep = 236;
constexpr size_t kVibratoDepth = 237;
constexpr size_t kVibratoRate = 238;
constexpr size_t kFadeout = 239;         // u16
constexpr size_t kReserved = 241;        // 22 bytes, to the written size
constexpr size_t kMinSize = 29;          // up to the sample count, always present
// The size the original tracker writes, with or without samples.
constexpr uint32_t kWrittenSize = 263;
constexpr int kMaxSamples = 16;
// Envelope type bits.
constexpr uint8_t kEnvelopeOn = 0x1, kEnvelopeSustain = 0x2, kEnvelopeLoop = 0x4;
}  // namespace instrument_header

namespace sample_header {
constexpr size_t kLength = 0;      // u32, in bytes
constexpr size_t kLoopStart = 4;   // u32, in bytes
constexpr size_t kLoopLength = 8;  // u32, in bytes
constexpr size_t kVolume = 12;
constexpr size_t kFinetune = 13;   // s8
constexpr size_t kType = 14;
constexpr size_t kPanning = 15;
constexpr size_t kRelativeNote = 16;  // s8
constexpr size_t kPacking = 17;
constexpr size_t kName = 18;
constexpr size_t kNameLength = 22;
constexpr uint32_t kSize = 40;
constexpr uint8_t kTypeLoopMask = 0x03;  // 0 none, 1 forward, 2 ping-pong
constexpr uint8_t kType16Bit = 0x10;
constexpr uint8_t kTypeStereo = 0x20;  // a later tracker's: left frames, then right
// Sample data is delta-coded, or with this packing byte 4-bit ADPCM: a table
// of 16 signed deltas, then two indexes into it a byte (low nibble first).
constexpr uint8_t kPackingDelta = 0x00;
constexpr uint8_t kPackingAdpcm = 0xAD;
constexpr size_t kAdpcmTableBytes = 16;
}  // namespace sample_header

}  // namespace xm
