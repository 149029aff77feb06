// The committed music module: its stored format, the instruments the chip
// sprite follows, and the writer's byte layout on a hand-checked fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "generators/musicgen/instruments.h"
#include "generators/musicgen/song.h"
#include "generators/musicgen/xm_module.h"
#include "generators/musicgen/xm_reader.h"

namespace {

using musicgen::Module;

class CommittedModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!support::ReadFileBytes(VOLTAMIRE_MUSIC_XM, &bytes_)) bytes_.clear();
    valid_ = musicgen::ReadXm(bytes_.data(), bytes_.size(), &module_, &header_, &reason_);
  }
  static std::vector<uint8_t> bytes_;
  static Module module_;
  static musicgen::XmHeader header_;
  static std::string reason_;
  static bool valid_;
};
std::vector<uint8_t> CommittedModule::bytes_;
Module CommittedModule::module_;
musicgen::XmHeader CommittedModule::header_;
std::string CommittedModule::reason_;
bool CommittedModule::valid_;

// Every header field, every pattern and every instrument reads back within
// the file's bounds (the reader checks each offset and size).
TEST_F(CommittedModule, ParsesWithinBounds) {
  ASSERT_FALSE(bytes_.empty()) << "cannot read " << VOLTAMIRE_MUSIC_XM;
  EXPECT_TRUE(valid_) << reason_;
  EXPECT_LT(bytes_.size(), 150u * 1024u);
}

