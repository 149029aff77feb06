#include "player/sync_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace xm {
namespace {

std::string Describe(const std::vector<SyncScheduler::Fired>& fired) {
  std::string s;
  for (const auto& f : fired) {
    s += "#" + std::to_string(f.handle) + ":" + std::to_string(f.instrument) + "/" +
         std::to_string(f.note) + " ";
  }
  return s;
}

TEST(SyncScheduler, RejectsOutOfRangeRegistrations) {
  struct Case {
    int instrument, note;
    bool accepted;
  } cases[] = {
      {1, SyncScheduler::kAnyNote, true}, {128, 96, true}, {6, 1, true},
      {0, SyncScheduler::kAnyNote, false}, {129, 1, false}, {-1, 1, false},
      {1, 0, false},  {1, 97, false},  {1, -2, false},
  };
  for (const Case& c : cases) {
    SyncScheduler scheduler;
    EXPECT_EQ(scheduler.Add(c.instrument, c.note) != 0, c.accepted)
        << "instrument " << c.instrument << " note " << c.note;
  }
}

TEST(SyncScheduler, ReleasesEachHitOnceWhenHeardInOrder) {
  SyncScheduler scheduler;
  const uint32_t any6 = scheduler.Add(6, SyncScheduler::kAnyNote);
  const uint32_t c4of2 = scheduler.Add(2, 49);
  const uint32_t alsoAny6 = scheduler.Add(6, SyncScheduler::kAnyNote);
  scheduler.Push(6, 30, 100);
  scheduler.Push(3, 49, 100);   // followed by nobody
  scheduler.Push(2, 49, 100);
  scheduler.Push(2, 50, 150);   // other note
  scheduler.Push(2, 49, 400);

  struct Step {
    uint64_t played;
    std::string expected;
  } steps[] = {
      {0, ""},
      {100, ""},  // sample 100 not played yet
      {101, "#" + std::to_string(any6) + ":6/30 #" + std::to_string(alsoAny6) + ":6/30 #" +
                std::to_string(c4of2) + ":2/49 "},
      {101, ""},  // no second time
      {400, ""},
      {5000, "#" + std::to_string(c4of2) + ":2/49 "},
      {6000, ""},
  };
  for (const Step& step : steps) {
    std::vector<SyncScheduler::Fired> fired;
    scheduler.Release(step.played, &fired);
    EXPECT_EQ(Describe(fired), step.expected) << "played " << step.played;
  }
  EXPECT_EQ(scheduler.Pending(), 0u);
}

TEST(SyncScheduler, RegistrationFollowsHitsHeardAfterIt) {
  // A hit rendered before the registration but heard after it still fires.
  SyncScheduler scheduler;
  scheduler.Push(4, 10, 50);
  const uint32_t handle = scheduler.Add(4, SyncScheduler::kAnyNote);
  std::vector<SyncScheduler::Fired> fired;
  scheduler.Release(51, &fired);
  EXPECT_EQ(Describe(fired), "#" + std::to_string(handle) + ":4/10 ");
}

TEST(SyncScheduler, StalledDeviceHoldsHitsThenReleasesThemInOrder) {
  // An underrun: the position stops while the mixer has rendered further.
  SyncScheduler scheduler;
  scheduler.Add(1, SyncScheduler::kAnyNote);
  for (int i = 0; i < 5; ++i) scheduler.Push(1, 1 + i, 1000 * i);
  std::vector<SyncScheduler::Fired> fired;
  scheduler.Release(1500, &fired);
  scheduler.Release(1500, &fired);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(scheduler.NextDue(), 2000u);
  scheduler.Release(100000, &fired);
  ASSERT_EQ(fired.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fired[i].note, 1 + i);
  EXPECT_EQ(scheduler.NextDue(), UINT64_MAX);
}

TEST(SyncScheduler, OutOfOrderPushIsQueuedInSampleOrder) {
  SyncScheduler scheduler;
  scheduler.Add(1, SyncScheduler::kAnyNote);
  scheduler.Push(1, 3, 300);
  scheduler.Push(1, 1, 100);
  scheduler.Push(1, 2, 300);
  std::vector<SyncScheduler::Fired> fired;
  scheduler.Release(1000, &fired);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].note, 1);
  EXPECT_EQ(fired[1].note, 3);
  EXPECT_EQ(fired[2].note, 2);
}

TEST(SyncScheduler, ClearDropsRegistrationsAndQueuedHits) {
  SyncScheduler scheduler;
  scheduler.Add(1, SyncScheduler::kAnyNote);
  scheduler.Push(1, 1, 10);
  scheduler.Clear();
  scheduler.Push(1, 1, 20);
  std::vector<SyncScheduler::Fired> fired;
  scheduler.Release(1000, &fired);
  EXPECT_TRUE(fired.empty());
}

TEST(SyncScheduler, QueueIsBoundedWhenNothingDrainsIt) {
  SyncScheduler scheduler;
  scheduler.Add(1, SyncScheduler::kAnyNote);
  for (size_t i = 0; i < SyncScheduler::kMaxPending + 10; ++i) scheduler.Push(1, 1, i);
  EXPECT_EQ(scheduler.Pending(), SyncScheduler::kMaxPending);
  EXPECT_EQ(scheduler.NextDue(), 10u);  // the oldest went first
}

