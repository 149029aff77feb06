// The music generator's checked writer: its byte layout on a hand-checked
// fixture, and what the player makes of damaged copies of a song it wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "player/xm_format.h"
#include "player/xm_loader.h"
#include "generators/musicgen/checked_xm.h"
#include "generators/musicgen/played_song.h"

namespace {

using musicgen::Module;

// A tiny module whose every byte is worked out by hand: packed cells,
// delta-coded 8- and 16-bit samples, the sample-less instrument.
TEST(XmWriter, FixtureBytes) {
  Module m;
  m.name = "t";
  m.channels = 2;
  m.speed = 5;
  m.tempo = 157;
  m.restart = 1;
  m.orders = {0, 0};
  musicgen::Pattern p;
  p.rows = 2;
  p.cells.resize(4);
  p.cells[0] = {49, 1, 0x30, 0xD, 0};          // note, instrument, volume, effect only
  p.cells[3] = {97, 0, 0, 0xE, 0xD2};          // key-off with a note delay
  m.patterns.push_back(p);
  musicgen::Instrument eight, sixteen, empty;
  musicgen::Sample s8;
  s8.frames = {0, 10 * 256, 5 * 256, -3 * 256};  // 8-bit: stored as the high bytes
  eight.samples.push_back(s8);
  musicgen::Sample s16;
  s16.sixteenBit = true;
  s16.frames = {1000, -1000};
  sixteen.samples.push_back(s16);
  m.instruments = {eight, empty, sixteen};
  std::string reason;
  std::vector<uint8_t> file = musicgen::WriteCheckedXm(m, &reason);
  ASSERT_FALSE(file.empty()) << reason;

  using namespace xm::file_header;
  const size_t pattern = kHeaderSize + kWrittenHeaderSize, packed = pattern + xm::pattern_header::kSize;
  const std::vector<uint8_t> cells = {0x80 | 0x0F, 49, 1, 0x30, 0xD,  // cell 0
                                      0x80,                           // cell 1: empty
                                      0x80,                           // cell 2: empty
                                      0x80 | 0x19, 97, 0xE, 0xD2};    // cell 3
  ASSERT_GE(file.size(), packed + cells.size());
  EXPECT_EQ(file[pattern + xm::pattern_header::kRows], 2) << "rows";
  EXPECT_EQ(file[pattern + xm::pattern_header::kPackedSize], cells.size()) << "packed size";
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + packed, file.begin() + packed + cells.size()), cells);

  const size_t instrument = xm::instrument_header::kWrittenSize, sample = xm::sample_header::kSize;
  const size_t inst1 = packed + cells.size(), data1 = inst1 + instrument + sample;
  const size_t inst2 = data1 + 4, inst3 = inst2 + instrument, data3 = inst3 + instrument + sample;
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + data1, file.begin() + data1 + 4),
            (std::vector<uint8_t>{0, 10, 0xFB, 0xF8}));
  EXPECT_EQ(file[inst2 + xm::instrument_header::kSampleCount], 0) << "sample-less instrument";
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + data3, file.end()),
            (std::vector<uint8_t>{0xE8, 0x03, 0x30, 0xF8}));  // +1000, then -2000
  EXPECT_EQ(le::Read16(&file[kRestart]), 1) << "restart position";

  // The player reads back what was written.
  std::unique_ptr<xm::Module> back = xm::LoadModule(file.data(), file.size(), &reason);
  ASSERT_TRUE(back) << reason;
  ASSERT_EQ(back->patterns.at(0).cells.size(), p.cells.size());
  for (size_t i = 0; i < p.cells.size(); ++i) {
    const xm::Cell& c = back->patterns[0].cells[i];
    EXPECT_EQ(musicgen::Cell({c.note, c.instrument, c.volume, c.effect, c.param}), p.cells[i]) << "cell " << i;
  }
  const xm::Sample& back16 = back->instruments.at(2).samples.at(0);
  ASSERT_TRUE(back16.is16Bit);
  const auto first = back16.data16.begin() + xm::kSampleGuard;
  EXPECT_EQ(std::vector<int16_t>(first, first + back16.length), s16.frames);
}

// Damaged copies of a small song: the player refuses what would make it read
// past the data, and repairs the rest so that it plays safely.
TEST(XmLoader, RefusesOrRepairsDamagedSongs) {
  Module m;
  m.orders = {0};
  musicgen::Pattern p;
  p.rows = 1;
  p.cells.resize(16);
  p.cells[0] = {49, 1, 0, 0, 0};
  m.patterns.push_back(p);
  musicgen::Instrument in;
  musicgen::Sample s;
  s.frames = {0, 256, 512, 768};
  in.samples.push_back(s);
  m.instruments.push_back(in);
  std::string reason;
  const std::vector<uint8_t> good = musicgen::WriteCheckedXm(m, &reason);
  ASSERT_FALSE(good.empty()) << reason;
  using namespace xm::sample_header;
  const size_t pattern = xm::file_header::kHeaderSize + xm::file_header::kWrittenHeaderSize;
  const size_t packedSize = good[pattern + xm::pattern_header::kPackedSize];
  const size_t firstCell = pattern + xm::pattern_header::kSize + 1;  // after its flag byte
  const size_t sample = pattern + xm::pattern_header::kSize + packedSize + xm::instrument_header::kWrittenSize;
  enum Outcome { kRefused, kNoteDropped, kLoopCut, kPlays };
  struct Damage {
    const char* what;
    size_t offset;  // SIZE_MAX: truncate by one byte instead
    uint8_t value;
    Outcome outcome;
  } cases[] = {
      {"truncated sample data", SIZE_MAX, 0, kRefused},
      {"packed size past the end", pattern + xm::pattern_header::kPackedSize + 1, 0xF0, kRefused},
      {"sample length past the end", sample + kLength + 1, 0x10, kRefused},
      {"ADPCM packing without its table", sample + kPacking, kPackingAdpcm, kRefused},
      {"note above key-off", firstCell, 98, kNoteDropped},
      {"loop past the sample", sample + kLoopLength, 9, kLoopCut},
      {"order names a missing pattern", xm::file_header::kOrders, 3, kPlays},
      {"cell names a missing instrument", firstCell + 1, 2, kPlays},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bad = good;
    if (d.offset == SIZE_MAX) bad.pop_back();
    else bad[d.offset] = d.value;
    if (d.outcome == kLoopCut) bad[sample + kType] = 1;  // forward loop
    std::unique_ptr<xm::Module> out = xm::LoadModule(bad.data(), bad.size(), &reason);
    if (d.outcome == kRefused) {
      EXPECT_FALSE(out);
      continue;
    }
    ASSERT_TRUE(out) << reason;
    if (d.outcome == kNoteDropped) {
      EXPECT_EQ(out->patterns[0].cells[0].note, 0);
    }
    if (d.outcome == kLoopCut) {
      EXPECT_EQ(out->instruments[0].samples[0].loopEnd(), 4);
    }
    EXPECT_GT(musicgen::PlayOnce(*out).seconds, 0.0);
  }
  EXPECT_TRUE(xm::LoadModule(good.data(), good.size(), &reason)) << reason;
}

}  // namespace