TEST_F(CommittedModule, HeaderFields) {
  ASSERT_TRUE(valid_) << reason_;
  struct Field {
    const char* name;
    long actual, expected;
  } fields[] = {
      {"version", header_.version, 0x0104},
      {"channels", module_.channels, 16},
      {"initial speed", module_.speed, 5},
      {"initial tempo", module_.tempo, 157},
      {"linear frequency table", header_.linearFrequencies, 1},
      {"instrument 21 samples", long(module_.instruments.at(20).samples.size()), 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
  EXPECT_GT(module_.restart, 0) << "the intro must play once before the loop";
  EXPECT_LT(size_t(module_.restart), module_.orders.size());
  ASSERT_GE(module_.instruments.size(), 22u);
  for (int number = 1; number <= 22; ++number) {
    if (number == musicgen::kSilent) continue;
    const auto& samples = module_.instruments[number - 1].samples;
    EXPECT_FALSE(samples.empty() || samples[0].frames.empty()) << "instrument " << number << " has no sound";
  }
}

// Both beat sets must keep the sprite jumping: once the intro's first bar is
// past, never more than half a bar without a hit (the sprite would lie still),
// and never a hit on every row for long (it would hover at the top).
TEST_F(CommittedModule, BeatSetsDriveTheSpriteThroughout) {
  ASSERT_TRUE(valid_) << reason_;
  double seconds = 0;
  std::string reason;
  std::vector<musicgen::Hit> hits = musicgen::ScheduleHits(module_, &seconds, &reason);
  ASSERT_TRUE(reason.empty()) << reason;
  EXPECT_GE(seconds, 90.0);
  EXPECT_LE(seconds, 180.0);
  const double bar = 16 * musicgen::RowSeconds(module_.speed, module_.tempo);
  const std::vector<int>* sets[] = {&musicgen::BusyBeatSet(), &musicgen::KickSnareBeatSet()};
  for (const std::vector<int>* set : sets) {
    std::vector<double> times;
    for (const auto& h : hits)
      if (std::find(set->begin(), set->end(), h.instrument) != set->end()) times.push_back(h.seconds);
    ASSERT_FALSE(times.empty()) << "set of " << set->size() << " instruments is never played";
    double previous = bar, longestGap = 0;
    int run = 0, longestRun = 0;
    double row = musicgen::RowSeconds(module_.speed, module_.tempo);
    for (size_t i = 0; i < times.size(); ++i) {
      if (times[i] >= bar) longestGap = std::max(longestGap, times[i] - previous), previous = std::max(previous, times[i]);
      if (i && times[i] - times[i - 1] > 1e-9) run = (times[i] - times[i - 1] < row * 1.5) ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
    longestGap = std::max(longestGap, seconds - previous);
    EXPECT_LE(longestGap, bar / 2 + 1e-6) << "set of " << set->size() << " instruments pauses longer than half a bar";
    EXPECT_LT(longestRun, 16) << "set of " << set->size() << " instruments hits every row for a bar or more";
  }
}

// The generator's own samples come back unchanged through delta coding.
TEST_F(CommittedModule, SamplesMatchTheSynthesis) {
  ASSERT_TRUE(valid_) << reason_;
  Module built;
  std::string reason;
  ASSERT_TRUE(musicgen::BuildSong(&built, &reason)) << reason;
  ASSERT_EQ(built.instruments.size(), module_.instruments.size());
  for (size_t i = 0; i < built.instruments.size(); ++i)
    for (size_t s = 0; s < built.instruments[i].samples.size(); ++s)
      EXPECT_EQ(built.instruments[i].samples[s].frames, module_.instruments[i].samples.at(s).frames)
          << "instrument " << i + 1;
}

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
  std::vector<uint8_t> xm = musicgen::WriteCheckedXm(m, &reason);
  ASSERT_FALSE(xm.empty()) << reason;

  const size_t header = 60 + 276, pattern = header, packed = pattern + 9;
  const std::vector<uint8_t> cells = {0x80 | 0x0F, 49, 1, 0x30, 0xD,  // cell 0
                                      0x80,                           // cell 1: empty
                                      0x80,                           // cell 2: empty
                                      0x80 | 0x19, 97, 0xE, 0xD2};    // cell 3
  ASSERT_GE(xm.size(), packed + cells.size());
  EXPECT_EQ(xm[pattern + 5], 2) << "rows";
  EXPECT_EQ(xm[pattern + 7], cells.size()) << "packed size";
  EXPECT_EQ(std::vector<uint8_t>(xm.begin() + packed, xm.begin() + packed + cells.size()), cells);

  const size_t inst1 = packed + cells.size(), data1 = inst1 + 263 + 40;
  const size_t inst2 = data1 + 4, inst3 = inst2 + 263, data3 = inst3 + 263 + 40;
  EXPECT_EQ(std::vector<uint8_t>(xm.begin() + data1, xm.begin() + data1 + 4),
            (std::vector<uint8_t>{0, 10, 0xFB, 0xF8}));
  EXPECT_EQ(xm[inst2 + 27] | xm[inst2 + 28] << 8, 0) << "sample-less instrument";
  EXPECT_EQ(std::vector<uint8_t>(xm.begin() + data3, xm.end()),
            (std::vector<uint8_t>{0xE8, 0x03, 0x30, 0xF8}));  // +1000, then -2000
  EXPECT_EQ(xm[66] | xm[67] << 8, 1) << "restart position";

  Module back;
  musicgen::XmHeader h;
  ASSERT_TRUE(musicgen::ReadXm(xm.data(), xm.size(), &back, &h, &reason)) << reason;
  EXPECT_EQ(back.patterns[0], p);
  EXPECT_EQ(back.instruments[2].samples[0].frames, s16.frames);
}

// The checker above is only as good as the reader's bounds checks: damaged
// copies of the fixture must be refused, whatever the damage.
TEST(XmReader, RefusesDamagedFiles) {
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
  const size_t pattern = 336, packedSize = good[pattern + 7] | good[pattern + 8] << 8;
  const size_t instrument = pattern + 9 + packedSize, sample = instrument + 263;
  struct Damage {
    const char* what;
    size_t offset;  // SIZE_MAX: truncate by one byte instead
    uint8_t value;
  } cases[] = {
      {"truncated sample data", SIZE_MAX, 0},
      {"packed size past the end", pattern + 8, 0xF0},
      {"order names a missing pattern", 80, 3},
      {"sample length past the end", sample + 1, 0x10},
      {"loop past the sample", sample + 8, 9},
      {"note above key-off", pattern + 10, 98},
      {"cell names a missing instrument", pattern + 11, 2},
      {"sample not delta coded", sample + 17, 0xAD},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> bad = good;
    if (d.offset == SIZE_MAX) bad.pop_back();
    else bad[d.offset] = d.value;
    if (std::string(d.what) == "loop past the sample") bad[sample + 14] = 1;  // forward loop
    Module out;
    musicgen::XmHeader h;
    std::string why;
    EXPECT_FALSE(musicgen::ReadXm(bad.data(), bad.size(), &out, &h, &why)) << d.what;
  }
  Module out;
  musicgen::XmHeader h;
  EXPECT_TRUE(musicgen::ReadXm(good.data(), good.size(), &out, &h, &reason)) << reason;
}

}  // namespace