TEST(PlayPosition, ExtendsWrappingReadings) {
  struct Case {
    const char* name;
    uint32_t unitsPerFrame;
    std::vector<uint32_t> raw;
    uint64_t frames;
  } cases[] = {
      {"samples", 1, {0, 441, 44100}, 44100},
      {"samples across the wrap", 1, {0x40000000, 0x80000000, 0xC0000000, 0xFFFFFF00, 0x100},
       0x100000100ull},
      {"bytes of stereo 16-bit", 4, {4000, 0x7FFFFFFF, 0xFFFFFFFC, 8}, (0x100000000ull + 8) / 4},
      {"glitch backwards ignored", 1, {5000, 4990, 5010}, 5010},
      {"standing still", 1, {700, 700, 700}, 700},
  };
  for (const Case& c : cases) {
    PlayPosition position(c.unitsPerFrame);
    uint64_t frames = 0, previous = 0;
    for (uint32_t raw : c.raw) {
      frames = position.Update(raw);
      EXPECT_GE(frames, previous) << c.name;
      previous = frames;
    }
    EXPECT_EQ(frames, c.frames) << c.name;
  }
}

}  // namespace
}  // namespace xm

namespace xm {
namespace {

TEST(HeardPosition, TakesOffTheLeadMeasuredOverTheFirstSeconds) {
  // 44.1 frames a millisecond; the stream starts at 1 s. Readings are far
  // enough apart that no step smoothing comes into play.
  struct Reading {
    uint64_t reported;
    uint64_t milliseconds;  // since the start
    uint64_t expected;
  };
  struct Case {
    const char* name;
    std::vector<Reading> readings;
  } cases[] = {
      {"honest device, no correction",
       {{0, 10, 0}, {22050, 600, 22050}, {44100, 1100, 44100}, {441000, 10010, 441000}}},
      {"90 ms ahead, 20 ms start-up delay: bounded while settling, then 70 ms off",
       {{4410, 30, 1323}, {29547, 600, 26460}, {51597, 1100, 48510}, {444087, 10000, 441000}}},
      {"the lead shrinks while it is measured, then is kept: a later stall stalls the estimate",
       {{26460 + 4410, 600, 26460}, {48510 + 2205, 1100, 48510}, {132300 - 22050 + 2205, 3000, 110250},
        {441000 - 22050 + 2205, 10000, 418950}}},
      {"device clock faster than ours: never a negative lead",
       {{26460, 600, 26460}, {441200, 10000, 441200}}},
  };
  for (const Case& c : cases) {
    HeardPosition heard(44100);
    heard.Start(1000000);
    for (const Reading& r : c.readings) {
      EXPECT_EQ(heard.Update(r.reported, 1000000 + r.milliseconds * 1000), r.expected)
          << c.name << ": reported " << r.reported << " at " << r.milliseconds << " ms";
    }
  }
}

TEST(HeardPosition, SmoothsAPositionThatMovesInSteps) {
  // An honest device whose position jumps to the end of each 10 ms period as
  // it begins, read every 2 ms: the estimate follows our clock between steps
  // instead of running up to a step ahead, and stops with the device.
  HeardPosition heard(44100);
  heard.Start(0);
  for (uint64_t ms = 0; ms <= 3000; ms += 2) {
    const uint64_t reported = 441 * ((ms + 9) / 10);
    const uint64_t estimate = heard.Update(reported, ms * 1000);
    EXPECT_LE(estimate, reported) << ms << " ms";
    if (ms >= 600) {
      EXPECT_EQ(estimate, ms * 441 / 10) << ms << " ms";
    }
  }
  for (uint64_t ms = 3002; ms <= 3200; ms += 2) {  // stalled at 3 s
    EXPECT_EQ(heard.Update(132300, ms * 1000), 132300u) << ms << " ms";
  }
  EXPECT_EQ(heard.LeadFrames(), 0u);
}

TEST(HeardPosition, CarriesOnWhileALateFeederHoldsTheReadingStill) {
  // Wine over PulseAudio: the reading counts the frames handed to the sound
  // server, 90 ms (3969 frames) ahead of the sound and moving every 10 ms; read
  // every 2 ms. From 3 s its feeder is kept waiting for `stallMs`: the reading
  // stands still while the server plays on from what it holds, then runs dry.
  const uint64_t lead = 3969;
  const uint64_t given = 441 * 300 + lead;  // handed over when the feeder stopped
  for (uint64_t stallMs : {60, 200}) {
    HeardPosition heard(44100);
    heard.Start(0);
    for (uint64_t ms = 0; ms <= 3000 + stallMs; ms += 2) {
      const uint64_t reported = ms <= 3000 ? 441 * ((ms + 9) / 10) + lead : given;
      const uint64_t estimate = heard.Update(reported, ms * 1000);
      if (ms < 600) continue;
      const uint64_t played = std::min(ms * 441 / 10, given);
      // Never early; late by no more than one reading's gap (2 ms).
      EXPECT_LE(estimate, played) << "stall " << stallMs << " ms, at " << ms << " ms";
      EXPECT_GE(estimate + 88, played) << "stall " << stallMs << " ms, at " << ms << " ms";
    }
    EXPECT_EQ(heard.LeadFrames(), lead);
  }
}

}  // namespace
}  // namespace xm
