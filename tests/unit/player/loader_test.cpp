/*
 * Builds XM files in memory with the test builder, loads them, and checks what the loader makes of
 * them: cells, instruments, sample frames, loop bounds and the guard frames after each sample. It
 * covers three header versions, stereo and ADPCM samples, and the finetune rule chosen from the
 * tracker name in the header. The remaining tests damage a built file by cutting it short, writing
 * impossible header fields or giving a sample length past the data. Each damaged file must be
 * refused, and the truncation and header tests also require a non-empty reason.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "player/xm_format.h"
#include "player/xm_loader.h"
#include "tests/unit/player/xm_builder.h"

namespace {

using xm_test::XmBuilder;

// Two channels and two patterns of 4 and 2 rows, played in order 0 then 1, with one 8-bit
// forward-looped instrument and one 16-bit ping-pong instrument whose loop must be clipped.
XmBuilder TwoInstrumentSong() {
  XmBuilder b;
  b.channels = 2;
  b.orders = {0, 1};
  b.AddPattern(4);
  b.AddPattern(2);
  // At takes pattern, row and channel: a note with instrument, volume, effect and parameter in the
  // first cell, and a key-off in pattern 1, row 1, channel 1.
  b.At(0, 0, 0) = xm_test::NoteCell(49, 1, 0x30, 0xA, 0x12);
  b.At(1, 1, 1) = xm_test::NoteCell(xm::kNoteOff, 2);
  xm_test::BuiltInstrument a;
  // Only the high byte of each value reaches the 8-bit sample, so 0x1000 is read back as 0x10.
  a.samples[0].frames = {0, 0x1000, -0x2000, 0x7F00, -0x8000};
  a.samples[0].loop = xmfile::Loop::kForward;
  // The loop covers frames 1 to 3 and ends at 4, so the fifth frame (-0x8000) lies past it and the
  // loaded length is 4.
  a.samples[0].loopStart = 1;
  a.samples[0].loopLength = 3;
  xm_test::BuiltInstrument c;
  c.samples[0].sixteenBit = true;
  c.samples[0].frames = {1, -1, 32767, -32768, 0, 12345};
  c.samples[0].loop = xmfile::Loop::kPingPong;
  c.samples[0].loopStart = 2;
  // Six frames from a start of 2 leave 4, the length checked below.
  c.samples[0].loopLength = 10;  // past the end: cut to the sample
  c.samples[0].relativeNote = -12;
  c.samples[0].finetune = -5;
  b.instruments = {a, c};
  return b;
}

TEST(XmLoader, ReadsEveryLayoutTheSame) {
  // Each header version lays the file out differently, yet every check in the loop must give the
  // same results.
  for (uint16_t version : {0x0104, 0x0103, 0x0102}) {
    XmBuilder b = TwoInstrumentSong();
    b.version = version;
    std::vector<uint8_t> bytes = b.Build();
    std::string reason;
    auto m = xm::LoadModule(bytes.data(), bytes.size(), &reason);
    ASSERT_TRUE(m) << std::hex << version << " " << reason;
    EXPECT_EQ(m->channels, 2);
    EXPECT_EQ(m->songLength, 2);
    ASSERT_EQ(m->patterns.size(), 2u);
    EXPECT_EQ(m->patterns[0].rows, 4);
    EXPECT_EQ(m->patterns[1].rows, 2);
    // Cells are stored row by row, at row * channels + channel.
    const xm::Cell& cell = m->patterns[0].cells[0];
    EXPECT_EQ(cell.note, 49);
    EXPECT_EQ(cell.volume, 0x30);
    EXPECT_EQ(cell.effect, 0xA);
    EXPECT_EQ(cell.param, 0x12);
    // Row 1, channel 1 of a two-channel pattern is index 1 * 2 + 1 = 3.
    EXPECT_EQ(m->patterns[1].cells[3].note, xm::kNoteOff);
    ASSERT_EQ(m->instruments.size(), 2u);
    const xm::Sample& s8 = m->instruments[0].samples.at(0);
    EXPECT_FALSE(s8.is16Bit);
    EXPECT_EQ(s8.loop, xm::LoopType::kForward);
    EXPECT_EQ(s8.length, 4);  // nothing after the loop end is kept
    const int8_t* f8 = static_cast<const int8_t*>(s8.frames());
    EXPECT_EQ(f8[1], 0x10);
    EXPECT_EQ(f8[2], -0x20);
    EXPECT_EQ(f8[3], 0x7F);
    EXPECT_EQ(f8[4], f8[1]);  // guard frame continues the loop
    const xm::Sample& s16 = m->instruments[1].samples.at(0);
    EXPECT_TRUE(s16.is16Bit);
    EXPECT_EQ(s16.loop, xm::LoopType::kPingPong);
    EXPECT_EQ(s16.loopStart, 2);
    EXPECT_EQ(s16.loopLength, 4);
    EXPECT_EQ(s16.relativeNote, -12);
    EXPECT_EQ(s16.finetune, -5);
    const int16_t* f16 = static_cast<const int16_t*>(s16.frames());
    EXPECT_EQ(f16[2], 32767);
    EXPECT_EQ(f16[3], -32768);
    EXPECT_EQ(f16[5], 12345);
    EXPECT_EQ(f16[6], 12345);  // ping-pong guard mirrors the end
  }
}

// Samples of later trackers: stereo (mixed down to one channel) and
// ADPCM-packed, each followed by a plain sample that must still be found.
XmBuilder LaterTrackerSamples() {
  XmBuilder b;
  b.AddPattern(1);
  xm_test::BuiltInstrument stereo8;
  // The loaded frame is the mean of left and right: 0x10 and 0x30 give 0x20, and 0x20 and 0 give
  // 0x10.
  stereo8.samples[0].frames = {0x1000, 0x2000, -0x4000, 0x7F00};
  stereo8.samples[0].right = {0x3000, 0, -0x4000, -0x8000};
  stereo8.samples[0].loop = xmfile::Loop::kForward;
  stereo8.samples[0].loopStart = 1;
  // The loop ends at frame 3, so the fourth stereo frame is dropped and three frames remain.
  stereo8.samples[0].loopLength = 2;
  xm_test::BuiltInstrument stereo16;
  stereo16.samples[0].sixteenBit = true;
  stereo16.samples[0].frames = {1000, -2000, 32767};
  stereo16.samples[0].right = {3000, 2000, 32767};
  xm_test::BuiltInstrument adpcm;
  adpcm.samples[0].adpcm = true;
  adpcm.samples[0].frames = {0x0100, 0x0300, 0x0300, -0x0500, 0x7F00};
  xm_test::BuiltInstrument plain;
  plain.samples[0].frames = {0x0A00, 0x0B00};
  b.instruments = {stereo8, stereo16, adpcm, plain};
  return b;
}

// Files from OpenMPT before 1.22.07.19 play the whole finetune, as that
// tracker did; every other file rounds it as the original tracker does.
TEST(XmLoader, TellsWhichTrackerKeptTheWholeFinetune) {
  const struct {
    const char* tracker;
    bool whole;
  } rows[] = {
      {"OpenMPT 1.20.00.39", true},  {"OpenMPT 1.22.07.18", true},   {"OpenMPT 1.9.100.1", true},
      {"OpenMPT 1.22.07.19", false}, {"OpenMPT 1.31.06.00", false},  {"OpenMPT 2.0", false},
      {"FastTracker v2.00", false},  {"ModPlug Tracker 1.16", false}, {"", false},
  };
  // A fresh file per name, so one name's padding never leaks into the next.
  for (const auto& row : rows) {
    std::vector<uint8_t> bytes = TwoInstrumentSong().Build();
    using namespace xm::file_header;
    // An empty name leaves the field all blanks.
    for (size_t i = 0; i < kTrackerLength; ++i)  // padded with blanks
      bytes[kTracker + i] = static_cast<uint8_t>(i < std::strlen(row.tracker) ? row.tracker[i] : ' ');
    std::string reason;
    auto m = xm::LoadModule(bytes.data(), bytes.size(), &reason);
    ASSERT_TRUE(m) << row.tracker << ": " << reason;
    EXPECT_EQ(m->wholeFinetune, row.whole) << "'" << row.tracker << "'";
  }
}

TEST(XmLoader, ReadsStereoAndAdpcmSamples) {
  std::vector<uint8_t> bytes = LaterTrackerSamples().Build();
  std::string reason;
  auto m = xm::LoadModule(bytes.data(), bytes.size(), &reason);
  ASSERT_TRUE(m) << reason;
  ASSERT_EQ(m->instruments.size(), 4u);
  struct Expected {
    const char* what;
    std::vector<int> frames;
    int loopStart, loopLength;
  };
  const Expected expected[] = {
      {"8-bit stereo, loop counted over both channels", {0x20, 0x10, -0x40}, 1, 2},
      {"16-bit stereo", {2000, 0, 32767}, 0, 0},
      {"ADPCM", {1, 3, 3, -5, 127}, 0, 0},
      {"plain sample after them", {10, 11}, 0, 0},
  };
  for (size_t i = 0; i < 4; ++i) {
    const xm::Sample& s = m->instruments[i].samples.at(0);
    const Expected& e = expected[i];
    std::vector<int> frames;
    for (int32_t f = 0; f < s.length; ++f)
      frames.push_back(s.is16Bit ? static_cast<const int16_t*>(s.frames())[f]
                                 : static_cast<const int8_t*>(s.frames())[f]);
    EXPECT_EQ(frames, e.frames) << e.what;
    EXPECT_EQ(s.loopStart, e.loopStart) << e.what;
    EXPECT_EQ(s.loopLength, e.loopLength) << e.what;
  }
  // Every prefix of this file must also be refused, including cuts inside the stereo and ADPCM
  // data.
  for (size_t size = 0; size < bytes.size(); ++size) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
    EXPECT_FALSE(xm::LoadModule(cut.data(), cut.size(), &reason)) << "size " << size;
  }
}

TEST(XmLoader, RejectsEveryTruncation) {
  std::vector<uint8_t> bytes = TwoInstrumentSong().Build();
  for (size_t size = 0; size < bytes.size(); ++size) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);  // exact-size copy for ASan
    std::string reason;
    EXPECT_FALSE(xm::LoadModule(cut.data(), cut.size(), &reason)) << "size " << size;
    // A refused truncation must also explain itself.
    EXPECT_FALSE(reason.empty()) << "size " << size;
  }
}

TEST(XmLoader, RejectsImpossibleHeaders) {
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  using namespace xm::file_header;
  const Case cases[] = {
      {"signature", kId, {'X'}},
      {"version 0x0101", kVersion, {0x01, 0x01}},
      {"header size 0", kHeaderSize, {0, 0, 0, 0}},
      {"header size past the end", kHeaderSize, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"no channels", kChannels, {0, 0}},
      {"65 channels", kChannels, {65, 0}},
      {"257 patterns", kPatterns, {0x01, 0x01}},
      {"129 instruments", kInstruments, {129, 0}},
      {"empty order list", kSongLength, {0, 0}},
      {"pattern header length past the end", kHeaderSize + kWrittenHeaderSize, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = TwoInstrumentSong().Build();
    // Multi-byte fields are little-endian, so {0x01, 0x01} reads as 257 patterns.
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
    std::string reason;
    EXPECT_FALSE(xm::LoadModule(bytes.data(), bytes.size(), &reason)) << c.what;
    EXPECT_FALSE(reason.empty()) << c.what;
  }
  std::string reason;
  // Null data with a non-zero size must be refused, not read.
  EXPECT_FALSE(xm::LoadModule(nullptr, 100, &reason));
}

TEST(XmLoader, RejectsSampleLengthsPastTheFile) {
  XmBuilder b = TwoInstrumentSong();
  b.instruments.resize(1);
  std::vector<uint8_t> bytes = b.Build();
  // Sample length field of the only sample, whose 5 bytes of data end the file.
  size_t at = bytes.size() - 5 - xm::sample_header::kSize + xm::sample_header::kLength;
  // 6 is one byte past the 5 bytes of data. The other two sit at the top of the signed and
  // unsigned 32-bit ranges.
  for (uint32_t length : {6u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::vector<uint8_t> copy = bytes;
    // The length is written little-endian, lowest byte first.
    for (int i = 0; i < 4; ++i) copy[at + i] = static_cast<uint8_t>(length >> (8 * i));
    std::string reason;
    EXPECT_FALSE(xm::LoadModule(copy.data(), copy.size(), &reason)) << length;
  }
}

}  // namespace
