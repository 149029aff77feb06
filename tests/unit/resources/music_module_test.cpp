// The committed music module: its stored format as the player reads it, the
// instruments the chip sprite follows as the player plays them, and the
// generator's samples as the player holds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "base/little_endian.h"
#include "player/xm_format.h"
#include "player/xm_loader.h"
#include "generators/musicgen/checked_xm.h"
#include "generators/musicgen/instruments.h"
#include "generators/musicgen/played_song.h"
#include "generators/musicgen/song.h"

namespace {

using musicgen::Module;

class CommittedModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!files::ReadFileBytes(VOLTAMIRE_MUSIC_XM, &bytes_)) bytes_.clear();
    module_ = xm::LoadModule(bytes_.data(), bytes_.size(), &reason_);
  }
  static void TearDownTestSuite() { module_.reset(); }
  static std::vector<uint8_t> bytes_;
  static std::unique_ptr<xm::Module> module_;
  static std::string reason_;
};
std::vector<uint8_t> CommittedModule::bytes_;
std::unique_ptr<xm::Module> CommittedModule::module_;
std::string CommittedModule::reason_;

// The player's own loader takes the file (it checks every offset and size
// against the data), and the file stays small.
TEST_F(CommittedModule, LoadsInThePlayer) {
  ASSERT_FALSE(bytes_.empty()) << "cannot read " << VOLTAMIRE_MUSIC_XM;
  EXPECT_TRUE(module_) << reason_;
  EXPECT_LT(bytes_.size(), 150u * 1024u);
}

TEST_F(CommittedModule, HeaderFields) {
  ASSERT_TRUE(module_) << reason_;
  const xm::Module& m = *module_;
  struct Field {
    const char* name;
    long actual, expected;
  } fields[] = {
      {"version", m.version, 0x0104},
      {"channels", m.channels, 16},
      {"initial speed", m.initialSpeed, 5},
      {"initial tempo", m.initialTempo, 157},
      {"linear frequency table", m.linearFrequencies, 1},
      {"instrument 21 samples", long(m.instruments.at(20).samples.size()), 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
  EXPECT_GT(m.restartPosition, 0) << "the intro must play once before the loop";
  EXPECT_LT(m.restartPosition, m.songLength);
  ASSERT_GE(m.instruments.size(), 22u);
  for (int number = 1; number <= 22; ++number) {
    if (number == musicgen::kSilent) continue;
    const auto& samples = m.instruments[number - 1].samples;
    EXPECT_FALSE(samples.empty() || samples[0].length == 0) << "instrument " << number << " has no sound";
  }
}

// Both beat sets must keep the sprite jumping: once the intro's first bar is
// past, never more than half a bar without a hit (the sprite would lie still),
// and never a hit on every row for long (it would hover at the top).
TEST_F(CommittedModule, BeatSetsDriveTheSpriteThroughout) {
  ASSERT_TRUE(module_) << reason_;
  const musicgen::PlayedSong played = musicgen::PlayOnce(*module_);
  const std::vector<musicgen::Hit>& hits = played.hits;
  const double seconds = played.seconds, row = played.firstRowSeconds;
  EXPECT_GE(seconds, 90.0);
  EXPECT_LE(seconds, 180.0);
  const double bar = 16 * row;
  const std::vector<int>* sets[] = {&musicgen::BusyBeatSet(), &musicgen::KickSnareBeatSet()};
  for (const std::vector<int>* set : sets) {
    std::vector<double> times;
    for (const auto& h : hits)
      if (std::find(set->begin(), set->end(), h.instrument) != set->end()) times.push_back(h.seconds);
    ASSERT_FALSE(times.empty()) << "set of " << set->size() << " instruments is never played";
    double previous = bar, longestGap = 0;
    int run = 0, longestRun = 0;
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

// The frames the player holds of a sample, as the writer's model stores them
// (an 8-bit frame as the high byte of a 16-bit one).
std::vector<int16_t> PlayerFrames(const xm::Sample& s) {
  std::vector<int16_t> frames(size_t(s.length));
  for (size_t i = 0; i < frames.size(); ++i)
    frames[i] = s.is16Bit ? s.data16[xm::kSampleGuard + i] : int16_t(s.data8[xm::kSampleGuard + i] * 256);
  return frames;
}

// The generator's own samples reach the player unchanged through delta
// coding, up to the loop end (what follows it is never heard).
TEST_F(CommittedModule, SamplesMatchTheSynthesis) {
  ASSERT_TRUE(module_) << reason_;
  Module built;
  std::string reason;
  ASSERT_TRUE(musicgen::BuildSong(&built, &reason)) << reason;
  ASSERT_EQ(built.instruments.size(), module_->instruments.size());
  for (size_t i = 0; i < built.instruments.size(); ++i)
    for (size_t s = 0; s < built.instruments[i].samples.size(); ++s) {
      const musicgen::Sample& made = built.instruments[i].samples[s];
      std::vector<int16_t> expected;
      for (int16_t frame : made.frames) expected.push_back(made.sixteenBit ? frame : int16_t((frame >> 8) * 256));
      if (made.loop != musicgen::Loop::kNone) expected.resize(made.loopStart + made.loopLength);
      EXPECT_EQ(PlayerFrames(module_->instruments[i].samples.at(s)), expected) << "instrument " << i + 1;
    }
}


}  // namespace
