// WaveOutPlayback on a real output device (under Wine: a PulseAudio null
// sink), driven by a scripted player that reports hits at known samples.
#include "player/waveout_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

struct ScriptedHit {
  int instrument;
  int note;  // 1..96
  uint64_t sample;
};

class ScriptedPlayer : public xm::Player {
 public:
  ScriptedPlayer(std::vector<ScriptedHit> hits, uint64_t length)
      : hits_(std::move(hits)), length_(length) {}
  void SetLoop(bool) override {}
  void SetInterpolation(xm::Interpolation) override {}
  void SetEvents(xm::PlayerEvents* events) override { events_ = events; }
  size_t Render(int16_t* out, size_t frames) override {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, length_ - position_));
    for (const ScriptedHit& hit : hits_) {
      if (events_ && hit.sample >= position_ && hit.sample < position_ + n) {
        events_->OnInstrument(hit.instrument, hit.note, hit.sample);
      }
    }
    std::fill(out, out + n * 2, int16_t{0});
    position_ += n;
    return n;
  }

 private:
  std::vector<ScriptedHit> hits_;
  uint64_t length_;
  uint64_t position_ = 0;
  xm::PlayerEvents* events_ = nullptr;
};

// What the callbacks saw; the callbacks get it through their user value.
struct Recorder {
  WaveOutPlayback* playback = nullptr;
  struct Call {
    HSYNC handle;
    DWORD data;
    uint64_t played;
  };
  std::vector<Call> calls;  // written by the player's thread only
  std::atomic<int> count{0};
  std::atomic<int> inside{0};
  int stopAfter = 0;     // the callback stops the playback itself at this count
  DWORD sleepMs = 0;     // time spent in each callback
};

void CALLBACK Record(HSYNC handle, DWORD data, DWORD user) {
  Recorder* recorder = reinterpret_cast<Recorder*>(static_cast<uintptr_t>(user));
  recorder->inside = 1;
  recorder->calls.push_back({handle, data, recorder->playback->LastPlayedFrames()});
  if (recorder->sleepMs) Sleep(recorder->sleepMs);
  const int count = ++recorder->count;
  if (count == recorder->stopAfter) recorder->playback->Stop();
  recorder->inside = 0;
}

DWORD UserOf(Recorder* recorder) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(recorder));
}

bool WaitForCount(const Recorder& recorder, int count, DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 10) {
    if (recorder.count >= count) return true;
    Sleep(10);
  }
  return recorder.count >= count;
}

// The test session gives Wine a PulseAudio null sink; ctest also runs these
// tests without a sound server, with VOLTAMIRE_EXPECT_NO_DEVICE set.
bool ExpectNoDevice() { return GetEnvironmentVariableA("VOLTAMIRE_EXPECT_NO_DEVICE", nullptr, 0) > 0; }

TEST(WaveOutPlaybackDevice, OpensOnlyWhereThereIsADevice) {
  WaveOutPlayback playback;
  EXPECT_EQ(playback.Open(-1, 44100), !ExpectNoDevice());
  EXPECT_FALSE(playback.Play());  // no song
}

class WaveOutPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ExpectNoDevice()) GTEST_SKIP() << "no output device in this run";
    ASSERT_TRUE(playback_.Open(-1, 44100));
    recorder_.playback = &playback_;
  }
  WaveOutPlayback playback_;
  Recorder recorder_;
};

TEST_F(WaveOutPlaybackTest, FollowedHitsFireOnceInOrderOnceHeard) {
  const std::vector<ScriptedHit> hits = {
      {1, 49, 2000}, {2, 49, 4000}, {2, 50, 6000}, {3, 49, 8000},
      {1, 61, 30000}, {1, 61, 30000},  // two channels at once: two plays
      {2, 49, 40000},
  };
  playback_.SetPlayer(std::unique_ptr<xm::Player>(new ScriptedPlayer(hits, 50000)));
  const HSYNC anyOf1 = playback_.AddSync(1, xm::SyncScheduler::kAnyNote, Record, UserOf(&recorder_));
  const HSYNC c4Of2 = playback_.AddSync(2, 49, Record, UserOf(&recorder_));
  ASSERT_NE(anyOf1, 0u);
  ASSERT_NE(c4Of2, 0u);
  ASSERT_TRUE(playback_.Play());
  ASSERT_TRUE(WaitForCount(recorder_, 5, 10000)) << recorder_.count << " callbacks";
  Sleep(100);
  playback_.Stop();

  struct Expected {
    HSYNC handle;
    DWORD data;
    uint64_t sample;
  } expected[] = {
      {anyOf1, MAKELONG(1, 48), 2000}, {c4Of2, MAKELONG(2, 48), 4000},
      {anyOf1, MAKELONG(1, 60), 30000}, {anyOf1, MAKELONG(1, 60), 30000},
      {c4Of2, MAKELONG(2, 48), 40000},
  };
  ASSERT_EQ(recorder_.calls.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(recorder_.calls[i].handle, expected[i].handle) << "call " << i;
    EXPECT_EQ(recorder_.calls[i].data, expected[i].data) << "call " << i;
    EXPECT_GT(recorder_.calls[i].played, expected[i].sample) << "call " << i << " came early";
  }
}

