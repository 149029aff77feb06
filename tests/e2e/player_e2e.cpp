// The music of the real program comes out of the sound output: the test
// session's null sink is recorded while the program runs (kept as
// artifacts/player-sound.wav).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "resources/resource.h"
#include "harness/driver.h"

namespace {

bool ProgramCarriesMusic() {
  HMODULE program = LoadLibraryExA(e2e::ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!program) return false;
  HRSRC music = FindResourceA(program, MAKEINTRESOURCEA(IDR_MUSIC), RC_DATA_TYPE);
  const DWORD size = music ? SizeofResource(program, music) : 0;
  FreeLibrary(program);
  return size > 0;
}

struct Level {
  double rms = 0;           // whole recording, full scale 32768
  double soundingShare = 0;  // share of 100 ms windows that are not silent
  double clippedShare = 0;   // share of samples at full scale
};

Level Measure(const std::vector<int16_t>& samples) {
  Level level;
  const size_t window = 4410 * 2;
  size_t windows = 0, sounding = 0, clipped = 0;
  double total = 0;
  for (size_t start = 0; start + window <= samples.size(); start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) {
      const double v = samples[i];
      sum += v * v;
      if (std::abs(samples[i]) >= 32767) ++clipped;
    }
    total += sum;
    ++windows;
    if (std::sqrt(sum / window) > 30) ++sounding;  // about -60 dBFS
  }
  if (windows == 0) return level;
  level.rms = std::sqrt(total / (windows * window));
  level.soundingShare = static_cast<double>(sounding) / windows;
  level.clippedShare = static_cast<double>(clipped) / (windows * window);
  return level;
}

TEST(PlayerE2e, MusicIsHeardWhileTheProgramRuns) {
  if (!ProgramCarriesMusic()) GTEST_SKIP() << "the program carries no music module";
  e2e::App app;
  ASSERT_TRUE(app.Start());
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(e2e::RecordSound(5000, "player-sound", &samples, &error)) << error;
  // The recorder's own start-up eats into the time on a busy machine.
  ASSERT_GE(samples.size(), 44100u * 2 * 3 / 2) << "recorded less than 1.5 s";

  const Level level = Measure(samples);
  EXPECT_GT(level.rms, 300) << "nearly silent (full scale 32768)";
  EXPECT_GT(level.soundingShare, 0.8) << "sound in too few 100 ms windows";
  EXPECT_LT(level.clippedShare, 0.001) << "the output saturates too often";

  app.Click(IDC_QUIT);
  EXPECT_EQ(app.WaitExit(), 57005);  // the player's Free returned
}

}  // namespace