TEST_F(WaveOutPlaybackTest, NoCallbackRunsOnceStopReturns) {
  std::vector<ScriptedHit> hits;
  for (uint64_t s = 0; s < 44100 * 10; s += 441) hits.push_back({1, 49, s});
  playback_.SetPlayer(std::unique_ptr<xm::Player>(new ScriptedPlayer(hits, 44100 * 10)));
  recorder_.sleepMs = 3;  // callbacks long enough for Stop to land inside one
  ASSERT_NE(playback_.AddSync(1, xm::SyncScheduler::kAnyNote, Record, UserOf(&recorder_)), 0u);
  ASSERT_TRUE(playback_.Play());
  ASSERT_TRUE(WaitForCount(recorder_, 20, 10000));
  playback_.Stop();
  EXPECT_EQ(recorder_.inside, 0);
  const int count = recorder_.count;
  Sleep(300);
  EXPECT_EQ(recorder_.count, count);
}

// The callbacks run on the thread that refills the device, as does nothing
// else on a busy machine while the thread waits for a processor: what is
// queued must carry the sound over such a wait.
TEST_F(WaveOutPlaybackTest, DevicePlaysOnWhileACallbackHoldsTheThread) {
  playback_.SetPlayer(std::unique_ptr<xm::Player>(new ScriptedPlayer({{1, 49, 22050}}, 44100 * 4)));
  recorder_.sleepMs = 250;
  ASSERT_NE(playback_.AddSync(1, 49, Record, UserOf(&recorder_)), 0u);
  ASSERT_TRUE(playback_.Play());
  ASSERT_TRUE(WaitForCount(recorder_, 1, 10000));
  Sleep(300);  // the thread's next looks, after the long callback
  EXPECT_EQ(playback_.TimesRunDry(), 0) << "the device ran out of queued sound";
  playback_.Stop();
}

TEST_F(WaveOutPlaybackTest, StopFromACallbackEndsTheCallbacks) {
  std::vector<ScriptedHit> hits;
  for (uint64_t s = 0; s < 44100 * 5; s += 2205) hits.push_back({7, 1, s});
  playback_.SetPlayer(std::unique_ptr<xm::Player>(new ScriptedPlayer(hits, 44100 * 5)));
  recorder_.stopAfter = 3;
  ASSERT_NE(playback_.AddSync(7, 1, Record, UserOf(&recorder_)), 0u);
  ASSERT_TRUE(playback_.Play());
  ASSERT_TRUE(WaitForCount(recorder_, 3, 10000));
  Sleep(300);
  EXPECT_EQ(recorder_.count, 3);
  playback_.Stop();  // completes the stop the callback asked for
  EXPECT_EQ(recorder_.count, 3);
}

TEST_F(WaveOutPlaybackTest, SyncsNeedASongAndValidValues) {
  EXPECT_EQ(playback_.AddSync(1, xm::SyncScheduler::kAnyNote, Record, 0), 0u);  // no song yet
  playback_.SetPlayer(std::unique_ptr<xm::Player>(new ScriptedPlayer({}, 100)));
  EXPECT_EQ(playback_.AddSync(0, xm::SyncScheduler::kAnyNote, Record, 0), 0u);
  EXPECT_EQ(playback_.AddSync(1, 97, Record, 0), 0u);
  EXPECT_EQ(playback_.AddSync(1, 1, nullptr, 0), 0u);
  EXPECT_NE(playback_.AddSync(1, 1, Record, 0), 0u);
}

}  // namespace
